// The whole game headless over the shipped assets: start-up, the menus, the autopilot
// playing level 1, defeat and restart, the developer key and replays.
#include "e2e_fixture.h"
#include "engine/input/input.h"
#include "engine/scene.h"
#include "game/level/ball.h"
#include "game/level/shared_state.h"

namespace {

using e2e::Game;
using e2e::withAutopilot;

constexpr int64_t kLevelFrames = 60 * 60;  // a minute of real time: level 1 takes ~27 s

TEST(Flow, FirstStartWritesThePlayerRecordOneFrameLater) {
  Game g;
  g.frames(1);
  EXPECT_FALSE(engine::Prefs::HasKey("playerData"));
  EXPECT_EQ(g.player().playerGameLevel().value, 0);
  EXPECT_TRUE(g.showing<game::UiMainMenuScreen>());
  EXPECT_EQ(g.levelName(), "Level01");
  g.frames(1);
  EXPECT_TRUE(engine::Prefs::HasKey("playerData"));
}

TEST(Flow, AnIdleMenuKeepsThePanAndTheBallForHours) {
  // 300k frames are about 1.4 hours of an open window: the hopping first ball must neither
  // push the pan down nor fall off and lose a level nobody started.
  Game g;
  g.frames(300000);
  EXPECT_TRUE(g.results.empty());
  EXPECT_TRUE(g.showing<game::UiMainMenuScreen>());
  EXPECT_EQ(game::levelPlay().scoreCounter.score, 1);
  engine::GameObject* level = g.level().levelObject().value.get();
  ASSERT_NE(level, nullptr);
  EXPECT_NEAR(level->transform().find("Pan")->position().y, 0, 1e-4);
  EXPECT_EQ(level->getComponentsInChildren<game::Sphere>().size(), 1u);
}

TEST(Flow, DeveloperKeyOneStartsTheGame) {
  game::SessionOptions o;
  o.developerMode = true;
  Game g(o);
  g.frames(2);
  g.session->runtime().input().keyDown(engine::KeyCode::Alpha1);
  g.frames(1);
  EXPECT_TRUE(g.contexts().game.currentGameEntity()->isGameStarted());
  EXPECT_TRUE(g.showing<game::UiGameScreen>());
}

TEST(Flow, AutopilotWinsLevelOneAndCompletingLoadsTheNextTemplate) {
  Game g(withAutopilot());
  g.until([&] { return !g.results.empty(); }, kLevelFrames, "the end of level 1");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Victory);
  const int balls = g.results[0].balls;
  EXPECT_GT(balls, 1);
  EXPECT_EQ(g.level().levelScore().value, balls);

  // The autopilot taps the complete button; the main menu comes back with the next level.
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  EXPECT_EQ(g.player().playerGameLevel().value, 1);
  EXPECT_EQ(g.player().playerMoney().value, balls);
  EXPECT_EQ(g.player().playerTotalScore().value, balls);
  EXPECT_EQ(g.level().levelIndex().value, 1);
  EXPECT_EQ(g.levelName(), "Level02");
}

// Quitting after a won level and starting again goes on with the next level, with the same
// saved data: the won level is not played again and no level is skipped.
TEST(Flow, AGameStartedAgainGoesOnWithTheLevelItStoppedAt) {
  auto saved = std::make_shared<engine::MemoryPreferenceStore>();
  {
    game::SessionOptions o = withAutopilot();
    o.prefs = saved;
    Game g(o);
    g.until([&] { return !g.results.empty(); }, kLevelFrames, "the end of level 1");
    ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Victory);
    g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
    g.frames(2);  // the save
    EXPECT_EQ(g.levelName(), "Level02");
  }
  game::SessionOptions o;
  o.prefs = saved;
  Game g(o);
  g.frames(1);
  EXPECT_EQ(g.player().playerGameLevel().value, 1);
  EXPECT_EQ(g.level().levelIndex().value, 1);
  EXPECT_EQ(g.levelName(), "Level02");
}

TEST(Flow, DefeatThenRestartReloadsTheSameTemplate) {
  Game g(withAutopilot());
  g.until(
      [&] { return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving; },
      kLevelFrames, "play");
  engine::GameObject* first = g.level().levelObject().value.get();
  game::levelPlay().scoreCounter.score = 0;  // every ball lost at once
  g.until([&] { return !g.results.empty(); }, 10, "the defeat");
  EXPECT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
  EXPECT_TRUE(g.showing<game::UiDefeatScreen>());

  g.until(
      [&] {
        return g.level().levelObject().value.get() != first && g.level().hasLevelObject() &&
               g.level().levelObject().value.get();
      },
      600, "the reload");
  EXPECT_EQ(g.level().levelIndex().value, 0);
  EXPECT_EQ(g.levelName(), "Level01");
  EXPECT_EQ(g.player().playerGameLevel().value, 0);
  EXPECT_EQ(game::levelPlay().scoreCounter.score, 1);
}

TEST(Flow, ARecordedRunReplaysToTheSameStateAndOutcome) {
  constexpr int64_t kFrames = 60 * 30;  // through the victory of level 1 (~27 s of play)
  engine::InputRecording recording;
  uint64_t recordedHash = 0;
  std::vector<game::LevelResult> recorded;
  {
    game::SessionOptions o = withAutopilot();
    o.record = &recording;
    Game g(o);
    g.frames(kFrames);
    recordedHash = g.session->runner().stateHash();
    recorded = g.results;
  }
  ASSERT_FALSE(recording.empty());
  // Through the file format, as panroll --record and --input use it.
  engine::InputRecording replay = engine::InputRecording::fromJsonLines(recording.toJsonLines());
  game::SessionOptions o;
  o.input = &replay;
  Game g(o);
  g.frames(kFrames);
  EXPECT_EQ(g.session->runner().stateHash(), recordedHash);
  ASSERT_EQ(recorded.size(), 1u);  // the recording reached the end of level 1
  ASSERT_EQ(g.results.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(g.results[i].outcome, recorded[i].outcome);
    EXPECT_EQ(g.results[i].balls, recorded[i].balls);
  }
}

}  // namespace

namespace {

// A second run in the same process starts as the first did: no open screen, no saved
// record, the same replayed state.
TEST(Flow, ASecondGameInTheSameProcessStartsFromNothing) {
  engine::InputRecording recording;
  uint64_t firstHash = 0;
  {
    game::SessionOptions o = withAutopilot();
    o.record = &recording;
    Game g(o);
    g.frames(300);
    EXPECT_NE(game::UIScreen::currentOpenScreen(), nullptr);
    firstHash = g.session->runner().stateHash();
  }
  game::SessionOptions replay;
  replay.input = &recording;
  Game g(replay);
  EXPECT_EQ(game::UIScreen::currentOpenScreen(), nullptr);
  EXPECT_FALSE(engine::Prefs::HasKey("playerData"));
  g.frames(300);
  EXPECT_EQ(g.session->runner().stateHash(), firstHash);
}

}  // namespace
