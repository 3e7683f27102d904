// Saved data that must never tear or be lost, and commands and assets that must fail
// soundly: each case here once lost progress or money, crashed, or reported success.
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "e2e/e2e_fixture.h"
#include "game/ads/advertisement_state.h"
#include "game/config/config.h"
#include "game/console/console.h"
#include "game/core/faults.h"

namespace {

using e2e::Game;

constexpr const char* kLevel = "Core.Components.PlayerGameLevelComponent";
constexpr const char* kMoney = "Core.Components.PlayerMoneyComponent";
constexpr const char* kScore = "Core.Components.PlayerTotalScoreComponent";

std::string playerRecord(int level, int money, int score) {
  return fmt::format("{{\"{}\":{},\"{}\":{},\"{}\":{}}}", kLevel, level, kMoney, money, kScore,
                     score);
}

// A store in memory that keeps every batch of writes it was given.
struct BatchStore : engine::PreferenceStore {
  engine::MemoryPreferenceStore memory;
  std::vector<std::vector<std::string>> batches;
  void writeAll(const std::vector<engine::PreferenceWrite>& writes) override {
    std::vector<std::string>& keys = batches.emplace_back();
    for (const auto& w : writes) keys.push_back(w.key);
    memory.writeAll(writes);
  }
  std::string getString(std::string_view key) override { return memory.getString(key); }
  void setString(std::string_view key, std::string_view value) override {
    batches.push_back({std::string(key)});
    memory.setString(key, value);
  }
  bool hasKey(std::string_view key) override { return memory.hasKey(key); }
  void deleteKey(std::string_view key) override { memory.deleteKey(key); }
  void deleteAll() override { memory.deleteAll(); }
  std::vector<std::string> keys() override { return memory.keys(); }
  bool oneBatchHolds(std::initializer_list<std::string> keys) const {
    for (const auto& batch : batches) {
      bool all = true;
      for (const std::string& key : keys)
        all &= std::find(batch.begin(), batch.end(), key) != batch.end();
      if (all) return true;
    }
    return false;
  }
};

game::SessionOptions withStore(std::shared_ptr<engine::PreferenceStore> store) {
  game::SessionOptions o;
  o.prefs = std::move(store);
  return o;
}

std::vector<game::GameEntity*> items(Game& g, int catalog) {
  std::vector<game::GameEntity*> out;
  for (game::GameEntity* item :
       g.contexts().game.getGroup(game::GameMatcher::AllOf({catalog})).getEntities())
    out.push_back(item);
  return out;
}

game::GameEntity* selected(Game& g, int catalog) {
  for (game::GameEntity* item : items(g, catalog))
    if (item->storeItemSelected().value) return item;
  return nullptr;
}

// A purchase is the money, the new item and the old selection: one transaction, so that a
// kill leaves all three or none.
TEST(Reliability, APurchaseIsSavedInOneTransaction) {
  auto store = std::make_shared<BatchStore>();
  store->setString("playerData", playerRecord(2, 100, 40));
  Game g(withStore(store));
  g.frames(3);
  game::GameEntity* before = selected(g, game::GameComponentsLookup::StoreSimpleItem);
  ASSERT_NE(before, nullptr);
  store->batches.clear();
  game::Console::ExecuteLine("store.unlock");
  g.frames(3);
  game::GameEntity* after = selected(g, game::GameComponentsLookup::StoreSimpleItem);
  ASSERT_NE(after, nullptr);
  ASSERT_NE(after, before);
  EXPECT_TRUE(store->oneBatchHolds({"playerData", before->dataKey().value, after->dataKey().value}))
      << store->batches.size() << " batches";
  EXPECT_EQ(g.player().playerMoney().value, 70);
}

// A purchase and the last premium part in one frame: both new items are selected.
TEST(Reliability, TwoUnlocksInOneFrameAreBothSelected) {
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  store->setString("playerData", playerRecord(2, 100, 40));
  Game g(withStore(store));
  g.frames(3);
  for (game::GameEntity* item : items(g, game::GameComponentsLookup::StorePremiumItem))
    item->ReplaceStorePremiumItemOpenParts(item->storePremiumItemTotalParts().value - 1);
  game::Console::ExecuteLine("store.unlock");
  g.contexts().game.storePremiumCatalogEntity()->requestStoreTryPurchaseRandomStoreItem(true);
  g.frames(3);
  game::GameEntity* simple = selected(g, game::GameComponentsLookup::StoreSimpleItem);
  game::GameEntity* premium = selected(g, game::GameComponentsLookup::StorePremiumItem);
  ASSERT_NE(simple, nullptr);
  ASSERT_NE(premium, nullptr);
  EXPECT_NE(simple->storeSimpleItem().value->isSold, true) << "the bought skin, not the first";
  EXPECT_TRUE(premium->storeItemSold().value);
}

// Killed on the victory screen: the level was saved, so its money is paid at the next start,
// once.
TEST(Reliability, TheUnpaidRewardOfAWonLevelIsPaidOnceAtTheNextStart) {
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  int score = 0;
  {
    game::SessionOptions o = withStore(store);
    o.autopilot = true;
    Game g(o);
    g.until([&] { return g.showing<game::UiVictoryScreen>(); }, 60 * 60 * 5, "a victory");
    g.frames(2);  // the victory's saves; CONTINUE waits for the autopilot's delay
    ASSERT_TRUE(g.showing<game::UiVictoryScreen>());
    score = g.player().playerTotalScore().value;
    ASSERT_GT(score, 0);
    EXPECT_EQ(g.player().playerMoney().value, 0);
    EXPECT_EQ(store->getString("playerData.unpaidReward"), std::to_string(score));
  }  // the game dies here
  for (int start = 0; start < 2; ++start) {
    Game g(withStore(store));
    g.frames(3);
    EXPECT_EQ(g.player().playerMoney().value, score) << "start " << start;
    EXPECT_EQ(store->getString("playerData"), playerRecord(1, score, score)) << "start " << start;
    EXPECT_FALSE(store->hasKey("playerData.unpaidReward"));
  }
}

// Any saved money or score in range is taken as it is; only a negative level, which would
// index the level list, is mended, and the rest of the record is kept.
TEST(Reliability, ANegativeMoneyOrScoreKeepsThePlayerRecord) {
  struct Case {
    std::string record;
    int level, money, score;
    bool mended;
  } cases[] = {
      {playerRecord(4, -5, -7), 4, -5, -7, false},
      {playerRecord(-4, 5, 7), 0, 5, 7, true},
      {playerRecord(INT_MIN, INT_MIN, 3), 0, INT_MIN, 3, true},
  };
  for (const Case& c : cases) {
    auto store = std::make_shared<engine::MemoryPreferenceStore>();
    store->setString("playerData", c.record);
    Game g(withStore(store));
    g.frames(3);
    EXPECT_EQ(g.player().playerGameLevel().value, c.level) << c.record;
    EXPECT_EQ(g.player().playerMoney().value, c.money) << c.record;
    EXPECT_EQ(g.player().playerTotalScore().value, c.score) << c.record;
    EXPECT_FALSE(store->hasKey("playerData.corrupt")) << c.record;
    bool warned = false;
    for (const auto& m : g.log)
      warned |=
          m.severity == engine::Severity::Warning && m.text.find("mended") != std::string::npos;
    EXPECT_EQ(warned, c.mended) << c.record;
    if (c.mended) {
      EXPECT_EQ(store->getString("playerData"), playerRecord(c.level, c.money, c.score));
    }
  }
}

// Saved store values that the catalogue file could not give are mended as the game starts.
TEST(Reliability, SavedStoreValuesAreRangeChecked) {
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  store->setString("playerData", playerRecord(1, 0, 0));
  store->setString("SimpleStore", "{\"Core.Components.StoreCatalogPrice\":-1000}");
  store->setString("SimpleStoreItem_1",
                   "{\"Core.Components.StoreItemSelectedComponent\":true,"
                   "\"Core.Components.StoreItemSoldComponent\":false}");
  for (int i = 0; i < 2; ++i)
    store->setString("PremiumStoreItem_" + std::to_string(i),
                     fmt::format("{{\"Core.Components.StoreItemSelectedComponent\":false,"
                                 "\"Core.Components.StoreItemSoldComponent\":false,"
                                 "\"Core.Components.StorePremiumItemOpenPartsComponent\":{}}}",
                                 i == 0 ? -3 : INT_MAX));
  Game g(withStore(store));
  g.frames(3);
  const int configured =
      game::RootConfig::Instance().storeCatalogStorage->SimpleStoreCatalog.catalogPrice;
  EXPECT_EQ(g.contexts().game.storeSimpleCatalogEntity()->storeCatalogPrice().value, configured);
  for (game::GameEntity* item : items(g, game::GameComponentsLookup::StoreSimpleItem))
    if (item->storeItemSelected().value) {
      EXPECT_TRUE(item->storeItemSold().value) << item->dataKey().value;
    }
  for (game::GameEntity* item : items(g, game::GameComponentsLookup::StorePremiumItem)) {
    EXPECT_GE(item->storePremiumItemOpenParts().value, 0) << item->dataKey().value;
    EXPECT_LT(item->storePremiumItemOpenParts().value, item->storePremiumItemTotalParts().value)
        << item->dataKey().value;
  }
  // With no money a purchase buys nothing (a price of -1000 paid the player for it).
  game::Console::ExecuteLine("store.unlock");
  g.frames(3);
  EXPECT_EQ(g.player().playerMoney().value, 0);
  // And an ad's part on an item saved at INT_MAX parts does not overflow.
  g.contexts().game.storePremiumCatalogEntity()->requestStoreTryPurchaseRandomStoreItem(true);
  g.frames(3);
}

// prefs.clear leaves the game and its store as a first start would, whatever was in memory.
TEST(Reliability, ClearingTheSavedDataIsAFirstStart) {
  auto fresh = std::make_shared<engine::MemoryPreferenceStore>();
  {
    Game first(withStore(fresh));
    first.frames(3);
  }

  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  store->setString("playerData", playerRecord(3, 500, 90));
  store->setString("SimpleStoreItem_1",
                   "{\"Core.Components.StoreItemSelectedComponent\":true,"
                   "\"Core.Components.StoreItemSoldComponent\":true}");
  Game g(withStore(store));
  g.frames(3);
  game::Console::ExecuteLine("money.add 5");  // a save still waiting when the data goes
  game::Console::ExecuteLine("prefs.clear");
  g.frames(5);
  EXPECT_EQ(g.player().playerMoney().value, 0);
  EXPECT_EQ(g.player().playerGameLevel().value, 0);
  EXPECT_EQ(store->keys(), fresh->keys());
  for (const std::string& key : fresh->keys())
    EXPECT_EQ(store->getString(key), fresh->getString(key)) << key;
}

// A copy of the shipped assets that a test may break.
struct AssetCopy {
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("panroll-assets-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  AssetCopy() {
    std::filesystem::remove_all(root);
    std::filesystem::copy(PANROLL_ASSETS_DIR, root, std::filesystem::copy_options::recursive);
  }
  ~AssetCopy() { std::filesystem::remove_all(root); }
  void write(const std::string& path, const std::string& text) {
    std::ofstream(root / path, std::ios::trunc) << text;
  }
  game::SessionOptions options() const {
    game::SessionOptions o;
    o.assetsRoot = root;
    return o;
  }
};

// Every configuration file the game reads fails at start-up, as a broken root does.
TEST(Reliability, EveryBrokenConfigurationFileIsAStartUpFault) {
  const std::pair<const char*, const char*> broken[] = {
      {"config/app_metrica_settings.json", R"({"apiKey": 5})"},
      {"config/app_metrica_settings.json", R"({"apiKey": )"},
      {"config/ads_settings.json",
       R"({"LevelCompleteMoneyReward": 50, "LeveleCompleteRewardMultiply": 1000000000, "StoreMoneyReward": 100})"},
  };
  for (const auto& [file, text] : broken) {
    AssetCopy assets;
    assets.write(file, text);
    Game g(assets.options());
    g.frames(5);
    EXPECT_EQ(game::Faults::count(game::FaultKind::StartUp), 1) << file << ": " << text;
    ASSERT_TRUE(game::Faults::latest()) << file;
    EXPECT_NE(game::Faults::latest()->message.find(file), std::string::npos)
        << game::Faults::latest()->message;
  }
}

// A level with more colliders than the physics world holds is refused when it loads.
TEST(Reliability, ALevelTooLargeForThePhysicsIsRefusedAtLoad) {
  AssetCopy assets;
  std::string level = R"({"name": "Level01", "children": [)";
  for (int i = 0; i < 16000; ++i)
    level +=
        std::string(i ? "," : "") + R"({"name": "g", "components": [{"type": "BoxCollider"}]})";
  level += "]}";
  assets.write("levels/level01.json", level);
  Game g(assets.options());
  g.frames(5);
  EXPECT_EQ(game::Faults::count(game::FaultKind::Level), 1);
  ASSERT_TRUE(game::Faults::latest());
  const std::string& message = game::Faults::latest()->message;
  EXPECT_NE(message.find("Level01"), std::string::npos) << message;
  EXPECT_NE(message.find("16000 colliders"), std::string::npos) << message;
  EXPECT_NE(message.find("16382"), std::string::npos) << message;
  EXPECT_TRUE(g.showing<game::UiMainMenuScreen>());
}

// A console line that cannot run now says why, changes nothing, and is an error of the log.
TEST(Reliability, AnAdRewardThatCannotBeGivenNowIsRefused) {
  Game g;
  g.frames(3);
  ASSERT_TRUE(g.showing<game::UiMainMenuScreen>());
  game::ConsoleBackend& console = *game::Console::instance()->backend();
  game::AdvertisementEntity* rewarded = g.contexts().advertisement.rewardedAdEntity();
  ASSERT_NE(rewarded, nullptr);
  const auto adBefore = rewarded->advertisementState().value;
  for (const char* line : {"ads.reward complete", "ads.reward revival", "nosuch 1"}) {
    g.log.clear();
    const int failed = console.failedLines();
    try {
      console.ExecuteLine(line);
    } catch (const std::exception& error) {
      console.ReportFailure(error.what());
    }
    g.frames(3);
    EXPECT_EQ(console.failedLines(), failed + 1) << line;
    bool error = false;
    for (const auto& m : g.log) error |= m.severity == engine::Severity::Error;
    EXPECT_TRUE(error) << line;
    EXPECT_TRUE(g.showing<game::UiMainMenuScreen>()) << line;
    EXPECT_EQ(g.player().playerMoney().value, 0) << line;
  }
  // The rewarded ad was not used up: it still waits for a reward that can be given.
  EXPECT_EQ(rewarded->advertisementState().value, adBefore);
}

}  // namespace
