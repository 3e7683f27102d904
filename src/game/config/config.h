#pragma once
// The game's configuration: one root asset referring to one asset per section, all JSON
// under assets/ (see docs/formats.md), loaded and cached through the running engine's
// Resources (so from its one assets root). Read through RootConfig::Instance().
//
// A section is a record (engine/fields.h) and an asset: its fields are declared once, in
// its struct, with ENGINE_RECORD; the root names it with an AssetRef field.
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/json_asset.h"

namespace game {

// Paths of assets under assets/: a level or skin prefab, an audio clip, an icon.
using TemplatePath = std::string;
using AudioClipPath = std::string;
using SpritePath = std::string;

struct BaseGameConfig {
  virtual ~BaseGameConfig() = default;
  std::string assetPath;  // where the section was loaded from
};

// A section asset: one record in one file, loaded once per path through Resources.
template <class Section>
struct ConfigSection : BaseGameConfig {
  static std::shared_ptr<Section> loadAsset(engine::Resources& resources, const std::string& path) {
    resources.joinFamily(typeid(Section), typeid(BaseGameConfig));  // RootConfig::Unload
    auto section = engine::JsonAsset<Section>::loadAsset(resources, path);
    section->assetPath = path;
    return section;
  }
};

struct GameSettings : ConfigSection<GameSettings> {
  std::string playerDataKey = "playerData";
  ENGINE_RECORD(GameSettings, engine::kFieldsOptional, ENGINE_FIELD(playerDataKey));
};

struct LevelStorage : ConfigSection<LevelStorage> {
  std::vector<TemplatePath> Levels;
  ENGINE_RECORD(LevelStorage, engine::kEveryFieldRequired, ENGINE_FIELD(Levels));
};

struct ResourceStorage : ConfigSection<ResourceStorage> {
  TemplatePath UiSimpleStoreItemTemplate;
  TemplatePath UiPremiumStoreItemTemplate;
  ENGINE_RECORD(ResourceStorage, engine::kEveryFieldRequired,
                ENGINE_FIELD(UiSimpleStoreItemTemplate), ENGINE_FIELD(UiPremiumStoreItemTemplate));
};

class SimpleStoreItem {
 public:
  std::string Idkey;
  bool isSold = false;
  SpritePath IconImage;
  TemplatePath template_;  // "template" in the asset
  ENGINE_RECORD(SimpleStoreItem, engine::kEveryFieldRequired, ENGINE_FIELD(Idkey),
                ENGINE_FIELD(isSold), ENGINE_FIELD(IconImage),
                ENGINE_FIELD_AS(template_, "template"));
};

class PremiumStoreItem {
 public:
  std::string Idkey;
  bool isSold = false;
  int price = 0;
  SpritePath IconImage;
  TemplatePath template_;
  ENGINE_RECORD(PremiumStoreItem, engine::kEveryFieldRequired, ENGINE_FIELD(Idkey),
                ENGINE_FIELD(isSold), ENGINE_FIELD(price).range(1, 1e9), ENGINE_FIELD(IconImage),
                ENGINE_FIELD_AS(template_, "template"));
};

struct StoreCatalog {
  int catalogPrice = 0;
  std::vector<SimpleStoreItem> items;
  ENGINE_RECORD(StoreCatalog, engine::kEveryFieldRequired, ENGINE_FIELD(catalogPrice).range(0, 1e9),
                ENGINE_FIELD(items));
};

struct PremiumCatalog {
  std::vector<PremiumStoreItem> items;
  ENGINE_RECORD(PremiumCatalog, engine::kEveryFieldRequired, ENGINE_FIELD(items));
};

struct StoreCatalogStorage : ConfigSection<StoreCatalogStorage> {
  StoreCatalog SimpleStoreCatalog;
  PremiumCatalog PremiumStoreCatalog;
  ENGINE_RECORD(StoreCatalogStorage, engine::kEveryFieldRequired, ENGINE_FIELD(SimpleStoreCatalog),
                ENGINE_FIELD(PremiumStoreCatalog));
};

struct AdsSettings : ConfigSection<AdsSettings> {
  int LevelCompleteMoneyReward = 0;
  int LeveleCompleteRewardMultiply = 1;
  int StoreMoneyReward = 0;
  // A multiplier below 1 or a negative sum would take money away.
  ENGINE_RECORD(AdsSettings, engine::kEveryFieldRequired, ENGINE_FIELD(LevelCompleteMoneyReward),
                ENGINE_FIELD(LeveleCompleteRewardMultiply).range(1, 1000),
                ENGINE_FIELD(StoreMoneyReward).range(0, 1e9));
};

struct AudioSettings : ConfigSection<AudioSettings> {
  static constexpr const char* AudioListenerObjectName = "[AudioChannels]";
  static constexpr const char* SoundChannelsObjectName = "-sounds";
  static constexpr const char* MusicChannelsObjectName = "-music";
  static constexpr int SoundChannelsCount = 16;
  static constexpr int MusicChannelsCount = 4;

