// The game's feedback in a real game: the ball counter pops on a change, the victory's
// count-up ends on exactly the money the level pays (and the menu's money pops when paid),
// and its pooled effects come back to the pool, so celebrations never grow the scene. The
// x3 reward opens the menu at once, where the purse counts up to the tripled pay, and the
// autopilot, like a player, taps on only once a celebration has played.
#include <functional>
#include <string>

#include "e2e_fixture.h"
#include "engine/anim/tweener.h"
#include "engine/scene.h"
#include "game/level/score.h"
#include "game/level/shared_state.h"
#include "game/pool/pool.h"
#include "game/ui/celebration.h"

namespace {

using e2e::Game;
using e2e::withAutopilot;

constexpr int64_t kLevelFrames = 60 * 60;

template <class T>
T& only() {
  T* found = engine::Scene::current().findObjectOfType<T>(true);
  if (!found) throw std::logic_error("the scene has no such object");
  return *found;
}

template <class T>
T& at(const char* path) {
  engine::GameObject* object = engine::Scene::current().find(path);
  T* found = object ? object->getComponent<T>() : nullptr;
  if (!found) throw std::logic_error(std::string("nothing of that kind at ") + path);
  return *found;
}

game::UiRewardCountUp& victoryCountUp() {
  return at<game::UiRewardCountUp>("Canvas/VictoryScreen/Result/Reward");
}
game::UiRewardCountUp& purseCountUp() {
  return at<game::UiRewardCountUp>("Canvas/MainMenu/Money");
}

TEST(Feedback, TheBallCounterPopsWhenItsCountChangesAndComesBackToRest) {
  Game g(withAutopilot());
  g.until(
      [&] { return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving; },
      600, "play of level 1");
  g.frames(5);
  engine::Tweener& pop = *only<game::ScoreCounter>().scorePop;
  EXPECT_TRUE(pop.isRest());
  game::levelPlay().scoreCounter.score += 3;
  g.frames(3);
  EXPECT_GT(pop.visualScale, 1.05f) << "popped on the change";
  g.frames(30);
  EXPECT_TRUE(pop.isRest()) << "back to rest while the count holds";
  EXPECT_EQ(pop.gameObject().transform().localScale(), engine::Vector3::one());
}

TEST(Feedback, TheCountUpEndsOnThePaidMoneyAndItsEffectsGoBackToThePool) {
  Game g(withAutopilot());
  g.until([&] { return g.showing<game::UiVictoryScreen>(); }, kLevelFrames, "the victory");
  g.session->stopAutopilot();
  auto& countUp = victoryCountUp();
  const int reward = g.level().moneyReward().value;
  ASSERT_GT(reward, 0);
  EXPECT_EQ(countUp.targetValue(), reward);
  g.frames(10);
  EXPECT_TRUE(countUp.counting());
  EXPECT_LT(countUp.shownValue(), reward) << "it counts up, not jumps";
  g.frames(120);
  EXPECT_FALSE(countUp.counting());
  EXPECT_EQ(countUp.valueText->text, "+" + std::to_string(reward));

  // Every coin, the star burst and the confetti (once it has fallen) are back in the pool.
  g.frames(120);
  auto& pool = game::GamePoolService::Instance();
  EXPECT_EQ(pool.waiting("UiCoin"), size_t(countUp.coins));
  EXPECT_EQ(pool.waiting("UiStarBurst"), 1u);
  EXPECT_EQ(pool.waiting("UiConfetti"), countUp.confettiPlaces.size());

  // More celebrations reuse them: the scene does not grow.
  const size_t objects = g.session->runtime().scene().objectCount();
  for (int round = 0; round < 5; ++round) {
    countUp.CountTo(reward);
    g.frames(round % 2 ? 20 : 130);  // some cut short by the next one
  }
  g.frames(200);
  EXPECT_EQ(g.session->runtime().scene().objectCount(), objects);
  EXPECT_EQ(pool.waiting("UiCoin"), size_t(countUp.coins));

  const int money = g.player().playerMoney().value;
  g.contexts().state.appStateEntity()->transitionCompleteLevelAndGetReward(true);
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 60, "the main menu");
  EXPECT_EQ(g.player().playerMoney().value, money + reward) << "paid what was shown";
  auto* menuMoney = engine::Scene::current().find("Canvas/MainMenu/Money");
  ASSERT_NE(menuMoney, nullptr);
  EXPECT_TRUE(menuMoney->getComponent<game::UiPlayerMoneyView>()->valuePop->isPlaying())
      << "the menu's money pops as it changes";
  for (auto& m : g.log) EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
}

