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

// A bad asset. Two places an error can be, with the parts that are known:
// - an object of a scene or prefab: "<file>: object \"<path>\": <component>.<field>: <detail>";
// - a value inside a JSON data file (a config section, the project settings, a material):
//   "<file>: <JSON pointer>: <detail>", as "config/store.json: /SimpleStoreCatalog/items/0/Idkey:
//   expected a string, got the number 5", where objectPath() is the pointer to the object
//   ("/SimpleStoreCatalog/items/0") and field() the member ("Idkey").
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& objectPath, const std::string& field,
             const std::string& detail);
  // An error at `pointer` (a JSON pointer; empty: the whole document) inside `file`.
  static AssetError inJson(std::string file, std::string_view pointer, std::string detail);
  const std::string& file() const { return file_; }
  const std::string& objectPath() const { return objectPath_; }
  const std::string& field() const { return field_; }
  const std::string& detail() const { return detail_; }

 private:
  AssetError(std::string file, std::string objectPath, std::string field, std::string detail,
             const std::string& message);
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
  // refers to itself while loading. A file whose asset fails to load is read afresh next
  // time, so that a mended file loads.
  template <AssetType T>
  std::shared_ptr<const T> load(const std::string& assetPath) {
    return std::static_pointer_cast<const T>(
        loadErased(typeid(T), assetTypeName<T>(), assetPath,
                   [](Resources& r, const std::string& p) -> std::shared_ptr<const void> {
                     return T::loadAsset(r, p);
                   }));
  }
  std::shared_ptr<const void> loadErased(std::type_index type, const char* typeName,
                                         const std::string& assetPath,
                                         std::shared_ptr<const void> (*loader)(Resources&,
                                                                               const std::string&));

  template <AssetType T>
  bool isLoaded(const std::string& assetPath) const {
    return assets_.count({std::type_index(typeid(T)), assetPath}) > 0;
  }
  // Forgets the loaded assets of these types and the parsed files they came from, so that
  // the next load reads them again (the game's configuration when it is unloaded).
  template <AssetType... T>
  void forget() {
    (forgetType(typeid(T)), ...);
  }
  // Puts the asset type `type` in `family` (a loader does it for its own type), so that
  // forgetFamily<F>() forgets it with the others: the game's configuration unloads all of
  // its sections this way, whatever sections there are.
  void joinFamily(std::type_index type, std::type_index family) { families_.emplace(type, family); }
  template <class Family>
  void forgetFamily() {
    for (const auto& [type, family] : families_)
      if (family == std::type_index(typeid(Family))) forgetType(type);
  }
  void clearCache();

 private:
  void forgetType(std::type_index type);
  std::filesystem::path root_;
  std::map<std::string, Json, std::less<>> json_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> assets_;
  std::set<std::pair<std::type_index, std::string>> loading_;
  std::map<std::type_index, std::type_index> families_;  // asset type -> its family
};

}  // namespace engine