  std::vector<AudioClipPath> soundFXList;
  AudioClipPath mainThemeMusic;
  float fadeInTime = 0;
  float fadeInVolume = 1;
  float fadeOutTime = 0;
  float fadeOutVolume = 0;
  AudioClipPath winMusic;
  AudioClipPath failMusic;
  ENGINE_RECORD(AudioSettings, engine::kEveryFieldRequired, ENGINE_FIELD(soundFXList),
                ENGINE_FIELD(mainThemeMusic), ENGINE_FIELD(fadeInTime).range(0, 1e9),
                ENGINE_FIELD(fadeInVolume).range(0, 1), ENGINE_FIELD(fadeOutTime).range(0, 1e9),
                ENGINE_FIELD(fadeOutVolume).range(0, 1), ENGINE_FIELD(winMusic),
                ENGINE_FIELD(failMusic));

  const AudioClipPath& MainThemeMusic() const { return mainThemeMusic; }
  float FadeInTime() const { return fadeInTime; }
  float FadeInVolume() const { return fadeInVolume; }
  float FadeOutTime() const { return fadeOutTime; }
  float FadeOutVolume() const { return fadeOutVolume; }
  const AudioClipPath& WinMusic() const { return winMusic; }
  const AudioClipPath& FailMusic() const { return failMusic; }

  // None for an empty list; a negative index picks at random among the first
  // size - lengthOffset clips; otherwise the index is clamped to the list.
  // The random pick draws from `random` when given, else from the game's random source.
  static const AudioClipPath* GetAudioClip(const std::vector<AudioClipPath>& audioClips, int index,
                                           int lengthOffset, std::mt19937* random = nullptr);
  const AudioClipPath* SoundFXList(int index) const { return GetAudioClip(soundFXList, index, 0); }
  const AudioClipPath* SoundFXList(int index, std::mt19937& random) const {
    return GetAudioClip(soundFXList, index, 0, &random);
  }
};

struct IdentifiersSet {
  std::string banner;
  std::string interstitial;
  std::string rewarded;

  bool IsFilled() const { return !banner.empty() && !interstitial.empty() && !rewarded.empty(); }
  // A missing identifier counts as empty: the set is then not filled.
  ENGINE_RECORD(IdentifiersSet, engine::kFieldsOptional, ENGINE_FIELD(banner),
                ENGINE_FIELD(interstitial), ENGINE_FIELD(rewarded));
};

// The platform whose ad identifiers are used. Desktop and headless builds stand in for
// Android.
enum class AdPlatform { Android, IOS, Other };

struct GoogleAdMobSettings {
  IdentifiersSet androidIdentifiersSet;
  IdentifiersSet iOSIdentifiersSet;
  bool useTestIdentifiersInstead = false;
  ENGINE_RECORD(GoogleAdMobSettings, engine::kEveryFieldRequired,
                ENGINE_FIELD(androidIdentifiersSet), ENGINE_FIELD(iOSIdentifiersSet),
                ENGINE_FIELD(useTestIdentifiersInstead).optional());

