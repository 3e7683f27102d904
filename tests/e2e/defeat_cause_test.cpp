// The defeat screen names what really ended the level, and the steering hint goes away once
// the player has dragged the pan.
#include "e2e_fixture.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "game/level/defeat.h"
#include "game/level/pan_obstacle.h"
#include "game/level/shared_state.h"

namespace {

using e2e::Game;
using game::level::DefeatCause;

// Passing true also finds inactive screens, so the title can be read whether or not the defeat
// screen is showing. Returns null when the scene has no such screen, which callers check before
// reading the text.
const engine::ui::Text* defeatTitle(Game& g) {
  for (auto* screen : g.session->runtime().scene().findObjectsOfType<game::UiDefeatScreen>(true))
    return screen->title.get();
  return nullptr;
}

bool anyPanCrashed(Game& g) {
  for (auto* obstacle : g.session->runtime().scene().findObjectsOfType<game::FailGame>(true))
    if (obstacle->crashed) return true;
  return false;
}

// Idle players lose these levels; the title follows what happened in the level.
class DefeatCauseOfIdleLevel : public ::testing::TestWithParam<int> {};

// The parameter is a zero-based level index, so 2 and 4 stand for levels 3 and 5.
TEST_P(DefeatCauseOfIdleLevel, TheDefeatScreenNamesIt) {
  game::SessionOptions idle = e2e::withAutopilot();
  idle.player = game::PlayerKind::Idle;
  Game g(idle);
  g.session->step();
  g.session->loadLevel(GetParam());
  bool crashed = false;
  g.until(
      [&] {
        // Latched while the level runs, so a crash seen at one check still counts at the end even
        // if its obstacle is gone or reset by then.
        crashed = crashed || anyPanCrashed(g);
        return !g.results.empty();
      },
      60 * 60, "the end of the level");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
  // The order matters: a crash wins even when no balls are left. Without a crash, a result of 0
  // balls means they were lost, while 7 balls left over means that the finish was missed.
  const DefeatCause expected = crashed                   ? DefeatCause::PanCrashed
                               : g.results[0].balls <= 0 ? DefeatCause::BallsLost
                                                         : DefeatCause::FinishMissed;
  EXPECT_EQ(game::level::defeatCause(), expected);
  const engine::ui::Text* title = defeatTitle(g);
  ASSERT_NE(title, nullptr);
  // The expected words come from the same wording function that is tested below, so this checks
  // that the screen shows the right cause and not the text itself.
  EXPECT_EQ(title->text, game::UiDefeatScreen::wording(expected).title);
}

// Idle players lose levels 3 and 5.
INSTANTIATE_TEST_SUITE_P(Levels, DefeatCauseOfIdleLevel, ::testing::Values(2, 4));

TEST(DefeatCause, APanCrashOutweighsTheBallsItSpilled) {
  game::SessionOptions idle = e2e::withAutopilot();
  idle.player = game::PlayerKind::Idle;
  Game g(idle);
  g.session->step();
  g.session->loadLevel(4);  // level 5 has a pan obstacle
  g.session->step();
  auto obstacles = g.session->runtime().scene().findObjectsOfType<game::FailGame>(true);
  ASSERT_FALSE(obstacles.empty());
  // Only the flag is set and the idle game then plays on to its defeat, so the cause must be the
  // crash whatever happens to the balls in the meantime.
  obstacles[0]->crashed = true;  // as its trigger does when the pan runs into it
  g.until([&] { return !g.results.empty(); }, 60 * 60, "the end of the level");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
  EXPECT_EQ(game::level::defeatCause(), DefeatCause::PanCrashed);
  ASSERT_NE(defeatTitle(g), nullptr);
  EXPECT_EQ(defeatTitle(g)->text, "Pan crashed!");
}

TEST(DefeatCause, EachCauseHasItsOwnWords) {
  auto balls = game::UiDefeatScreen::wording(DefeatCause::BallsLost);
  auto crash = game::UiDefeatScreen::wording(DefeatCause::PanCrashed);
  auto missed = game::UiDefeatScreen::wording(DefeatCause::FinishMissed);
  EXPECT_STREQ(balls.title, "Out of balls!");
  // The STR checks compare the characters, not the pointers. Together the three cover every pair
  // of causes, so no two can share a title.
  EXPECT_STRNE(crash.title, balls.title);
  EXPECT_STRNE(missed.title, balls.title);
  EXPECT_STRNE(missed.title, crash.title);
}

TEST(SteeringHint, ShownUntilTheFirstDragThenHiddenForGood) {
  Game g(e2e::withAutopilot());
  // Looked up afresh on each call, inactive objects included, so the hint can still be found after
  // it has been hidden. Gives null when the scene has none.
  auto hint = [&]() -> engine::GameObject* {
    auto hints = g.session->runtime().scene().findObjectsOfType<game::UiSteeringHint>(true);
    return hints.empty() ? nullptr : &hints[0]->gameObject();
  };
  ASSERT_NE(hint(), nullptr);
  g.until([&] { return g.showing<game::UiGameScreen>(); }, 600, "the game screen");
  EXPECT_TRUE(hint()->activeInHierarchy());
  // The autopilot's first drag sets IsMove, and the two frames after it give the hint time to
  // react.
  g.until([&] { return game::levelPlay().inputSystem.IsMove; }, 600, "the first drag");
  g.frames(2);
  EXPECT_FALSE(hint()->activeSelf());
  g.until([&] { return !g.results.empty(); }, 60 * 60, "the end of level 1");
  g.until(
      [&] {
        // One result means that level 1 is over and the next has not ended. IsMove must be false
        // so that the check falls before any drag in the new level: the hint then stays hidden
        // because of the earlier drag, not a current one.
        return g.results.size() == 1 && g.showing<game::UiGameScreen>() &&
               !game::levelPlay().inputSystem.IsMove;
      },
      60 * 60, "the next level's game screen");
  EXPECT_FALSE(hint()->activeSelf());
}

}  // namespace
