/*
 * Checks that an entity's progress survives as a JSON record in the preference store. An entity
 * gets a data key and a save or load trigger; executing the storage group writes its components
 * under that key or converts the record back, and a load leaves a success or failure flag. The
 * cleanup then clears the triggers, so it has to run after storage. Unusable records are copied
 * aside and logged, and a failed write becomes a fault. The tests read results from the flags, the
 * store and the captured log.
 */
#include <gtest/gtest.h>

#include "../../engine/support.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "game/core/faults.h"
#include "game/data/data_storage_systems.h"
#include "game/data/savable.h"

namespace game {
namespace {

// Serves both ways: as the exact text a save must give, and as the input of a load. Its members
// stand in component index order, without spaces.
constexpr const char* kPlayerRecord =
    "{\"Core.Components.PlayerGameLevelComponent\":3,\"Core.Components.PlayerMoneyComponent\":120,"
    "\"Core.Components.PlayerTotalScoreComponent\":457}";

// world is declared first so that the store exists before, and outlives, everything else here.
// contexts in turn comes before the storage and cleanup systems built from it.
struct DataStorageTest : ::testing::Test {
  enginetest::TestWorld world;  // the preference store belongs to a runtime

  DataStorageTest() {
    logId = engine::Log::instance().subscribe(
        [this](const engine::LogMessage& m) { log.push_back(m); });
  }
  // The log is a single shared object and its callback holds this fixture, so it must be detached
  // before the fixture goes away.
  ~DataStorageTest() override { engine::Log::instance().unsubscribe(logId); }

  // One frame of the saved-data group followed by the Game cleanup.
  void frame() {
    // With cleanup first, a load or save trigger would be cleared before storage ran in this
    // frame.
    storage.execute();
    cleanup.cleanup();
  }
  GameEntity* entityWithKey(const std::string& key) {
    GameEntity* e = contexts.game.createEntity();
    e->AddDataKey(key);
    return e;
  }
  GameEntity* loaded(const std::string& key, const std::string& record) {
    // The record is stored before the trigger is set and executed. No cleanup follows, so the
    // tests see the result flags just as the storage group leaves them.
    engine::Prefs::SetString(key, record);
    GameEntity* e = entityWithKey(key);
    e->systemTriggerLoadData(true);
    storage.execute();
    return e;
  }

