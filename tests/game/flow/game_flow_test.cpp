/*
 * Drives the game schedule from a saved player record through main menu, play, victory or defeat
 * and back, and checks what each step leaves behind. A test writes a record if it needs one,
 * starts the schedule, then raises a transition flag on the state entity or creates a button
 * press, and runs a frame so the systems act on it. Results are read from the player and level
 * entities, the opened screens, the analytics strings and the log. Saves and restart reloads take
 * effect one frame after the step that asks for them, so several tests run an extra frame.
 */
#include <gtest/gtest.h>

#include "../game_fixture.h"
#include "game/core/faults.h"
#include "game/input/developer_mode.h"
#include "game/level/shared_state.h"

namespace game {
namespace {

// One object stands behind all four listener interfaces, so the list keeps the order of screens
// across them.
struct Screens : IMainMenuListener, IGameListener, IVictoryListener, IDefeatListener {
  void OnMainMenu(StateEntity&) override { opened.push_back("main menu"); }
  void OnGame(StateEntity&) override { opened.push_back("game"); }
  void OnVictory(StateEntity&) override { opened.push_back("victory"); }
  void OnDefeat(StateEntity&) override { opened.push_back("defeat"); }
  void attach(StateEntity& app) {
    app.AddMainMenuListener(this);
    app.AddGameListener(this);
    app.AddVictoryListener(this);
    app.AddDefeatListener(this);
  }
  std::vector<std::string> opened;
};

struct GameFlowTest : ::testing::Test, gametest::GameFixture {
  Screens screens;
  // The state entity exists once start() has built the schedule, and the main menu opens in the
  // first frame(), so the listeners go on between the two.
  void startWithScreens() {
    start();
    screens.attach(app());
  }
  // Presses a button the way a UiButton does: a new Input entity with the flag.
  void press(int inputIndex) {
    InputEntity* e = contexts().input.createEntity();
    e->addComponent(inputIndex, contexts().input.createFreshComponent(inputIndex));
  }
  // The score must be set before the frame runs: victory turns it into the level score, the money
  // reward and an addition to the player's total.
  void winWith(int balls) {
    levelPlay().scoreCounter.score = balls;
    app().transitionVictory(true);
    frame();
  }
};

// Only build() runs at first: one state entity and nine game entities make the ten, each with a
// single component.
TEST_F(GameFlowTest, BuildingTheScheduleMakesTheTenUniqueEntitiesWithOnlyTheirMarkers) {
  build();
  EXPECT_EQ(contexts().state.count(), 1u);
  EXPECT_EQ(app().getComponentIndices(), std::vector<int>{StateComponentsLookup::AppState});
  EXPECT_EQ(gameContext().count(), 9u);
  for (GameEntity* e : gameContext().getEntities()) EXPECT_EQ(e->getComponents().size(), 1u);
  EXPECT_TRUE(contexts().input.isTouchData());
  // Initializing sets the data key and raises the load request, which is still up here because no
  // execute has served it.
  systems->initialize();
  EXPECT_EQ(player().dataKey().value, "playerData");
  EXPECT_TRUE(player().systemTriggerLoadData());
}

TEST_F(GameFlowTest, FirstStartMakesDefaultsSavesThemAFrameLaterAndLoadsTheFirstLevel) {
  startWithScreens();
  frame();
  EXPECT_EQ(player().playerTotalScore().value, 0);
  EXPECT_EQ(player().playerGameLevel().value, 0);
  EXPECT_EQ(player().playerMoney().value, 0);
  EXPECT_EQ(screens.opened, std::vector<std::string>{"main menu"});
  EXPECT_TRUE(logged("<color=#FFFFFF>Созданны новые данные игрока</color>"));
  // The defaults exist, but their save is only requested in this frame, so the store stays empty
  // until the next one.
  EXPECT_EQ(engine::Prefs::GetString("playerData"), "");
  EXPECT_EQ(loadedLevelName(), "Level 0");
  EXPECT_EQ(levelPlay().scoreCounter.score, 1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.2f);
  frame();
  EXPECT_EQ(
      engine::Prefs::GetString("playerData"),
      "{\"Core.Components.PlayerGameLevelComponent\":0,\"Core.Components.PlayerMoneyComponent\":0,"
      "\"Core.Components.PlayerTotalScoreComponent\":0}");
}

// Builds a record in the form the game itself saves: playerRecord(7, 300, 900) is a player with
// seven levels won, 300 money and a total score of 900.
std::string playerRecord(int level, int money, int totalScore) {
  return "{\"Core.Components.PlayerGameLevelComponent\":" + std::to_string(level) +
         ",\"Core.Components.PlayerMoneyComponent\":" + std::to_string(money) +
         ",\"Core.Components.PlayerTotalScoreComponent\":" + std::to_string(totalScore) + "}";
}

TEST_F(GameFlowTest, LaterStartUsesTheRecordWritesNothingAndLoadsThePlayersLevel) {
  engine::Prefs::SetString("playerData", playerRecord(7, 300, 900));
  startWithScreens();
  frame();
  EXPECT_EQ(player().playerGameLevel().value, 7);
  EXPECT_EQ(player().playerMoney().value, 300);
  EXPECT_EQ(screens.opened, std::vector<std::string>{"main menu"});
  EXPECT_EQ(loadedLevelName(), "Level 7") << "seven levels won: the eighth comes next";
  frame();
  for (auto& m : log) EXPECT_EQ(m.text.find("сохранены"), std::string::npos) << m.text;
}

// A player who quit on a level plays that level on the next start, and winning it advances
// by one: no level is skipped and the analytics name the level played.
TEST(GameFlowStart, ARestartedGameGoesOnAtThePlayersLevel) {
  struct Case {
    int playerLevel;
    const char* startsOn;  // loaded at start-up
    const char* afterWin;  // loaded by the completion that follows
  };
  // With ten templates, a win on index 9 takes the player to level 10, past the list, where the
  // next template is drawn at random, so there is no name to expect.
  for (const Case c : {Case{0, "Level 0", "Level 1"}, Case{2, "Level 2", "Level 3"},
                       Case{9, "Level 9", nullptr}}) {
    SCOPED_TRACE(c.playerLevel);
    // A new fixture for each case installs an empty preference store, so the record goes in after
    // construction and before start().
    gametest::GameFixture t;
    engine::Prefs::SetString("playerData", playerRecord(c.playerLevel, 0, 0));
    t.start();
    t.frame();
    EXPECT_EQ(t.loadedLevelName(), c.startsOn);
    EXPECT_EQ(t.level().levelIndex().value, c.playerLevel);
    t.app().transitionGame(true);
    t.frame();
    // Analytics count from one: player level 2 plays Level 2 and reports "started 3".
    EXPECT_EQ(t.analytics.back(), "started " + std::to_string(c.playerLevel + 1));
    levelPlay().scoreCounter.score = 5;
    t.app().transitionVictory(true);
    t.frame();
    t.app().transitionCompleteLevelAndGetReward(true);
    t.frame();
    EXPECT_EQ(t.player().playerGameLevel().value, c.playerLevel + 1);
    if (c.afterWin) {
      EXPECT_EQ(t.loadedLevelName(), c.afterWin);
    }
  }
}

TEST_F(GameFlowTest, APlayerPastTheListStartsOnARandomTemplateThatARestartRepeats) {
  engine::Prefs::SetString("playerData", playerRecord(25, 0, 0));
  start();
  frame();
  // Level 25 has no template of its own among ten, so an index from 0 to 9 is drawn. It is kept to
  // show that a restart reuses the draw instead of making a new one.
  const int drawn = level().levelIndex().value;
  EXPECT_GE(drawn, 0);
  EXPECT_LT(drawn, 10);
  EXPECT_EQ(loadedLevelName(), "Level " + std::to_string(drawn));
  app().transitionGame(true);
  frame();
  app().transitionDefeat(true);
  frame();
  app().transitionRestartLevel(true);
  frame();
  frame();  // the reload happens one frame after the restart
  EXPECT_EQ(level().levelIndex().value, drawn);
  EXPECT_EQ(player().playerGameLevel().value, 25);
}

TEST_F(GameFlowTest, StartVictoryCompleteAdvancesPaysAndLoadsTheNextTemplate) {
  startWithScreens();
  frame();
  press(InputComponentsLookup::ButtonStartGame);
  press(InputComponentsLookup::ButtonStartGame);  // two presses in one frame: one transition
  frame();
  EXPECT_TRUE(gameContext().currentGameEntity()->isGameStarted());
  EXPECT_EQ(analytics, std::vector<std::string>{"started 1"});
  EXPECT_EQ(contexts().input.count(), 1u) << "the presses lived one frame; the touch data stays";

  // Victory books the 57 as level score, total score and pending reward; the player's money waits
  // for the completion.
  winWith(57);
  EXPECT_FALSE(gameContext().currentGameEntity()->isGameStarted());
  EXPECT_EQ(player().playerGameLevel().value, 1);
  EXPECT_EQ(level().moneyReward().value, 57);
  EXPECT_EQ(level().levelScore().value, 57);
  EXPECT_EQ(player().playerTotalScore().value, 57);
  EXPECT_EQ(analytics.back(), "finished true 57.000000");
  EXPECT_TRUE(logged("<color=#FFEB04>Победа</color>"));

  press(InputComponentsLookup::ButtonCompleteGame);
  frame();
  EXPECT_EQ(player().playerMoney().value, 57) << "completing pays in the same frame";
  EXPECT_EQ(loadedLevelName(), "Level 1");
  EXPECT_EQ(level().levelScore().value, 0);
  EXPECT_EQ(screens.opened.back(), "main menu");
  EXPECT_TRUE(logged("<color=#FFEB04>Завершение миссии и получение награды: 57</color>"));
  frame();
  EXPECT_EQ(
      engine::Prefs::GetString("playerData"),
      "{\"Core.Components.PlayerGameLevelComponent\":1,\"Core.Components.PlayerMoneyComponent\":57,"
      "\"Core.Components.PlayerTotalScoreComponent\":57}");
}

// The record starts at level 3, money 5 and total 9. The win with 10 makes them 4, 15 and 19, and
// the defeat and restart that follow must leave those figures alone.
TEST_F(GameFlowTest, DefeatAndRestartReloadTheSameTemplateAndChangeNoCounter) {
  engine::Prefs::SetString("playerData",
                           "{\"Core.Components.PlayerGameLevelComponent\":3,"
                           "\"Core.Components.PlayerMoneyComponent\":5,"
                           "\"Core.Components.PlayerTotalScoreComponent\":9}");
  startWithScreens();
  frame();
  app().transitionGame(true);
  frame();
  winWith(10);
  app().transitionCompleteLevelAndGetReward(true);
  frame();
  EXPECT_EQ(loadedLevelName(), "Level 4");
  // Kept for its address alone: the reloaded template has the same name, so only a different
  // object shows that it was built again.
  engine::GameObject* before = level().levelObject().value.get();

  app().transitionDefeat(true);
  frame();
  EXPECT_EQ(analytics.back(), "finished false 0.000000");
  EXPECT_EQ(screens.opened.back(), "defeat");
  press(InputComponentsLookup::ButtonRestartGame);
  frame();
  EXPECT_EQ(screens.opened.back(), "main menu");
  EXPECT_TRUE(logged("<color=#FFEB04>Перезагрузка уровня: 4</color>"));
  EXPECT_TRUE(logged("<color=#FFEB04>Уровень с индексом: 4  перезагружен</color>"));
  frame();  // the reload happens one frame after the restart
  EXPECT_EQ(loadedLevelName(), "Level 4");
  EXPECT_NE(level().levelObject().value.get(), before);
  EXPECT_EQ(player().playerGameLevel().value, 4);
  EXPECT_EQ(player().playerMoney().value, 15);
  EXPECT_EQ(player().playerTotalScore().value, 19);
}

TEST_F(GameFlowTest, PastTheEndOfTheListTemplatesArePickedAtRandom) {
  engine::Prefs::SetString("playerData",
                           "{\"Core.Components.PlayerGameLevelComponent\":10,"
                           "\"Core.Components.PlayerMoneyComponent\":0,"
                           "\"Core.Components.PlayerTotalScoreComponent\":0}");
  start();
  frame();
  std::set<int> seen;
  for (int i = 0; i < 12; ++i) {
    // No victory comes before these completions, so the reward request and amount are put back by
    // hand, and the player's level stays at 10.
    level().isMoneyRewardRequest(false);
    level().ReplaceMoneyReward(0);
    app().transitionCompleteLevelAndGetReward(true);
    frame();
    seen.insert(level().levelIndex().value);
    EXPECT_GE(level().levelIndex().value, 0);
    EXPECT_LT(level().levelIndex().value, 10);
  }
  // If the draws are even and independent, the chance that twelve of them hit at most two
  // templates is about 45 * 0.2^12, or two in ten million.
  EXPECT_GT(seen.size(), 2u);
}

// Victory is raised first, yet defeat opens first: screens follow the fixed order of the event
// systems, not the order in which the flags were set.
TEST_F(GameFlowTest, TwoTransitionsInOneFrameOpenScreensInEventOrder) {
  startWithScreens();
  frame();
  screens.opened.clear();
  app().transitionVictory(true);
  app().transitionDefeat(true);
  frame();
  EXPECT_EQ(screens.opened, (std::vector<std::string>{"defeat", "victory"}));
}

TEST_F(GameFlowTest, APlayerRecordMissingAMemberIsCompletedWithDefaults) {
  engine::Prefs::SetString("playerData", "{\"Core.Components.PlayerMoneyComponent\":42}");
  start();
  frame();
  EXPECT_EQ(player().playerMoney().value, 42);
  EXPECT_EQ(player().playerGameLevel().value, 0);
  EXPECT_EQ(player().playerTotalScore().value, 0);
}

TEST_F(GameFlowTest, AMoneyRewardOfZeroStillRequestsASave) {
  start();
  // A first start saves its defaults in the second frame. Both frames run before the log is
  // cleared, so that save cannot pass for the one under test.
  frame();
  frame();
  log.clear();
  level().ReplaceMoneyReward(0);
  level().isMoneyRewardRequest(true);
  frame();
  frame();
  EXPECT_TRUE(logged("<color=#FFFFFF>Данные: playerData сохранены</color>"));
}

TEST_F(GameFlowTest, DeveloperKeyOneStartsTheGame) {
  DeveloperMode::current().requested = true;
  start();
  frame();
  // frame() runs the schedule before the engine, too early for a key pushed now, so the steps are
  // written out here with the engine first.
  runtime->input().push(
      engine::InputEvent::keyEvent(engine::InputEvent::Type::KeyDown, engine::KeyCode::Alpha1));
  runtime->frame(1.0f / 60.0f);  // the key is seen from this frame on
  systems->execute();
  systems->cleanup();
  EXPECT_TRUE(gameContext().currentGameEntity()->isGameStarted());
}

// A level that failed to load leaves the menu with its notice. PLAY then loads that level
// again instead of starting a game in an empty world: the notice stays while it fails, goes
// once it loads, and the next PLAY starts the game on it.
struct FailedLevelTest : GameFlowTest {
  // The text ends inside the children list, so it cannot be parsed as JSON.
  const std::string broken = R"({"name": "broken", "children": [)";
  // Faults are kept statically and outlive a fixture, so they are cleared on both sides of a test;
  // the count of 1 expected below depends on it.
  FailedLevelTest() { Faults::clear(); }
  ~FailedLevelTest() override { Faults::clear(); }
  bool levelLoaded() { return level().hasLevelObject() && level().levelObject().value.get(); }

