#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../engine/support.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/config/json_fields.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A throw-away assets folder with one set of sections and any number of roots.
struct ConfigTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("panroll-config-" + std::to_string(::getpid()));
  std::string previous = assetsDirectory();

  void SetUp() override {
    fs::remove_all(dir);
    write("config/game.json", R"({"playerDataKey": "playerData"})");
    write("config/levels.json", R"({"Levels": ["levels/level01.json"]})");
    write("config/resources.json",
          R"({"UiSimpleStoreItemTemplate": "a.json", "UiPremiumStoreItemTemplate": "b.json"})");
    write("config/store.json",
          R"({"SimpleStoreCatalog": {"catalogPrice": 100, "items": [
               {"Idkey": "s1", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"}]},
              "PremiumStoreCatalog": {"items": []}})");
    // The loader checks that the store's skins, icons and item view templates exist.
    for (const char* asset : {"a.json", "b.json", "icons/s1.png", "skins/s1.json"})
      write(asset, "{}");
    write(
        "config/ads.json",
        R"({"LevelCompleteMoneyReward": 10, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 50})");
    write("config/audio.json", audio(R"(["sounds/a.wav", "sounds/b.wav", "sounds/c.wav"])", 0.5));
    write(
        "config/services.json",
        R"({"googleAdMobSettings": {"androidIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""},
                                      "iOSIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""}}})");
    setAssetsDirectory(dir.string());
    ConfigManager::path = "config";
  }
  void TearDown() override {
    setAssetsDirectory(previous);
    ConfigManager::path = "";
    fs::remove_all(dir);
  }

  static std::string audio(const std::string& clips, double fadeInVolume) {
    return R"({"soundFXList": )" + clips +
           R"(, "mainThemeMusic": "m.wav", "fadeInTime": 1, "fadeInVolume": )" +
           std::to_string(fadeInVolume) +
           R"(, "fadeOutTime": 1, "fadeOutVolume": 0.2, "winMusic": "w.wav", "failMusic": "f.wav"})";
  }
  // The message RootConfig::Instance() fails with ("" when it does not).
  static std::string instanceError() {
    try {
      RootConfig::Instance();
    } catch (const ConfigError& error) {
      return error.what();
    }
    return "";
  }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / path) << text;
  }
  void root(const std::string& path, bool isDefault,
            const std::string& audioSection = "config/audio.json") {
    write(path, R"({"type": "RootConfig", "isDefault": )" +
                    std::string(isDefault ? "true" : "false") +
                    R"(, "gameSettings": "config/game.json", "levelStorage": "config/levels.json",
                     "resourceStorage": "config/resources.json", "storeCatalogStorage": "config/store.json",
                     "adsSettings": "config/ads.json", "audioSettings": ")" +
                    audioSection + R"(", "servicesSettings": "config/services.json"})");
  }
};

TEST_F(ConfigTest, TheDefaultRootWinsOtherwiseTheFirst) {
  root("config/a_root.json", false);
  root("config/b_root.json", true);
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/b_root.json");
  EXPECT_EQ(RootConfig::Instance().gameSettings->playerDataKey, "playerData");
  EXPECT_EQ(RootConfig::Instance().storeCatalogStorage->SimpleStoreCatalog.items[0].template_,
            "skins/s1.json");
  RootConfig::Unload();
  root("config/b_root.json", false);
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/a_root.json");
  ConfigManager::SetDefaultCatalog(*RootConfig::load("config/b_root.json"));
  EXPECT_TRUE(RootConfig::load("config/b_root.json")->isDefault);
  EXPECT_FALSE(RootConfig::load("config/a_root.json")->isDefault);
}

TEST_F(ConfigTest, NoRootIsAnError) {
  EXPECT_THROW(RootConfig::Instance(), ConfigError);
}

TEST_F(ConfigTest, LoaderErrorsNameTheFileAndTheField) {
  write("config/bad_audio.json", audio(R"(["a.wav"])", 1.5));
  root("config/root.json", true, "config/bad_audio.json");
  std::string error = instanceError();
  EXPECT_NE(error.find("config/bad_audio.json: field 'fadeInVolume'"), std::string::npos) << error;
  RootConfig::Unload();
  write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": [{"Idkey": 5}]},
                                  "PremiumStoreCatalog": {"items": []}})");
  root("config/root.json", true);
  error = instanceError();
  EXPECT_NE(error.find("config/store.json: field 'SimpleStoreCatalog.items[0].Idkey'"),
            std::string::npos)
      << error;
}

