#include "game/config/config.h"

#include <algorithm>
#include <optional>

#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace game {

namespace {

// Only a file that names the type can be a root: the others (levels, prefabs, scenes) are
// not parsed here, so that one broken level neither slows the start nor stops the
// configuration from loading; it is reported when the level itself is loaded.
bool mayBeRootAsset(engine::Resources& resources, const std::string& assetPath) {
  return resources.loadBytes(assetPath).find("\"RootConfig\"") != std::string::npos;
}

bool isRootAsset(const engine::Json& doc) {
  return doc.is_object() && doc.value("type", "") == "RootConfig";
}

void requireAsset(engine::Resources& resources, const std::string& file,
                  const std::string& assetPath, const std::string& pointer) {
  if (assetPath.empty() || !resources.exists(assetPath))
    throw engine::AssetError::inJson(file, pointer,
                                     "no asset \"" + assetPath + "\" under the assets folder");
}

// What the store needs of its catalogues beyond the shape of their fields: every skin and
// icon exists, and at most one item per catalogue is owned from the start (a new player
// gets it selected, and one catalogue has one selected item).
template <class Item>
void checkCatalogItems(engine::Resources& resources, const std::vector<Item>& items,
                       const std::string& file, const std::string& pointer) {
  std::optional<size_t> sold;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string at = pointer + "/" + std::to_string(i);
    requireAsset(resources, file, items[i].template_, at + "/template");
    requireAsset(resources, file, items[i].IconImage, at + "/IconImage");
    if (!items[i].isSold) continue;
    if (sold) {
      throw engine::AssetError::inJson(
          file, at + "/isSold",
          "items[" + std::to_string(*sold) +
              "] is owned from the start too; a catalogue may give a new player one item");
    }
    sold = i;
  }
}

void checkStore(engine::Resources& resources, const StoreCatalogStorage& store,
                const ResourceStorage& storage) {
  checkCatalogItems(resources, store.SimpleStoreCatalog.items, store.assetPath,
                    "/SimpleStoreCatalog/items");
  checkCatalogItems(resources, store.PremiumStoreCatalog.items, store.assetPath,
                    "/PremiumStoreCatalog/items");
  if (!storage.UiSimpleStoreItemTemplate.empty())
    requireAsset(resources, storage.assetPath, storage.UiSimpleStoreItemTemplate,
                 "/UiSimpleStoreItemTemplate");
  if (!storage.UiPremiumStoreItemTemplate.empty())
    requireAsset(resources, storage.assetPath, storage.UiPremiumStoreItemTemplate,
                 "/UiPremiumStoreItemTemplate");
}

// The root a runtime plays with: per runtime, so that two runtimes share nothing.
struct RootInUse {
  std::shared_ptr<const RootConfig> root;
};

}  // namespace

namespace {
struct ConfigSearch {
  std::string path;
};
}  // namespace

std::string ConfigManager::path() {
  engine::Runtime* runtime = engine::Runtime::currentOrNull();
  return runtime ? runtime->state<ConfigSearch>().path : std::string();
}

void ConfigManager::setPath(std::string folder) {
  engine::Runtime::current().state<ConfigSearch>().path = std::move(folder);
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

std::shared_ptr<RootConfig> RootConfig::loadAsset(engine::Resources& resources,
                                                  const std::string& assetPath) {
  resources.joinFamily(typeid(RootConfig), typeid(BaseGameConfig));  // Unload forgets it
  const engine::Json& doc = resources.loadJson(assetPath);
  if (!isRootAsset(doc))
    throw engine::AssetError::inJson(assetPath, "/type", "expected \"RootConfig\"");
  auto root = std::make_shared<RootConfig>();
  engine::readJsonRecord(*root, doc, assetPath, &resources);
  root->assetPath = assetPath;
  checkStore(resources, *root->storeCatalogStorage, *root->resourceStorage);
  return root;
}

std::shared_ptr<const RootConfig> RootConfig::load(const std::string& assetPath) {
  return engine::Resources::current().load<RootConfig>(assetPath);
}

const RootConfig& RootConfig::Instance() {
  RootInUse& inUse = engine::Runtime::current().state<RootInUse>();
  if (!inUse.root) Initialize();
  return *inUse.root;
}

void RootConfig::Initialize() {
  engine::Runtime::current().state<RootInUse>().root = ConfigManager::Initialize();
}

void RootConfig::Unload() {
  engine::Runtime* runtime = engine::Runtime::currentOrNull();
  if (!runtime) return;
  runtime->state<RootInUse>().root.reset();
  runtime->resources().forgetFamily<BaseGameConfig>();  // the roots and every section
}

std::vector<std::shared_ptr<const RootConfig>> ConfigManager::GetAllCatalogs(
    engine::Resources& resources) {
  std::vector<std::shared_ptr<const RootConfig>> out;
  for (const std::string& candidate : resources.list(path())) {
    if (resources.isLoaded<RootConfig>(candidate) ||
        (mayBeRootAsset(resources, candidate) && isRootAsset(resources.loadJson(candidate)))) {
      out.push_back(resources.load<RootConfig>(candidate));
    }
  }
  return out;
}

std::shared_ptr<const RootConfig> ConfigManager::Initialize(engine::Resources& resources) {
  auto roots = GetAllCatalogs(resources);
  if (roots.empty()) {
    throw engine::AssetError(
        path(), "", "", "no RootConfig asset under '" + (resources.root() / path()).string() + "'");
  }
  for (auto& root : roots) {
    if (root->isDefault) return root;
  }
  return roots.front();
}

void ConfigManager::SetDefaultCatalog(const RootConfig& config) {
  for (auto& root : GetAllCatalogs()) root->isDefault = false;
  config.isDefault = true;
}

}  // namespace game
