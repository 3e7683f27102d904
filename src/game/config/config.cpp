#include "game/config/config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "engine/assets_root.h"
#include "engine/json_parse.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/config/json_fields.h"

namespace game {

template <>
struct JsonFields<GameSettings> {
  static constexpr auto fields =
      std::make_tuple(jsonField("playerDataKey", &GameSettings::playerDataKey, false));
};
template <>
struct JsonFields<LevelStorage> {
  static constexpr auto fields = std::make_tuple(jsonField("Levels", &LevelStorage::Levels));
};
template <>
struct JsonFields<ResourceStorage> {
  static constexpr auto fields = std::make_tuple(
      jsonField("UiSimpleStoreItemTemplate", &ResourceStorage::UiSimpleStoreItemTemplate),
      jsonField("UiPremiumStoreItemTemplate", &ResourceStorage::UiPremiumStoreItemTemplate));
};
template <>
struct JsonFields<SimpleStoreItem> {
  static constexpr auto fields = std::make_tuple(
      jsonField("Idkey", &SimpleStoreItem::Idkey), jsonField("isSold", &SimpleStoreItem::isSold),
      jsonField("IconImage", &SimpleStoreItem::IconImage),
      jsonField("template", &SimpleStoreItem::template_));
};
template <>
struct JsonFields<PremiumStoreItem> {
  static constexpr auto fields = std::make_tuple(
      jsonField("Idkey", &PremiumStoreItem::Idkey), jsonField("isSold", &PremiumStoreItem::isSold),
      jsonField("price", &PremiumStoreItem::price, 1, 1e9),
      jsonField("IconImage", &PremiumStoreItem::IconImage),
      jsonField("template", &PremiumStoreItem::template_));
};
template <>
struct JsonFields<StoreCatalog> {
  static constexpr auto fields =
      std::make_tuple(jsonField("catalogPrice", &StoreCatalog::catalogPrice, 0, 1e9),
                      jsonField("items", &StoreCatalog::items));
};
template <>
struct JsonFields<PremiumCatalog> {
  static constexpr auto fields = std::make_tuple(jsonField("items", &PremiumCatalog::items));
};
template <>
struct JsonFields<StoreCatalogStorage> {
  static constexpr auto fields =
      std::make_tuple(jsonField("SimpleStoreCatalog", &StoreCatalogStorage::SimpleStoreCatalog),
                      jsonField("PremiumStoreCatalog", &StoreCatalogStorage::PremiumStoreCatalog));
};
template <>
struct JsonFields<AdsSettings> {
  static constexpr auto fields = std::make_tuple(
      jsonField("LevelCompleteMoneyReward", &AdsSettings::LevelCompleteMoneyReward),
      // A multiplier below 1 or a negative sum would take money away.
      jsonField("LeveleCompleteRewardMultiply", &AdsSettings::LeveleCompleteRewardMultiply, 1, 1e9),
      jsonField("StoreMoneyReward", &AdsSettings::StoreMoneyReward, 0, 1e9));
};
template <>
struct JsonFields<AudioSettings> {
  static constexpr auto fields =
      std::make_tuple(jsonField("soundFXList", &AudioSettings::soundFXList),
                      jsonField("mainThemeMusic", &AudioSettings::mainThemeMusic),
                      jsonField("fadeInTime", &AudioSettings::fadeInTime, 0, 1e9),
                      jsonField("fadeInVolume", &AudioSettings::fadeInVolume, 0, 1),
                      jsonField("fadeOutTime", &AudioSettings::fadeOutTime, 0, 1e9),
                      jsonField("fadeOutVolume", &AudioSettings::fadeOutVolume, 0, 1),
                      jsonField("winMusic", &AudioSettings::winMusic),
                      jsonField("failMusic", &AudioSettings::failMusic));
};
template <>
struct JsonFields<IdentifiersSet> {
  static constexpr auto fields =
      // A missing identifier counts as empty: the set is then not filled.
      std::make_tuple(jsonField("banner", &IdentifiersSet::banner, false),
                      jsonField("interstitial", &IdentifiersSet::interstitial, false),
                      jsonField("rewarded", &IdentifiersSet::rewarded, false));
};
template <>
struct JsonFields<GoogleAdMobSettings> {
  static constexpr auto fields = std::make_tuple(
      jsonField("androidIdentifiersSet", &GoogleAdMobSettings::androidIdentifiersSet),
      jsonField("iOSIdentifiersSet", &GoogleAdMobSettings::iOSIdentifiersSet),
      jsonField("useTestIdentifiersInstead", &GoogleAdMobSettings::useTestIdentifiersInstead,
                false));
};
template <>
struct JsonFields<ServicesSettings> {
  static constexpr auto fields =
      std::make_tuple(jsonField("googleAdMobSettings", &ServicesSettings::googleAdMobSettings));
};

namespace {

// A folder a test put in place of engine::assetsRoot(); empty: none.
std::string& assetsDirectorySlot() {
  static std::string directory;
  return directory;
}

nlohmann::json readJsonFile(const std::string& assetPath) {
  std::filesystem::path file = std::filesystem::path(assetsDirectory()) / assetPath;
  std::ifstream in(file);
  if (!in) throw ConfigError(assetPath + ": cannot open " + file.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return engine::parseJson<nlohmann::json>(text);
  } catch (const engine::JsonSyntaxError& error) {
    throw ConfigError(assetPath + ": not valid JSON: " + error.what());
  }
}

bool isRootAsset(const nlohmann::json& doc) {
  return doc.is_object() && doc.value("type", "") == "RootConfig";
}

// Only a file that names the type can be a root: the others (levels, prefabs, scenes) are
// not parsed here, so that one broken level neither slows the start nor stops the
// configuration from loading; it is reported when the level itself is loaded.
bool mayBeRootAsset(const std::string& assetPath) {
  std::ifstream in(std::filesystem::path(assetsDirectory()) / assetPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("\"RootConfig\"") != std::string::npos;
}

// Sections are assets of their own, shared by every root that names them.
template <class Section>
std::shared_ptr<Section> loadSection(const nlohmann::json& root, const char* field,
                                     const JsonWhere& rootWhere) {
  JsonWhere where = rootWhere / field;
  auto it = root.find(field);
  if (it == root.end() || !it->is_string()) where.fail("expected the path of a section asset");
  std::string path = it->get<std::string>();
  static std::map<std::string, std::weak_ptr<Section>> cache;
  std::string key = assetsDirectory() + "\n" + path;
  if (auto cached = cache[key].lock()) return cached;
  nlohmann::json doc;
  try {
    doc = readJsonFile(path);
  } catch (const ConfigError& error) {
    where.fail(error.what());
  }
  auto section = std::make_shared<Section>();
  readJson(doc, *section, JsonWhere{path, ""});
  section->assetPath = path;
  cache[key] = section;
  return section;
}

bool assetExists(const std::string& assetPath) {
  std::error_code ec;
  return !assetPath.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(assetsDirectory()) / assetPath, ec);
}

void requireAsset(const std::string& assetPath, const JsonWhere& where) {
  if (!assetExists(assetPath)) where.fail("no asset \"" + assetPath + "\" under the assets folder");
}

// What the store needs of its catalogues beyond the shape of their fields: every skin and
// icon exists, and at most one item per catalogue is owned from the start (a new player
// gets it selected, and one catalogue has one selected item).
template <class Item>
void checkCatalogItems(const std::vector<Item>& items, const JsonWhere& where) {
  std::optional<size_t> sold;
  for (size_t i = 0; i < items.size(); ++i) {
    const JsonWhere at = where.at(i);
    requireAsset(items[i].template_, at / "template");
    requireAsset(items[i].IconImage, at / "IconImage");
    if (!items[i].isSold) continue;
    if (sold) {
      (at / "isSold")
          .fail("items[" + std::to_string(*sold) +
                "] is owned from the start too; a catalogue may give a new player one item");
    }
    sold = i;
  }
}

void checkStore(const StoreCatalogStorage& store, const ResourceStorage& resources) {
  checkCatalogItems(store.SimpleStoreCatalog.items,
                    JsonWhere{store.assetPath, "SimpleStoreCatalog.items"});
  checkCatalogItems(store.PremiumStoreCatalog.items,
                    JsonWhere{store.assetPath, "PremiumStoreCatalog.items"});
  const JsonWhere where{resources.assetPath, ""};
  if (!resources.UiSimpleStoreItemTemplate.empty())
    requireAsset(resources.UiSimpleStoreItemTemplate, where / "UiSimpleStoreItemTemplate");
  if (!resources.UiPremiumStoreItemTemplate.empty())
    requireAsset(resources.UiPremiumStoreItemTemplate, where / "UiPremiumStoreItemTemplate");
}

std::map<std::string, std::shared_ptr<RootConfig>>& loadedRoots() {
  static std::map<std::string, std::shared_ptr<RootConfig>> roots;
  return roots;
}

std::shared_ptr<RootConfig>& rootInUse() {
  static std::shared_ptr<RootConfig> root;
  return root;
}

}  // namespace

std::string ConfigManager::path;

// The running engine's assets root wins, so that configuration and scenes come from the
// same folder.
std::string assetsDirectory() {
  if (engine::Runtime* runtime = engine::Runtime::currentOrNull()) {
    return runtime->resources().root().string();
  }
  if (!assetsDirectorySlot().empty()) return assetsDirectorySlot();
  return engine::assetsRoot().string();
}
void setAssetsDirectory(std::string directory) {
  assetsDirectorySlot() = std::move(directory);
  RootConfig::Unload();
}

const AudioClipPath* AudioSettings::GetAudioClip(const std::vector<AudioClipPath>& audioClips,
                                                 int index, int lengthOffset,
                                                 std::mt19937* random) {
  if (audioClips.empty()) return nullptr;
  int count = static_cast<int>(audioClips.size());
  if (index < 0) {
    int span = count - lengthOffset;
    if (!random) {
      index = engine::Random::Range(0, span);
    } else {
      // The same draw as Random::Range, from the caller's stream.
      uint64_t draw = (static_cast<uint64_t>((*random)()) << 32) | (*random)();
      index = span <= 0 ? 0 : static_cast<int>(draw % static_cast<uint64_t>(span));
    }
  } else {
    index = std::clamp(index, 0, count - 1);
  }
  return &audioClips[static_cast<size_t>(index)];
}

std::shared_ptr<RootConfig> RootConfig::load(const std::string& assetPath) {
  auto& roots = loadedRoots();
  const std::string key = assetsDirectory() + "\n" + assetPath;
  if (auto it = roots.find(key); it != roots.end()) return it->second;
  nlohmann::json doc = readJsonFile(assetPath);
  JsonWhere where{assetPath, ""};
  if (!isRootAsset(doc)) where.fail("type: expected \"RootConfig\"");
  auto root = std::make_shared<RootConfig>();
  root->assetPath = assetPath;
  if (auto it = doc.find("isDefault"); it != doc.end())
    readJson(*it, root->isDefault, where / "isDefault");
  root->gameSettings = loadSection<GameSettings>(doc, "gameSettings", where);
  root->levelStorage = loadSection<LevelStorage>(doc, "levelStorage", where);
  root->resourceStorage = loadSection<ResourceStorage>(doc, "resourceStorage", where);
  root->storeCatalogStorage = loadSection<StoreCatalogStorage>(doc, "storeCatalogStorage", where);
  root->adsSettings = loadSection<AdsSettings>(doc, "adsSettings", where);
  root->audioSettings = loadSection<AudioSettings>(doc, "audioSettings", where);
  root->servicesSettings = loadSection<ServicesSettings>(doc, "servicesSettings", where);
  checkStore(*root->storeCatalogStorage, *root->resourceStorage);
  roots[key] = root;
  return root;
}

RootConfig& RootConfig::Instance() {
  if (!rootInUse()) Initialize();
  return *rootInUse();
}

void RootConfig::Initialize() {
  rootInUse() = ConfigManager::Initialize();
}

void RootConfig::Unload() {
  rootInUse().reset();
  loadedRoots().clear();
}

std::vector<std::shared_ptr<RootConfig>> ConfigManager::GetAllCatalogs() {
  namespace fs = std::filesystem;
  fs::path base = fs::path(assetsDirectory()) / path;
  std::vector<std::string> candidates;
  std::error_code ec;
  if (fs::is_directory(base, ec)) {
    for (auto& entry : fs::recursive_directory_iterator(base, ec)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") {
        candidates.push_back(fs::relative(entry.path(), assetsDirectory()).generic_string());
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  std::vector<std::shared_ptr<RootConfig>> out;
  for (const auto& candidate : candidates) {
    if (loadedRoots().count(assetsDirectory() + "\n" + candidate) ||
        (mayBeRootAsset(candidate) && isRootAsset(readJsonFile(candidate)))) {
      out.push_back(RootConfig::load(candidate));
    }
  }
  return out;
}

std::shared_ptr<RootConfig> ConfigManager::Initialize() {
  auto roots = GetAllCatalogs();
  if (roots.empty()) {
    throw ConfigError("no RootConfig asset under '" +
                      (std::filesystem::path(assetsDirectory()) / path).string() + "'");
  }
  for (auto& root : roots) {
    if (root->isDefault) return root;
  }
  return roots.front();
}

void ConfigManager::SetDefaultCatalog(RootConfig& config) {
  for (auto& root : GetAllCatalogs()) root->isDefault = false;
  config.isDefault = true;
}

}  // namespace game
