#pragma once
// Assets are files under one root folder (assets/ in the source tree). Paths are relative
// to that root with forward slashes: "prefabs/ball.json", "config/root.json". Loaded assets
// are cached by type and path until clearCache().
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"

namespace engine {

using Json = nlohmann::ordered_json;

// A bad asset. what() reads "<file>: object \"<path>\": <component>.<field>: <detail>" with
// the parts that are known.
class AssetError : public std::runtime_error {
 public:
  AssetError(std::string file, std::string objectPath, std::string field, std::string detail);
  const std::string& file() const { return file_; }
  const std::string& objectPath() const { return objectPath_; }
  const std::string& field() const { return field_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string file_, objectPath_, field_, detail_;
};

class Resources {
 public:
  explicit Resources(std::filesystem::path root);

  // The resources of the running runtime; throws std::logic_error when there is none.
  static Resources& current();

  const std::filesystem::path& root() const { return root_; }
  // Throws AssetError for absolute paths and paths that leave the root.
  std::filesystem::path fullPath(std::string_view assetPath) const;
  bool exists(std::string_view assetPath) const;

  // Parsed JSON (ordered), cached. Throws AssetError naming the file and the line/column.
  const Json& loadJson(std::string_view assetPath);
  // Raw bytes (sounds, fonts, images). Throws AssetError when unreadable.
  std::string loadBytes(std::string_view assetPath) const;

  // Asset paths of the files under `folder` (recursively) whose name ends in `extension`,
  // sorted by path, so every platform lists them in the same order.
  std::vector<std::string> list(std::string_view folder,
                                std::string_view extension = ".json") const;

  // A typed asset, loaded once through T::loadAsset. Throws AssetError when the asset
  // refers to itself while loading.
  template <AssetType T>
  std::shared_ptr<const T> load(const std::string& assetPath) {
    return std::static_pointer_cast<const T>(
        loadErased(typeid(T), T::kAssetType, assetPath,
                   [](Resources& r, const std::string& p) -> std::shared_ptr<const void> {
                     return T::loadAsset(r, p);
                   }));
  }
  std::shared_ptr<const void> loadErased(std::type_index type, const char* typeName,
                                         const std::string& assetPath,
                                         std::shared_ptr<const void> (*loader)(Resources&,
                                                                               const std::string&));

  void clearCache();

 private:
  std::filesystem::path root_;
  std::map<std::string, Json, std::less<>> json_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> assets_;
  std::set<std::pair<std::type_index, std::string>> loading_;
};

}  // namespace engine
