/*
 * Checks how the game's configuration is found, loaded, cached and refused, and how coloured log
 * lines are written and rendered. The fixture writes small JSON sections into a temporary assets
 * folder; a test adds one or more roots that name them, and asks RootConfig for the one in use.
 * Both the root and its sections are cached, so a test that rewrites a file has to call
 * RootConfig::Unload() before the new text can be seen. Most failure tests compare the complete
 * message, so its wording, the field's path and the printed value are all fixed here. The log
 * tests at the end need no assets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../engine/support.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/config/config.h"
#include "game/config/dbg.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A runtime over a throw-away assets folder with one set of sections and any number of
// roots; the configuration loads through that runtime's Resources.
struct ConfigTest : ::testing::Test {
  enginetest::TestWorld world;

  // Writes the sections but no root. Which roots exist is what many of the tests are about, so
  // they write their own.
  void SetUp() override {
    writeSections();
    ConfigManager::setPath("config");
  }
  // Runs while the world member still exists, so the root is dropped before the runtime it was
  // loaded through goes away.
  void TearDown() override { RootConfig::Unload(); }

  // Writes a valid version of each section. The table test calls it again before each case to mend
  // what the case before had broken.
  void writeSections() {
    write("config/game.json", R"({"playerDataKey": "playerData"})");
    write("config/levels.json", R"({"Levels": ["levels/level01.json"]})");
    write("config/resources.json",
          R"({"UiSimpleStoreItemTemplate": "a.json", "UiPremiumStoreItemTemplate": "b.json"})");
    // One simple item, owned from the start, and an empty premium catalogue. The tests read
    // "skins/s1.json" back through it.
    write("config/store.json",
          R"({"SimpleStoreCatalog": {"catalogPrice": 100, "items": [
               {"Idkey": "s1", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"}]},
              "PremiumStoreCatalog": {"items": []}})");
    // The loader checks that the store's skins, icons and item view templates exist.
    for (const char* asset : {"a.json", "b.json", "icons/s1.png", "skins/s1.json"})
      write(asset, "{}");
    // The reward of 50 is the old value in the caching test, which later writes 70 to this file.
    // The key "LeveleCompleteRewardMultiply" is spelled as the loader expects it.
    write(
        "config/ads.json",
        R"({"LevelCompleteMoneyReward": 10, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 50})");
    // Three clips, so that clamping an index and picking at random have different results to tell
    // apart.
    write("config/audio.json", audio(R"(["sounds/a.wav", "sounds/b.wav", "sounds/c.wav"])", 0.5));
    write(
        "config/services.json",
        R"({"googleAdMobSettings": {"androidIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""},
                                      "iOSIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""}}})");
  }
  // Takes the clip list as JSON text and the volume as a number, so a test can pass a volume
  // outside the range. std::to_string writes 1.5 as 1.500000, but the loader's message shows the
  // parsed number, 1.5.
  static std::string audio(const std::string& clips, double fadeInVolume) {
    return R"({"soundFXList": )" + clips +
           R"(, "mainThemeMusic": "m.wav", "fadeInTime": 1, "fadeInVolume": )" +
           std::to_string(fadeInVolume) +
           R"(, "fadeOutTime": 1, "fadeOutVolume": 0.2, "winMusic": "w.wav", "failMusic": "f.wav"})";
  }
  // The message RootConfig::Instance() fails with ("" when it does not).
  static std::string instanceError() {
    // Only AssetError is turned into text. An exception of another type leaves the helper and
    // fails the test, so a parser's own exception cannot pass for a proper loader error.
    try {
      RootConfig::Instance();
    } catch (const engine::AssetError& error) {
      return error.what();
    }
    return "";
  }
  void write(const std::string& path, const std::string& text) { world.assets.write(path, text); }
  // A root naming the sections above; `member` set to the JSON `value` when given.
  static std::string rootText(bool isDefault, const std::string& member = "",
                              const std::string& value = "") {
    // Parsed first and changed afterwards, so a single member can be replaced without building the
    // text anew for each case.
    engine::Json root = engine::Json::parse(
        R"({"type": "RootConfig", "isDefault": )" + std::string(isDefault ? "true" : "false") +
        R"(, "gameSettings": "config/game.json", "levelStorage": "config/levels.json",
         "resourceStorage": "config/resources.json", "storeCatalogStorage": "config/store.json",
         "adsSettings": "config/ads.json", "audioSettings": "config/audio.json",
         "servicesSettings": "config/services.json"})");
    // The value is JSON text and not a plain string: "5" sets the number 5, while a string has to
    // bring its own quotes, as in "\"yes\"".
    if (!member.empty()) root[member] = engine::Json::parse(value);
    return root.dump();
  }
  void root(const std::string& path, bool isDefault,
            const std::string& audioSection = "config/audio.json") {
    // The path is wrapped in quotes here, so callers pass it plain.
    write(path, rootText(isDefault, "audioSettings", "\"" + audioSection + "\""));
  }
};

TEST_F(ConfigTest, TheDefaultRootWinsOtherwiseTheFirst) {
  // The root that is not the default comes first by path, so taking the first one found would give
  // the wrong answer here.
  root("config/a_root.json", false);
  root("config/b_root.json", true);
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/b_root.json");
  EXPECT_EQ(RootConfig::Instance().gameSettings->playerDataKey, "playerData");
  EXPECT_EQ(RootConfig::Instance().storeCatalogStorage->SimpleStoreCatalog.items[0].template_,
            "skins/s1.json");
  // Without this the root already in use would be returned again and the rewritten flag would not
  // be read.
  RootConfig::Unload();
  root("config/b_root.json", false);
  // With no default left, the first by path is used.
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/a_root.json");
  // Setting one default clears the flag of the others: after the call "b_root" has it and "a_root"
  // does not.
  ConfigManager::SetDefaultCatalog(*RootConfig::load("config/b_root.json"));
  EXPECT_TRUE(RootConfig::load("config/b_root.json")->isDefault);
  EXPECT_FALSE(RootConfig::load("config/a_root.json")->isDefault);
}

TEST_F(ConfigTest, NoRootIsAnError) {
  // The sections are all there, so the missing root is what makes this throw.
  EXPECT_THROW(RootConfig::Instance(), engine::AssetError);
}

TEST_F(ConfigTest, LoaderErrorsNameTheFileAndTheField) {
  // The volume may go from 0 to 1, and 1.5 lies outside.
  write("config/bad_audio.json", audio(R"(["a.wav"])", 1.5));
  root("config/root.json", true, "config/bad_audio.json");
  EXPECT_EQ(instanceError(),
            "config/bad_audio.json: /fadeInVolume: expected a number from 0 to 1, got the "
            "number 1.5");
  RootConfig::Unload();
  // The item's key is a number, and the message has to lead through the catalogue and the array
  // index to that field.
  write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": [{"Idkey": 5}]},
                                  "PremiumStoreCatalog": {"items": []}})");
  // Leaving out the third argument points the root back at the valid audio section, so that the
  // store is the section that fails.
  root("config/root.json", true);
  EXPECT_EQ(instanceError(),
            "config/store.json: /SimpleStoreCatalog/items/0/Idkey: expected a string, got the "
            "number 5");
}

// Every bad value is reported as "<file>: <JSON pointer to the field>: <what is wrong>".
TEST_F(ConfigTest, BadSectionsNameTheFileThePathAndTheField) {
  struct Case {
    std::string file, text, message;
  };
  // A case replaces one file with a text that is wrong in one respect: a wrong type, a missing
  // field, a value out of range, an empty path or a path with no asset. The empty "soundFXList" in
  // the audio case is accepted, as the message is about "fadeInTime".
  const Case cases[] = {
      {"config/ads.json",
       R"({"LevelCompleteMoneyReward": "fast", "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 5})",
       R"(config/ads.json: /LevelCompleteMoneyReward: expected a whole number, got the string "fast")"},
      {"config/ads.json", R"({"LevelCompleteMoneyReward": 1, "StoreMoneyReward": 5})",
       "config/ads.json: /LeveleCompleteRewardMultiply: missing"},
      {"config/levels.json", R"({"Levels": ["levels/level01.json", 3]})",
       "config/levels.json: /Levels/1: expected a string, got the number 3"},
      {"config/levels.json", R"({"Levels": {}})",
       "config/levels.json: /Levels: expected an array, got an object"},
      {"config/game.json", R"({"playerDataKey": null})",
       "config/game.json: /playerDataKey: expected a string, got null"},
      {"config/audio.json",
       R"({"soundFXList": [], "mainThemeMusic": "m.wav", "fadeInTime": -1, "fadeInVolume": 1,
           "fadeOutTime": 1, "fadeOutVolume": 0.2, "winMusic": "w.wav", "failMusic": "f.wav"})",
       "config/audio.json: /fadeInTime: expected a number from 0 to 1000000000, got the number -1"},
      {"config/services.json",
       R"({"googleAdMobSettings": {"androidIdentifiersSet": {"banner": 1}, "iOSIdentifiersSet": {}}})",
       "config/services.json: /googleAdMobSettings/androidIdentifiersSet/banner: expected a "
       "string, got the number 1"},
      {"config/services.json", "[]", "config/services.json: expected an object, got an array of 0"},
      {"config/store.json",
       R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": []}, "PremiumStoreCatalog": {"items": [
          {"Idkey": "p", "isSold": false, "price": "3", "IconImage": "icons/s1.png", "template": "skins/s1.json"}]}})",
       R"(config/store.json: /PremiumStoreCatalog/items/0/price: expected a whole number, got the string "3")"},
      {"config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": []}})",
       "config/store.json: /PremiumStoreCatalog: missing"},
      {"config/root.json", rootText(true, "levelStorage", "5"),
       "config/root.json: /levelStorage: expected an asset path (a string) or null, got the "
       "number 5"},
      {"config/root.json", rootText(true, "adsSettings", "\"\""),
       R"(config/root.json: /adsSettings: expected a value that is not empty, got the string "")"},
      {"config/root.json", rootText(true, "audioSettings", "\"config/none.json\""),
       R"(config/root.json: /audioSettings: no AudioSettings asset "config/none.json")"},
      {"config/root.json", rootText(true, "isDefault", "\"yes\""),
       R"(config/root.json: /isDefault: expected true or false, got the string "yes")"},
      {"config/root.json", R"({"type": "RootConfig", "isDefault": true})",
       "config/root.json: /gameSettings: missing"},
  };
  for (const Case& c : cases) {
    // The order of these steps matters. Unloading makes the files be read again, the valid
    // sections and root are restored next, and the broken text goes in last; written earlier, it
    // would be overwritten by the valid version, above all in the cases that replace the root
    // itself.
    RootConfig::Unload();
    writeSections();
    root("config/root.json", true);
    write(c.file, c.text);
    EXPECT_EQ(instanceError(), c.message) << c.text;
  }
  RootConfig::Unload();
  // Shows that a failed load leaves nothing behind that would spoil a later one.
  writeSections();
  root("config/root.json", true);
  EXPECT_EQ(instanceError(), "");  // every file mended: it loads again
}

// A section is an engine asset: loaded once per path through the runtime's Resources,
// shared by every root that names it, and read again from its file once unloaded.
TEST_F(ConfigTest, ASectionIsCachedByResourcesAndReloadedAfterUnload) {
  root("config/a_root.json", true);
  root("config/b_root.json", false);
  engine::Resources& resources = world.runtime->resources();
  // Loaded directly before a root asks for it, so the equal pointers below prove that the roots
  // take the section from the same cache.
  std::shared_ptr<const AdsSettings> ads = resources.load<AdsSettings>("config/ads.json");
  EXPECT_EQ(ads->assetPath, "config/ads.json");
  EXPECT_EQ(RootConfig::Instance().adsSettings.get(), ads.get());
  EXPECT_EQ(RootConfig::load("config/b_root.json")->adsSettings.get(), ads.get());
  write(
      "config/ads.json",
      R"({"LevelCompleteMoneyReward": 10, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 70})");
  // Compares pointers: the cache returns the same object although the file has changed.
  EXPECT_EQ(resources.load<AdsSettings>("config/ads.json"), ads);  // not read again
  EXPECT_EQ(RootConfig::Instance().adsSettings->StoreMoneyReward, 50);
  RootConfig::Unload();
  // Unloading the root also drops the sections it named, not just the root.
  EXPECT_FALSE(resources.isLoaded<AdsSettings>("config/ads.json"));
  EXPECT_FALSE(resources.isLoaded<RootConfig>("config/a_root.json"));
  EXPECT_EQ(RootConfig::Instance().adsSettings->StoreMoneyReward, 70);
  // A dependable check, because `ads` still keeps the old object alive and the new one cannot have
  // been given the same address.
  EXPECT_NE(RootConfig::Instance().adsSettings.get(), ads.get());
  EXPECT_EQ(ads->StoreMoneyReward, 50);  // a holder keeps what it had
}

// The configuration comes from the assets folder of the runtime, which by default is the one
// assets root ($PANROLL_ASSETS here); each runtime has its own root in use.
TEST_F(ConfigTest, TheConfigurationComesFromTheRuntimesAssetsRoot) {
  root("config/root.json", true);
  enginetest::TempAssets other;
  // Two levels here against one in the fixture's folder; the size of this list tells which folder
  // a configuration came from.
  other.write("config/levels.json", R"({"Levels": ["l1.json", "l2.json"]})");
  for (const char* file : {"config/game.json", "config/resources.json", "config/store.json",
                           "config/ads.json", "config/audio.json", "config/services.json", "a.json",
                           "b.json", "icons/s1.png", "skins/s1.json"}) {
    // The other files are copied unchanged. The level list is left out of the loop, since copying
    // it would undo the difference written above.
    std::ifstream in(world.assets.root() / file);
    other.write(file, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  other.write("config/root.json", rootText(true));
  // Loads the first runtime's root before the second exists, so the last check can show that it
  // was left alone.
  EXPECT_EQ(RootConfig::Instance().levelStorage->Levels.size(), 1u);
  const char* previous = std::getenv("PANROLL_ASSETS");
  // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
  const std::string saved = previous ? previous : "";
  setenv("PANROLL_ASSETS", other.root().c_str(), 1);
  {
    engine::Runtime second{engine::RuntimeOptions{}};
    // Makes the second runtime the current one until the block ends. Declared after the runtime,
    // it is destroyed before it, so the current runtime is not a destroyed one.
    engine::RuntimeScope current(second);
    ConfigManager::setPath("config");  // each runtime has its own search folder
    EXPECT_EQ(RootConfig::Instance().levelStorage->Levels.size(), 2u);
  }
  // Puts the variable back as it was, since the whole test process shares it. A variable that was
  // not set is removed, because an empty value is not the same as none.
  if (previous)
    setenv("PANROLL_ASSETS", saved.c_str(), 1);
  else
    unsetenv("PANROLL_ASSETS");
  // Back in the first runtime, whose own root is still in use with one level.
  EXPECT_EQ(RootConfig::Instance().levelStorage->Levels.size(), 1u);
}

// Store catalogues the store could not run on are refused when they load, naming the field.
TEST_F(ConfigTest, StoreCataloguesTheStoreCannotRunOnAreRefused) {
  // Left without its closing brace, so that a case can add a price and close the object itself.
  const std::string item =
      R"({"Idkey": "k", "isSold": false, "IconImage": "icons/s1.png", "template": "skins/s1.json")";
  struct Case {
    std::string simpleItems, premiumItems, message;
  };
  // The messages leave out the file name, which is the same for each case and is added in the
  // loop. They cover a price below 1, two items owned from the start, and paths to a template and
  // an icon that do not exist.
  const Case cases[] = {
      {"", item + R"(, "price": 0})",
       "/PremiumStoreCatalog/items/0/price: expected a whole number from 1 to 1000000000, got "
       "the number 0"},
      {"", item + R"(, "price": -2})",
       "/PremiumStoreCatalog/items/0/price: expected a whole number from 1 to 1000000000, got "
       "the number -2"},
      {R"({"Idkey": "a", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"},
         {"Idkey": "b", "isSold": true, "IconImage": "icons/s1.png", "template": "skins/s1.json"})",
       "",
       "/SimpleStoreCatalog/items/1/isSold: items[0] is owned from the start too; a catalogue "
       "may give a new player one item"},
      {R"({"Idkey": "a", "isSold": false, "IconImage": "icons/s1.png", "template": "skins/none.json"})",
       "",
       R"(/SimpleStoreCatalog/items/0/template: no asset "skins/none.json" under the assets folder)"},
      {"",
       R"({"Idkey": "a", "isSold": false, "price": 2, "IconImage": "icons/none.png", "template": "skins/s1.json"})",
       R"(/PremiumStoreCatalog/items/0/IconImage: no asset "icons/none.png" under the assets folder)"},
  };
  root("config/root.json", true);
  for (const Case& c : cases) {
    RootConfig::Unload();
    // Each list is put between the brackets of its catalogue; an empty string gives an empty
    // array, which is valid.
    write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": [)" +
                                   c.simpleItems + R"(]}, "PremiumStoreCatalog": {"items": [)" +
                                   c.premiumItems + "]}}");
    EXPECT_EQ(instanceError(), "config/store.json: " + c.message);
  }
  RootConfig::Unload();
  // The lowest price allowed, 1, beside a simple catalogue with no items: both must load.
  write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 1, "items": []},
    "PremiumStoreCatalog": {"items": [)" +
                                 item + R"(, "price": 1}]}})");
  EXPECT_EQ(instanceError(), "");
}

// Roots are found among all the assets: a broken level is not one and must not stop the
// configuration; a broken root is still an error that names it.
TEST_F(ConfigTest, ABrokenLevelBesideTheRootsIsLeftForItsOwnLoad) {
  root("config/root.json", true);
  // The text stops in the middle of an array, so it cannot be parsed at all.
  write("levels/broken.json", R"({"name": "Broken", "children": [)");
  EXPECT_EQ(RootConfig::Instance().assetPath, "config/root.json");
  RootConfig::Unload();
  // This text cannot be parsed either, yet it must be reported although a valid default root
  // stands beside it.
  write("config/zz_root.json", R"({"type": "RootConfig", "isDefault": tru)");
  std::string error = instanceError();
  // rfind with position 0 tests for a beginning: the result is 0 only if the message starts with
  // this text. What follows comes from the JSON parser and is left open.
  EXPECT_EQ(error.rfind("config/zz_root.json: not valid JSON: parse error at line 1", 0), 0u)
      << error;
}

TEST_F(ConfigTest, SoundEffectsAreClampedOrPickedAtRandom) {
  root("config/root.json", true);
  const AudioSettings& audio = *RootConfig::Instance().audioSettings;
  // An index past the end gives the last clip: 5 becomes 2 in a list of three.
  EXPECT_EQ(*audio.SoundFXList(5), "sounds/c.wav");
  // The index is 0, the first clip. A negative one has another meaning, shown below.
  EXPECT_EQ(*audio.SoundFXList(-7 + 7), "sounds/a.wav");
  std::set<std::string> seen;
  // A fixed seed makes the hundred draws the same in each run, so the test cannot fail by chance.
  engine::Random::InitState(1);  // the fixture runtime's random source
  // An index of -1 asks for a random clip. The set drops repeats, so three entries mean that each
  // clip came up.
  for (int i = 0; i < 100; ++i) seen.insert(*audio.SoundFXList(-1));
  EXPECT_EQ(seen.size(), 3u);
  // An empty list has no clip to clamp to or draw, so the answer is null.
  EXPECT_EQ(AudioSettings::GetAudioClip({}, -1, 0), nullptr);
}

TEST(DbgTest, LinesCarryTheColourTagAndSeverity) {
  std::vector<engine::LogMessage> lines;
  // The subscriber stores each message in `lines` through a reference, so it has to be removed
  // before that vector goes out of scope.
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
  // Stops here if a message is missing, before the indexes below go past the end.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].text, "<color=#FFEB04>Победа</color>");
  EXPECT_EQ(lines[0].severity, engine::Severity::Info);
  EXPECT_EQ(lines[1].text, "<color=#FF0000>boom</color>");
  EXPECT_EQ(lines[1].severity, engine::Severity::Error);
  EXPECT_EQ(lines[2].text, "<color=#FFEB04>careful</color>");
  // A warning has the same yellow as LogYellow, so the severity is what tells the two apart.
  EXPECT_EQ(lines[2].severity, engine::Severity::Warning);
  EXPECT_EQ(lines[3].text, "<color=#00FF00>g</color>");
  EXPECT_EQ(lines[4].text, "<color=#00FFFF>c</color>");
  EXPECT_EQ(lines[5].text, "<color=#FF00FF>m</color>");
  // Channels are scaled to 255 and rounded: 0.5 gives 127.5, so 128 or 80 in hex; 0.25 gives
  // 63.75, so 64 or 40; 1 gives FF. Cutting off the fraction would give 7F3FFF.
  EXPECT_EQ(lines[6].text, "<color=#8040FF>x</color>");
}

TEST(TerminalPrinterTest, RendersTagsForTerminalsAndStripsThemElsewhere) {
  EXPECT_EQ(engine::renderColorTags("<color=#FF0000>a</color>b", false), "ab");
  // The second tag has two hex digits where six are needed, so it stays in the text as written,
  // while the valid pair before it is removed.
  EXPECT_EQ(engine::renderColorTags("x<color=#FF0000>Победа</color><color=#12>y", false),
            "xПобеда<color=#12>y");
  // The colour ends at the closing tag: the reset code stands before the b, which keeps the
  // terminal's normal colour.
  EXPECT_EQ(engine::renderColorTags("<color=#FF0000>a</color>b", true),
            "\x1b[38;2;255;0;0ma\x1b[0mb");
}

}  // namespace
}  // namespace game