TEST(Feedback, TheX3RewardPaysExactlyThreeTimesAndThePurseCountsUpToIt) {
  game::SessionOptions options = withAutopilot();
  options.adsRewards = true;  // the autopilot takes the x3 reward on the second victory
  Game g(options);
  g.until([&] { return g.results.size() == 2; }, 2 * kLevelFrames, "the second victory");
  ASSERT_EQ(g.results[1].outcome, game::LevelOutcome::Victory);
  const int reward = g.level().moneyReward().value;
  const int before = g.player().playerMoney().value;
  auto& purse = purseCountUp();
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  const int after = g.player().playerMoney().value;
  EXPECT_EQ(after, before + 3 * reward) << "paid exactly three times the level's reward";
  EXPECT_EQ(g.level().moneyReward().value, 3 * reward);

  // The menu opened in the frame of the reward; its purse counts up to the new sum.
  auto& money = at<engine::ui::Text>("Canvas/MainMenu/Money/Value");
  EXPECT_TRUE(purse.counting());
  EXPECT_EQ(purse.targetValue(), after);
  EXPECT_EQ(at<engine::ui::Text>("Canvas/MainMenu/Gain/Value").text,
            "+" + std::to_string(3 * reward));
  EXPECT_EQ(at<engine::ui::CanvasGroup>("Canvas/MainMenu/Gain").alpha, 1);
  g.frames(20);
  const int midway = std::stoi(money.text);
  EXPECT_GT(midway, before);
  EXPECT_LT(midway, after) << "it counts, not jumps";
  g.until([&] { return !purse.celebrating(); }, 120, "the end of the count");
  EXPECT_TRUE(g.showing<game::UiMainMenuScreen>()) << "the autopilot waited for it";
  EXPECT_EQ(money.text, std::to_string(after));
  for (auto& m : g.log) EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
}

TEST(Feedback, TheAutopilotTapsOnOnlyOnceTheCelebrationHasPlayed) {
  Game g(withAutopilot());
  // Frames a screen stays open once its count-up and coins have played.
  auto calmFramesBeforeLeaving = [&](const std::function<bool()>& open,
                                     const game::UiRewardCountUp& countUp) {
    int calm = 0;
    for (int i = 0; open() && i < 600; ++i) {
      calm = countUp.celebrating() ? 0 : calm + 1;
      g.frames(1);
    }
    EXPECT_FALSE(open()) << "the autopilot tapped on";
    return calm;
  };
  g.until([&] { return g.showing<game::UiVictoryScreen>(); }, kLevelFrames, "the victory");
  const int64_t opened = g.session->frames();
  auto& victory = victoryCountUp();
  EXPECT_TRUE(victory.celebrating());
  const int afterVictory =
      calmFramesBeforeLeaving([&] { return g.showing<game::UiVictoryScreen>(); }, victory);
  EXPECT_GE(afterVictory, 20);
  EXPECT_LT(afterVictory, 40);
  EXPECT_GE(double(g.session->frames() - opened) / 60, victory.seconds)
      << "the whole count-up was seen";
  ASSERT_TRUE(g.showing<game::UiMainMenuScreen>());
  auto& purse = purseCountUp();
  EXPECT_TRUE(purse.celebrating()) << "the level's pay comes into the purse";
  const int afterPay =
      calmFramesBeforeLeaving([&] { return g.showing<game::UiMainMenuScreen>(); }, purse);
  EXPECT_GE(afterPay, 20);
  EXPECT_LT(afterPay, 40);
  EXPECT_TRUE(g.showing<game::UiGameScreen>());
}

TEST(Feedback, TheShownValueIsEasedAndEndsExactlyOnTheTarget) {
  struct Case {
    int from, to;
  } cases[] = {{0, 0}, {0, 1}, {0, 59}, {16, 48}, {48, 16}, {0, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_EQ(game::UiRewardCountUp::valueAt(c.from, c.to, 0), c.from);
    EXPECT_EQ(game::UiRewardCountUp::valueAt(c.from, c.to, 1), c.to);
    EXPECT_EQ(game::UiRewardCountUp::valueAt(c.from, c.to, 7), c.to);
    int last = c.from;
    for (int i = 1; i < 100; ++i) {
      const int v = game::UiRewardCountUp::valueAt(c.from, c.to, float(i) / 100);
      EXPECT_TRUE(c.to >= c.from ? v >= last && v <= c.to : v <= last && v >= c.to) << i;
      last = v;
    }
  }
}

}  // namespace
