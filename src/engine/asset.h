#pragma once
// A reference to an asset by its path under assets/ ("prefabs/ball.json"). Authored fields
// of type AssetRef<T> are loaded through Resources when a scene or prefab is instantiated.
//
// An asset type names itself and knows how to load itself:
//   struct AudioClip {
//     static constexpr const char* kAssetType = "AudioClip";
//     static std::shared_ptr<AudioClip> loadAsset(Resources& resources, const std::string& path);
//   };
// An asset that is one JSON record (a material, a config section) derives from
// JsonAsset<T> (json_asset.h) instead: its record declaration (fields.h) names it.
#include <concepts>
#include <memory>
#include <string>

namespace engine {

class Resources;

template <class T>
concept AssetType = requires(Resources& r, const std::string& path) {
  { T::loadAsset(r, path) } -> std::convertible_to<std::shared_ptr<T>>;
}
&&(
    requires {
      { T::kAssetType } -> std::convertible_to<const char*>;
    } ||
    requires { T::recordFields().name; });

// The asset type's name for messages: its kAssetType, else its record's name.
template <class T>
const char* assetTypeName() {
  if constexpr (requires { T::kAssetType; })
    return T::kAssetType;
  else
    return T::recordFields().name;
}

template <class T>
struct AssetRef {
  std::string path;  // empty: no asset
  std::shared_ptr<const T> asset;

  const T* get() const { return asset.get(); }
  const T* operator->() const { return asset.get(); }
  const T& operator*() const { return *asset; }
  explicit operator bool() const { return asset != nullptr; }
  bool operator==(const AssetRef& o) const { return path == o.path; }
};

}  // namespace engine