  Contexts contexts;
  DataStorageGroupSystems storage{contexts};
  GameCleanupSystems cleanup{contexts};
  std::vector<engine::LogMessage> log;
  engine::Log::SubscriptionId logId;
};

TEST_F(DataStorageTest, PlayerRecordIsCompactJsonInIndexOrder) {
  GameEntity* player = entityWithKey("playerData");
  // Components are added in the reverse of the expected order, so the record's order cannot come
  // from the order of adding. GameStarted is not a saved component and leaves nothing in the
  // record.
  player->AddPlayerTotalScore(457).AddPlayerMoney(120).AddPlayerGameLevel(3).isGameStarted(true);
  player->systemTriggerSaveData(true);
  frame();
  EXPECT_EQ(engine::Prefs::GetString("playerData"), kPlayerRecord);
  EXPECT_EQ(log.back().text, "<color=#FFFFFF>Данные: playerData сохранены</color>");
}

TEST_F(DataStorageTest, AnEntityWithoutSavedComponentsIsTheEmptyObject) {
  entityWithKey("store")->systemTriggerSaveData(true);
  frame();
  EXPECT_EQ(engine::Prefs::GetString("store"), "{}");
}

TEST_F(DataStorageTest, ASaveRequestClearedAtTheEndOfTheFrameIsWrittenInTheNext) {
  GameEntity* player = entityWithKey("playerData");
  player->AddPlayerMoney(7);
  player->systemTriggerSaveData(true);  // set late in frame N, after the storage group ran
  // Cleanup runs without storage, as happens when the request comes after storage had its turn.
  // The flag is gone, but the save system has already noted the entity and writes it on its next
  // run, with the values of that moment.
  cleanup.cleanup();
  EXPECT_FALSE(player->systemTriggerSaveData());
  EXPECT_EQ(engine::Prefs::GetString("playerData"), "");
  frame();  // frame N+1
  EXPECT_EQ(engine::Prefs::GetString("playerData"), "{\"Core.Components.PlayerMoneyComponent\":7}");
}

TEST_F(DataStorageTest, MissingRecordFailsTheLoad) {
  GameEntity* e = entityWithKey("playerData");
  e->systemTriggerLoadData(true);
  storage.execute();
  // A key with no record ends as a failed load, not as an empty success, unlike the stored "{}"
  // tested below.
  EXPECT_TRUE(e->systemTriggerLoadingDataFailed());
  EXPECT_FALSE(e->systemTriggerLoadingDatasuccessful());
  EXPECT_EQ(log.back().text, "<color=#FFFFFF>LoadDataSystem файл с данными не найден</color>");
}

TEST_F(DataStorageTest, LoadConvertsValuesAndIgnoresUnknownMembers) {
  GameEntity* e = loaded("p",
                         "{\"Core.Components.PlayerMoneyComponent\":12.5,"
                         "\"Core.Components.PlayerGameLevelComponent\":\" 42 \","
                         "\"Core.Components.StoreItemSoldComponent\":\"TRUE\","
                         "\"Some.Other.Thing\":5}");
  EXPECT_TRUE(e->systemTriggerLoadingDatasuccessful());
  // A half is rounded to the even neighbour, so 12.5 becomes 12. Text is trimmed before " 42 " is
  // read, and "TRUE" matches in any letter case. The unknown member is skipped without failing the
  // load.
  EXPECT_EQ(e->playerMoney().value, 12);
  EXPECT_EQ(e->playerGameLevel().value, 42);
  EXPECT_TRUE(e->storeItemSold().value);
  EXPECT_FALSE(e->hasPlayerTotalScore()) << "missing members are not filled in";
  EXPECT_EQ(log.back().text, "<color=#FFFFFF>LoadDataSystem Данные: p загружены </color>");
}

TEST_F(DataStorageTest, LoadThenSaveWritesTheSameText) {
  GameEntity* e = loaded("playerData", kPlayerRecord);
  // recordOf builds the text straight from the entity, with no trigger and no store involved.
  EXPECT_EQ(SaveDataSystem::recordOf(*e), kPlayerRecord);
  GameEntity* empty = loaded("empty", "{}");
  EXPECT_TRUE(empty->systemTriggerLoadingDatasuccessful());
}

// A stored record that cannot be applied must not stall start-up nor lose the record.
TEST_F(DataStorageTest, BadRecordsAreKeptAsideUndoneAndReportedAsFailedLoads) {
  // Each entry fails differently: a root that is no object, text that does not parse, a word or a
  // list where an int belongs, and a number beyond int. The last names a real component that is
  // not a saved one; unlike an unknown name, that fails the load.
  const char* bad[] = {
      "[1,2,3]",
      "not json at all",
      "{\"Core.Components.PlayerMoneyComponent\":5,\"Core.Components.PlayerGameLevelComponent\":"
      "\"abc\"}",
      "{\"Core.Components.PlayerMoneyComponent\":5,\"Core.Components.PlayerTotalScoreComponent\":["
      "1]}",
      "{\"Core.Components.PlayerMoneyComponent\":99999999999}",
      "{\"Core.Components.DataKeyComponent\":\"x\"}",
  };
  int copies = 0;
  for (const char* record : bad) {
    // Emptied each round, so the last message belongs to this record.
    log.clear();
    GameEntity* e = loaded("playerData", record);
    EXPECT_TRUE(e->systemTriggerLoadingDataFailed()) << record;
    EXPECT_FALSE(e->systemTriggerLoadingDatasuccessful()) << record;
    EXPECT_FALSE(e->hasPlayerMoney()) << "partial loads are undone: " << record;
    // Every copy is kept: the first under ".corrupt", the later ones numbered.
    ++copies;
    // Numbering starts with the second copy: "playerData.corrupt", then "playerData.corrupt.2",
    // "playerData.corrupt.3" and so on. An earlier copy is not overwritten.
    std::string copy =
        copies == 1 ? "playerData.corrupt" : "playerData.corrupt." + std::to_string(copies);
    EXPECT_EQ(engine::Prefs::GetString(copy), record);
    EXPECT_NE(log.back().text.find("'" + copy + "'"), std::string::npos) << log.back().text;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().severity, engine::Severity::Error);
    EXPECT_NE(log.back().text.find("playerData"), std::string::npos) << log.back().text;
    // The next round makes a new entity with the same key, so this one must not stay behind.
    e->destroy();
  }
}

// Records no play can make: negative progress, and nesting deep enough to overflow the
// stack of anything that copies or prints the document.
// Nesting too deep to hold makes a corrupt record. A negative level, which would index the
// level list, is mended to 0 and the rest of the record kept; money and score take any int.
TEST_F(DataStorageTest, DeepNestingIsCorruptAndANegativeLevelIsMended) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The same 100000 levels are tried as a member's value and as the whole document, since either
  // could exhaust the stack.
  const std::string corrupt[] = {"{\"Core.Components.PlayerMoneyComponent\":" + deep + "}", deep};
  for (const std::string& record : corrupt) {
    GameEntity* e = loaded("playerData", record);
    EXPECT_TRUE(e->systemTriggerLoadingDataFailed()) << record.substr(0, 60);
    EXPECT_FALSE(e->hasPlayerGameLevel() || e->hasPlayerMoney() || e->hasPlayerTotalScore());
    e->destroy();
  }
  EXPECT_EQ(engine::Prefs::GetString("playerData.corrupt"), corrupt[0]);
  EXPECT_EQ(engine::Prefs::GetString("playerData.corrupt.2"), deep);
  // A 0 for a component the record does not name is only a filler: the checks below compare a
  // value only when its component is present. A level of -2 is expected as 0, while -5 money and a
  // score of "-7" are kept.
  struct Kept {
    std::string record;
    int level, money, score;
  } kept[] = {
      {"{\"Core.Components.PlayerGameLevelComponent\":-2,"
       "\"Core.Components.PlayerMoneyComponent\":4}",
       0, 4, 0},
      {"{\"Core.Components.PlayerMoneyComponent\":-5}", 0, -5, 0},
      {"{\"Core.Components.PlayerTotalScoreComponent\":\"-7\"}", 0, 0, -7},
  };
  for (const Kept& k : kept) {
    GameEntity* e = loaded("player", k.record);
    EXPECT_TRUE(e->systemTriggerLoadingDatasuccessful()) << k.record;
    if (e->hasPlayerGameLevel()) {
      EXPECT_EQ(e->playerGameLevel().value, k.level) << k.record;
    }
    if (e->hasPlayerMoney()) {
      EXPECT_EQ(e->playerMoney().value, k.money) << k.record;
    }
    if (e->hasPlayerTotalScore()) {
      EXPECT_EQ(e->playerTotalScore().value, k.score) << k.record;
    }
    e->destroy();
  }
  // Mending a level does not make the record corrupt, so no copy is set aside.
  EXPECT_FALSE(engine::Prefs::HasKey("player.corrupt"));
  GameEntity* top = loaded("top", "{\"Core.Components.PlayerGameLevelComponent\":2147483647}");
  EXPECT_TRUE(top->systemTriggerLoadingDatasuccessful()) << "the top of the range is progress";
}

