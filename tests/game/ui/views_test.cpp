#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "../game_fixture.h"
#include "engine/scene.h"
#include "game/level/shared_state.h"
#include "game/ui/views.h"

namespace game {
namespace {

struct ViewsTest : ::testing::Test, gametest::GameFixture {};

TEST_F(ViewsTest, ScreensOpenOneAtATime) {
  auto& game = make<UiGameScreen>("Game");
  auto& victory = make<UiMainMenuScreen>("Menu");
  runtime->frame(1.0f / 60.0f);  // screens hide themselves before their first frame
  EXPECT_FALSE(game.gameObject().activeSelf());
  game.Open();
  victory.Open();
  EXPECT_FALSE(game.gameObject().activeSelf());
  EXPECT_TRUE(victory.gameObject().activeSelf());
  victory.Open();
  EXPECT_TRUE(victory.gameObject().activeSelf()) << "opening the open screen leaves it open";
  EXPECT_EQ(UIScreen::currentOpenScreen(), &victory);
}

TEST_F(ViewsTest, LinkedViewsShowMoneyAndLevelResult) {
  auto& money = make<UiPlayerMoneyView>("Money");
  money.moneyTextField = &label("MoneyText");
  auto& result = make<UiLevelResultView>("Result");
  result.levelResultTextField = &label("ResultText");
  result.levelMoneyRewardTextField = &label("RewardText");
  contexts().ui.createEntity()->AddUiViewElement(nullptr);  // skipped, not fatal
  start();
  frame();
  player().ReplacePlayerMoney(1500);
  player().ReplacePlayerGameLevel(1);
  level().ReplaceMoneyReward(12);
  frame();
  level().ReplaceMoneyReward(36);
  frame();
  EXPECT_EQ(money.moneyTextField->text, "1500");
  EXPECT_EQ(result.levelResultTextField->text, "Level 1 \n Complete!");
  EXPECT_EQ(result.levelMoneyRewardTextField->text, "+36");
}

// The player's level counts the levels won: a new player is on LEVEL 1, and the label
// follows each victory.
TEST_F(ViewsTest, TheLevelLabelNamesTheLevelToPlay) {
  auto& menu = make<UiPlayerLevelView>("MenuLevel");
  menu.levelTextField = &label("MenuLevelText");
  auto& play = make<UiPlayerLevelView>("PlayLevel");
  play.levelTextField = &label("PlayLevelText");
  start();
  frame();
  EXPECT_EQ(menu.levelTextField->text, "LEVEL 1");
  player().ReplacePlayerGameLevel(6);
  frame();
  EXPECT_EQ(menu.levelTextField->text, "LEVEL 7");
  EXPECT_EQ(play.levelTextField->text, "LEVEL 7");
  EXPECT_EQ(UiPlayerLevelView::label(std::numeric_limits<int>::max()),
            fmt::format("LEVEL {0}", std::numeric_limits<int>::max()));
}

// The hint goes at the first drag; a hint made afterwards (a level reloaded) and the hint of
// a player who has won a level are drawn clear, without a change to any object's state.
TEST_F(ViewsTest, TheSteeringHintDoesNotComeBackOnceThePlayerHasSteered) {
  auto hint = [&](const char* name) -> engine::ui::Text& {
    engine::ui::Text& text = label(name);
    text.color.a = 0.7f;
    text.gameObject().addComponent<UiSteeringHint>();
    return text;
  };
  start();
  frame();
  engine::ui::Text& first = hint("First");
  frame();
  EXPECT_FLOAT_EQ(first.color.a, 0.7f) << "a new player sees it";
  game::levelPlay().inputSystem.IsMove = true;
  frame();
  game::levelPlay().inputSystem.IsMove = false;
  EXPECT_FALSE(first.gameObject().activeSelf());
  engine::ui::Text& again = hint("Again");
  frame();
  EXPECT_TRUE(again.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(again.color.a, 0) << "steered earlier in this run";
}

TEST_F(ViewsTest, APlayerWhoHasWonALevelSeesNoSteeringHint) {
  start();
  frame();
  player().ReplacePlayerGameLevel(1);
  engine::ui::Text& text = label("Hint");
  text.gameObject().addComponent<UiSteeringHint>();
  frame();
  EXPECT_FLOAT_EQ(text.color.a, 0);
}

// A purse with a count-up: its first value and every drop show at once; money that comes
// in while it is shown counts up and ends on exactly the new sum; money that comes in while
// it is hidden shows at once.
TEST_F(ViewsTest, ThePurseCountsUpWhatComesInWhileItIsShown) {
  auto& money = make<UiPlayerMoneyView>("Money");
  money.moneyTextField = &label("MoneyText");
  auto& countUp = money.gameObject().addComponent<UiRewardCountUp>();
  countUp.valueText = money.moneyTextField;
  countUp.format = "{0}";
  countUp.fromZero = false;
  countUp.seconds = 0.5f;
  countUp.gain = &make<engine::ui::CanvasGroup>("Gain");
  countUp.gainText = &label("GainText");
  countUp.gain->alpha = 0;
  money.countUp = &countUp;
  start();
  frame();
  auto pay = [&](int value) {
    player().ReplacePlayerMoney(value);
    frame();
  };
  EXPECT_EQ(money.moneyTextField->text, "0") << "a new player's purse, shown at once";
  EXPECT_FALSE(countUp.counting());

  pay(3 * 12);
  EXPECT_TRUE(countUp.counting());
  EXPECT_LT(std::stoi(money.moneyTextField->text), 36) << "it counts, not jumps";
  EXPECT_EQ(countUp.gainText->text, "+36");
  EXPECT_EQ(countUp.gain->alpha, 1);
  for (int i = 0; i < 10; ++i) frame();
  pay(136);  // more while counting: on from the value shown, the badge says all of it
  EXPECT_GT(std::stoi(money.moneyTextField->text), 0);
  EXPECT_EQ(countUp.gainText->text, "+136");
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_FALSE(countUp.counting());
  EXPECT_EQ(money.moneyTextField->text, "136");
  for (int i = 0; i < 90; ++i) frame();
  EXPECT_EQ(countUp.gain->alpha, 0) << "the badge fades after the count";

  pay(36);
  EXPECT_EQ(money.moneyTextField->text, "36") << "a purchase shows at once";
  EXPECT_FALSE(countUp.counting());

  pay(500);  // part way through the count the screen closes: the sum shows at once
  money.gameObject().setActive(false);
  EXPECT_EQ(money.moneyTextField->text, "500");
  pay(600);
  EXPECT_EQ(money.moneyTextField->text, "600") << "hidden: no count";
  money.gameObject().setActive(true);
  EXPECT_FALSE(countUp.counting());
  EXPECT_EQ(money.moneyTextField->text, "600");
}

}  // namespace
}  // namespace game
