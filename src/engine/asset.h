#pragma once
// A reference to an asset by its path under assets/ ("prefabs/ball.json"). Authored fields
// of type AssetRef<T> are loaded through Resources when a scene or prefab is instantiated.
//
// An asset type names itself and knows how to load itself:
//   struct Material {
//     static constexpr const char* kAssetType = "Material";
//     static std::shared_ptr<Material> loadAsset(Resources& resources, const std::string& path);
//   };
#include <memory>
#include <string>

namespace engine {

class Resources;

template <class T>
concept AssetType = requires(Resources& r, const std::string& path) {
  { T::kAssetType } -> std::convertible_to<const char*>;
  { T::loadAsset(r, path) } -> std::convertible_to<std::shared_ptr<T>>;
};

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