TEST_F(DataStorageTest, AHugeBadValueIsCutShortInTheLog) {
  // 10 MiB of text, which would otherwise be quoted whole in the error message.
  const std::string value(10 * 1024 * 1024, 'x');
  GameEntity* e =
      loaded("playerData", "{\"Core.Components.PlayerMoneyComponent\":\"" + value + "\"}");
  EXPECT_TRUE(e->systemTriggerLoadingDataFailed());
  ASSERT_FALSE(log.empty());
  EXPECT_LT(log.back().text.size(), 600u) << log.back().text.substr(0, 600);
  // The message gives the full length in place of the full text. The two extra bytes are the
  // quotes around the string: 10485760 + 2 = 10485762.
  EXPECT_NE(log.back().text.find(std::to_string(value.size() + 2) + " bytes"), std::string::npos)
      << log.back().text;
  log.clear();
  loaded("other", "{\"a\":" + value + "}");  // a parse error quotes the token it read
  ASSERT_FALSE(log.empty());
  EXPECT_LT(log.back().text.size(), 600u);
}

// A store that refuses writes: the save is reported as a fault the run ends on, not lost
// in the log.
struct ReadOnlyStore : engine::PreferenceStore {
  std::string getString(std::string_view) override { return {}; }
  void setString(std::string_view, std::string_view) override {
    throw std::runtime_error("attempt to write a readonly database");
  }
  bool hasKey(std::string_view) override { return false; }
  void deleteKey(std::string_view) override {}
  void deleteAll() override {}
  std::vector<std::string> keys() override { return {}; }
};

