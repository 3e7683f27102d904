#include <gtest/gtest.h>

#include "../game_fixture.h"
#include "engine/scene.h"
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

}  // namespace
}  // namespace game
