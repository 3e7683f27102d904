#pragma once
// The game's configuration: one root asset referring to one asset per section, all JSON
// under assets/ (see docs/formats.md). Read through RootConfig::Instance().
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace game {

// Paths of assets under assets/: a level or skin prefab, an audio clip, an icon.
using TemplatePath = std::string;
using AudioClipPath = std::string;
using SpritePath = std::string;

struct BaseGameConfig {
  virtual ~BaseGameConfig() = default;
  std::string assetPath;  // where the section was loaded from
};

struct GameSettings : BaseGameConfig {
  std::string playerDataKey = "playerData";
};

struct LevelStorage : BaseGameConfig {
  std::vector<TemplatePath> Levels;
};

struct ResourceStorage : BaseGameConfig {
  TemplatePath UiSimpleStoreItemTemplate;
  TemplatePath UiPremiumStoreItemTemplate;
};

class SimpleStoreItem {
 public:
  std::string Idkey;
  bool isSold = false;
  SpritePath IconImage;
  TemplatePath template_;  // "template" in the asset
};

class PremiumStoreItem {
 public:
  std::string Idkey;
  bool isSold = false;
  int price = 0;
  SpritePath IconImage;
  TemplatePath template_;
};

struct StoreCatalog {
  int catalogPrice = 0;
  std::vector<SimpleStoreItem> items;
};

struct PremiumCatalog {
  std::vector<PremiumStoreItem> items;
};

struct StoreCatalogStorage : BaseGameConfig {
  StoreCatalog SimpleStoreCatalog;
  PremiumCatalog PremiumStoreCatalog;
};

struct AdsSettings : BaseGameConfig {
  int LevelCompleteMoneyReward = 0;
  int LeveleCompleteRewardMultiply = 1;
  int StoreMoneyReward = 0;
};

struct AudioSettings : BaseGameConfig {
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
};

// The platform whose ad identifiers are used. Desktop and headless builds stand in for
// Android.
enum class AdPlatform { Android, IOS, Other };

struct GoogleAdMobSettings {
  IdentifiersSet androidIdentifiersSet;
  IdentifiersSet iOSIdentifiersSet;
  bool useTestIdentifiersInstead = false;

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

struct ServicesSettings : BaseGameConfig {
  GoogleAdMobSettings googleAdMobSettings;
};

class RootConfig {
 public:
  bool isDefault = false;
  std::shared_ptr<GameSettings> gameSettings;
  std::shared_ptr<LevelStorage> levelStorage;
  std::shared_ptr<ResourceStorage> resourceStorage;
  std::shared_ptr<StoreCatalogStorage> storeCatalogStorage;
  std::shared_ptr<AdsSettings> adsSettings;
  std::shared_ptr<AudioSettings> audioSettings;
  std::shared_ptr<ServicesSettings> servicesSettings;
  std::string assetPath;

  // The root in use; initialises the configuration first when there is none.
  static RootConfig& Instance();
  static void Initialize();
  // Forgets the root in use, as when the engine unloads it; the next Instance() reloads.
  static void Unload();

  // Reads a root and its sections. Throws ConfigError naming the file and the field.
  static std::shared_ptr<RootConfig> load(const std::string& assetPath);
};

class ConfigManager {
 public:
  // The resource folder searched for roots, under the assets directory; empty: all of it.
  static std::string path;

  // Every RootConfig asset under `path`, in the order the resource loader lists them
  // (sorted by asset path).
  static std::vector<std::shared_ptr<RootConfig>> GetAllCatalogs();
  // The first root marked isDefault, or else the first root. Throws when there is none.
  static std::shared_ptr<RootConfig> Initialize();
  // Marks `config` as the default and every other loaded root as not (in memory).
  static void SetDefaultCatalog(RootConfig& config);
};

// The folder the game's assets are read from: the running engine's assets root, else
// engine::assetsRoot() (--assets, $PANROLL_ASSETS, the source tree's).
std::string assetsDirectory();
void setAssetsDirectory(std::string directory);

}  // namespace game