TEST_F(DataStorageTest, AFailedSaveIsAFault) {
  // Faults are kept outside the fixture, so they are cleared before and after: an earlier fault
  // would upset the count, and this one would leak into later tests.
  Faults::clear();
  engine::Prefs::install(std::make_unique<ReadOnlyStore>());
  GameEntity* player = entityWithKey("playerData");
  player->AddPlayerMoney(3).systemTriggerSaveData(true);
  // The store's exception must not leave this call; it is caught on the way and recorded as a Save
  // fault with its message.
  frame();
  EXPECT_EQ(Faults::count(FaultKind::Save), 1);
  ASSERT_TRUE(Faults::latest());
  EXPECT_NE(Faults::latest()->message.find("readonly"), std::string::npos);
  EXPECT_EQ(Faults::noticeText().rfind("Progress cannot be saved\n", 0), 0u)
      << Faults::noticeText();
  EXPECT_EQ(log.back().severity, engine::Severity::Error);
  Faults::clear();
}

TEST(SaturatingAdd, HoldsAtTheEndsOfTheRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(saturatingAdd(2, 3), 5);
  // The result stops at the limit, where a plain int sum would overflow, which is undefined.
  // Opposite signs cannot overflow, so the largest plus the smallest gives the exact -1.
  EXPECT_EQ(saturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(saturatingAdd(kMax - 1, kMax), kMax);
  EXPECT_EQ(saturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(saturatingAdd(kMax, kMin), -1);
}

TEST_F(DataStorageTest, OneBadRecordDoesNotStopTheOthersInTheSameRun) {
  engine::Prefs::SetString("a", "[]");
  engine::Prefs::SetString("b", "{\"Core.Components.PlayerMoneyComponent\":1}");
  GameEntity* a = entityWithKey("a");
  GameEntity* b = entityWithKey("b");
  a->systemTriggerLoadData(true);
  b->systemTriggerLoadData(true);
  // Both loads are handled in one run; the failure of "a" must stay with its own entity and not
  // end the loop.
  storage.execute();
  EXPECT_TRUE(a->systemTriggerLoadingDataFailed());
  EXPECT_TRUE(b->systemTriggerLoadingDatasuccessful());
}

TEST(SavedValueConversion, IntsAndBoolsAsWritten) {
  using nlohmann::json;
  // Halves go to the even int: 2.5 and -2.5 give 2 and -2, but 3.5 gives 4. Booleans count as 1
  // and 0, and null as 0. Text may have outer spaces, a sign and leading zeros.
  struct IntCase {
    json value;
    int expected;
  } ints[] = {{json(7), 7},
              {json(-3), -3},
              {json(2.5), 2},
              {json(3.5), 4},
              {json(-2.5), -2},
              {json(true), 1},
              {json(false), 0},
              {json(nullptr), 0},
              {json(" -17 "), -17},
              {json("+8"), 8},
              {json(2147483647), 2147483647},
              {json("-0000000000000042"), -42}};
  for (auto& c : ints) EXPECT_EQ(savedInt(c.value), c.expected) << c.value.dump();
  // Text must be a whole number, so "1.5" is refused although the number 2.5 is accepted.
  // 2147483648 is one above the largest int and is refused both as number and as text, not wrapped
  // or clamped.
  for (auto& v :
       {json(2147483648LL), json("12a"), json(""), json("1.5"), json::array(), json::object(),
        json(1e12), json("99999999999999999999"), json("2147483648"), json("-")}) {
    EXPECT_THROW(savedInt(v), std::invalid_argument) << v.dump();
  }
  // Numbers are true unless zero, and 0.5 is not rounded to 0 first. Text must spell true or
  // false, so "1" is refused although the number 1 would count as true.
  struct BoolCase {
    json value;
    bool expected;
  } bools[] = {{json(true), true},     {json(0), false},       {json(0.5), true},
               {json(nullptr), false}, {json(" tRuE "), true}, {json("FALSE"), false}};
  for (auto& c : bools) EXPECT_EQ(savedBool(c.value), c.expected) << c.value.dump();
  for (auto& v : {json("yes"), json("1"), json::array(), json::object()}) {
    EXPECT_THROW(savedBool(v), std::invalid_argument) << v.dump();
  }
}

}  // namespace
}  // namespace game