// Catalogues the store could not run on are refused when they load, naming the field.
TEST_F(ConfigTest, StoreCataloguesTheStoreCannotRunOnAreRefused) {
  const std::string item =
      R"({"Idkey": "k", "isSold": false, "IconImage": "icons/s1.png", "template": "skins/s1.json")";
  struct Case {
    std::string simpleItems, premiumItems, field, reason;
  };
  const Case cases[] = {
      {"", item + R"(, "price": 0})", "PremiumStoreCatalog.items[0].price", "outside"},
      {"", item + R"(, "price": -2})", "PremiumStoreCatalog.items[0].price", "outside"},
      {R"({"Idkey": "a", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"},
         {"Idkey": "b", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"})",
       "", "SimpleStoreCatalog.items[1].isSold", "items[0] is owned from the start too"},
      {R"({"Idkey": "a", "isSold": false, "IconImage": "icons/s1.png", "template": "skins/none.json"})",
       "", "SimpleStoreCatalog.items[0].template", "no asset \"skins/none.json\""},
      {"",
       R"({"Idkey": "a", "isSold": false, "price": 2, "IconImage": "icons/none.png", "template": "skins/s1.json"})",
       "PremiumStoreCatalog.items[0].IconImage", "no asset \"icons/none.png\""},
  };
  root("config/root.json", true);
  for (const Case& c : cases) {
    RootConfig::Unload();
    write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": [)" +
                                   c.simpleItems + R"(]}, "PremiumStoreCatalog": {"items": [)" +
                                   c.premiumItems + "]}}");
    const std::string error = instanceError();
    EXPECT_NE(error.find("config/store.json: field '" + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  RootConfig::Unload();
  write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": []},
    "PremiumStoreCatalog": {"items": [)" +
                                 item + R"(, "price": 1}]}})");
  EXPECT_EQ(instanceError(), "");
}

// Roots are found among all the assets: a broken level is not one and must not stop the
// configuration; a broken root is still an error that names it.
TEST_F(ConfigTest, ABrokenLevelBesideTheRootsIsLeftForItsOwnLoad) {
  root("config/root.json", true);
  write("levels/broken.json", R"({"name": "Broken", "children": [)");
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/root.json");
  RootConfig::Unload();
  write("config/zz_root.json", R"({"type": "RootConfig", "isDefault": tru)");
  std::string error = instanceError();
  EXPECT_NE(error.find("config/zz_root.json: not valid JSON"), std::string::npos) << error;
}

TEST_F(ConfigTest, SoundEffectsAreClampedOrPickedAtRandom) {
  root("config/root.json", true);
  const AudioSettings& audio = *RootConfig::Instance().audioSettings;
  EXPECT_EQ(*audio.SoundFXList(5), "sounds/c.wav");
  EXPECT_EQ(*audio.SoundFXList(-7 + 7), "sounds/a.wav");
  std::set<std::string> seen;
  enginetest::TestWorld world;  // the random source belongs to a runtime
  engine::Random::InitState(1);
  for (int i = 0; i < 100; ++i) seen.insert(*audio.SoundFXList(-1));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(AudioSettings::GetAudioClip({}, -1, 0), nullptr);
}

TEST(DbgTest, LinesCarryTheColourTagAndSeverity) {
  std::vector<engine::LogMessage> lines;
  auto id =
      engine::Log::instance().subscribe([&](const engine::LogMessage& m) { lines.push_back(m); });
  Dbg::LogYellow("Победа");
  Dbg::LogError("boom");
  Dbg::LogWarning("careful");
  Dbg::LogGreen("g");
  Dbg::LogCyan("c");
  Dbg::LogMagenta("m");
  Dbg::Log("x", engine::Color(0.5f, 0.25f, 1.0f));
  engine::Log::instance().unsubscribe(id);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].text, "<color=#FFEB04>Победа</color>");
  EXPECT_EQ(lines[0].severity, engine::Severity::Info);
  EXPECT_EQ(lines[1].text, "<color=#FF0000>boom</color>");
  EXPECT_EQ(lines[1].severity, engine::Severity::Error);
  EXPECT_EQ(lines[2].text, "<color=#FFEB04>careful</color>");
  EXPECT_EQ(lines[2].severity, engine::Severity::Warning);
  EXPECT_EQ(lines[3].text, "<color=#00FF00>g</color>");
  EXPECT_EQ(lines[4].text, "<color=#00FFFF>c</color>");
  EXPECT_EQ(lines[5].text, "<color=#FF00FF>m</color>");
  EXPECT_EQ(lines[6].text, "<color=#8040FF>x</color>");
}

TEST(TerminalPrinterTest, RendersTagsOnlyForTerminals) {
  EXPECT_EQ(engine::renderColorTags("<color=#FF0000>a</color>b", false),
            "<color=#FF0000>a</color>b");
  EXPECT_EQ(engine::renderColorTags("<color=#FF0000>a</color>b", true),
            "\x1b[38;2;255;0;0ma\x1b[0mb");
}

}  // namespace
}  // namespace game