  // The ad network's published sample ad units, built fresh on each read.
  static IdentifiersSet AndroidIdentifiersSetTest();
  static IdentifiersSet IOSIdentifiersSetTest();
  static AdPlatform RunningPlatform();

  // The set to use on `platform`; none when the platform has no configuration.
  std::optional<IdentifiersSet> GetIdentifiersSet(AdPlatform platform = RunningPlatform()) const;
  // The test devices when the sample set is in use, else none.
  std::optional<std::vector<std::string>> GetTestDeviceIdentifier(
      AdPlatform platform = RunningPlatform()) const;

 private:
  bool usesTestSet(const IdentifiersSet& production) const {
    return !production.IsFilled() || useTestIdentifiersInstead;
  }
  static inline const std::vector<std::string> _testDeviceIdentifiersAndroid{
      "33BE2250B43518CCDA7DE426D04EE231"};
  static inline const std::vector<std::string> _testDeviceIdentifiersIOS{
      "2077ef9a63d2b398840261c8221a0c9b"};
};

struct ServicesSettings : ConfigSection<ServicesSettings> {
  GoogleAdMobSettings googleAdMobSettings;
  ENGINE_RECORD(ServicesSettings, engine::kEveryFieldRequired, ENGINE_FIELD(googleAdMobSettings));
};

// A root: {"type": "RootConfig", "isDefault": true, "gameSettings": "config/...", ...}.
class RootConfig {
 public:
  // Which root is the default may change in memory (ConfigManager::SetDefaultCatalog).
  mutable bool isDefault = false;
  engine::AssetRef<GameSettings> gameSettings;
  engine::AssetRef<LevelStorage> levelStorage;
  engine::AssetRef<ResourceStorage> resourceStorage;
  engine::AssetRef<StoreCatalogStorage> storeCatalogStorage;
  engine::AssetRef<AdsSettings> adsSettings;
  engine::AssetRef<AudioSettings> audioSettings;
  engine::AssetRef<ServicesSettings> servicesSettings;
  std::string assetPath;

  ENGINE_RECORD(RootConfig, engine::kEveryFieldRequired, ENGINE_FIELD(isDefault).optional(),
                ENGINE_FIELD(gameSettings).nonEmpty(), ENGINE_FIELD(levelStorage).nonEmpty(),
                ENGINE_FIELD(resourceStorage).nonEmpty(),
                ENGINE_FIELD(storeCatalogStorage).nonEmpty(), ENGINE_FIELD(adsSettings).nonEmpty(),
                ENGINE_FIELD(audioSettings).nonEmpty(), ENGINE_FIELD(servicesSettings).nonEmpty());

  // The root in use by the running runtime; initialises the configuration first when there
  // is none. Throws engine::AssetError for a broken configuration.
  static const RootConfig& Instance();
  static void Initialize();
  // Forgets the root in use and every loaded root and section, as when the engine unloads
  // them; the next Instance() reads the files again. Does nothing without a runtime.
  static void Unload();

  // A root and its sections, loaded once through the current runtime's Resources. Throws
  // engine::AssetError naming the file, the place in it and the field.
  static std::shared_ptr<const RootConfig> load(const std::string& assetPath);
  // The asset loader (Resources::load<RootConfig>).
  static std::shared_ptr<RootConfig> loadAsset(engine::Resources& resources,
                                               const std::string& assetPath);
};

class ConfigManager {
 public:
  // The resource folder searched for roots, under the assets directory; empty: all of it.
  // The current runtime's (all of it when no runtime is current).
  static std::string path();
  static void setPath(std::string folder);

  // Every RootConfig asset under `path`, in the order the resource loader lists them
  // (sorted by asset path).
  static std::vector<std::shared_ptr<const RootConfig>> GetAllCatalogs(
      engine::Resources& resources = engine::Resources::current());
  // The first root marked isDefault, or else the first root. Throws when there is none.
  static std::shared_ptr<const RootConfig> Initialize(
      engine::Resources& resources = engine::Resources::current());
  // Marks `config` as the default and every other loaded root as not (in memory).
  static void SetDefaultCatalog(const RootConfig& config);
};

}  // namespace game