  // Expects one level fault so far and no level loaded; the file must be the one that failed. A
  // failed ASSERT returns from this helper alone, so callers make it their last step.
  void expectPlayRetriesUntilRepaired(const std::string& file, const std::string& name) {
    ASSERT_EQ(Faults::count(FaultKind::Level), 1);
    ASSERT_FALSE(levelLoaded());
    screens.opened.clear();
    analytics.clear();
    for (int tap = 1; tap <= 2; ++tap) {  // it fails again: no game, the notice stays
      press(InputComponentsLookup::ButtonStartGame);
      // The second frame shows that a press makes one attempt, not one a frame: after tap 2 the
      // count is 1 + 2 = 3.
      frame();
      frame();
      EXPECT_FALSE(gameContext().currentGameEntity()->isGameStarted());
      EXPECT_FALSE(levelLoaded());
      EXPECT_EQ(Faults::count(FaultKind::Level), 1 + tap);
      EXPECT_EQ(Faults::noticeText().rfind("This level cannot be loaded\n", 0), 0u);
    }
    EXPECT_EQ(screens.opened, std::vector<std::string>{});
    EXPECT_EQ(analytics, std::vector<std::string>{}) << "no level start is reported";

    assets.write(file, "{\"name\": \"" + name + "\"}");
    press(InputComponentsLookup::ButtonStartGame);
    frame();
    EXPECT_EQ(loadedLevelName(), name);
    EXPECT_FALSE(gameContext().currentGameEntity()->isGameStarted());
    EXPECT_EQ(Faults::noticeText(), "") << "the notice goes once the level has loaded";
    EXPECT_FALSE(Faults::stopsPlay());

    press(InputComponentsLookup::ButtonStartGame);
    frame();
    EXPECT_TRUE(gameContext().currentGameEntity()->isGameStarted());
    // One entry in all: the retry that loaded the level did not open the main menu again.
    EXPECT_EQ(screens.opened, std::vector<std::string>{"game"});
  }
};

TEST_F(FailedLevelTest, PlayRetriesTheFirstLevelThatFailedAtStartUp) {
  assets.write("levels/level0.json", broken);
  startWithScreens();
  frame();
  expectPlayRetriesUntilRepaired("levels/level0.json", "Level 0");
}

TEST_F(FailedLevelTest, PlayRetriesTheNextLevelThatFailedAfterACompletion) {
  startWithScreens();
  frame();
  app().transitionGame(true);
  frame();
  winWith(10);
  // Broken after the win and before the completion, which is the step that loads the next level.
  assets.write("levels/level1.json", broken);
  press(InputComponentsLookup::ButtonCompleteGame);
  frame();
  EXPECT_EQ(player().playerGameLevel().value, 1);
  expectPlayRetriesUntilRepaired("levels/level1.json", "Level 1");
}

}  // namespace
}  // namespace game
