// The level of the day over the shipped game: the menu's DAILY button plays it in place of
// the player's level, its win pays (the x3 ad too) and marks the day, and the player's own
// level comes back unchanged.
#include <sstream>

#include "e2e_fixture.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "game/analytics/services.h"
#include "game/levelgen/daily.h"
#include "game/levelgen/generator.h"
#include "game/ui/daily_button.h"

namespace {

using e2e::analyticsLines;
using e2e::Game;

constexpr int64_t kLevelFrames = 60 * 60;

TEST(Daily, AWonDailyLevelPaysMarksTheDayAndLeavesThePlayersLevel) {
  game::SessionOptions options;
  options.autopilot = true;
  options.adsRewards = true;  // the autopilot takes the x3 reward on every second victory
  Game g(options);
  std::ostringstream record;
  game::AnalyticsEventLog::setOutput(&record);
  g.until([&] { return g.results.size() == 1; }, kLevelFrames, "the end of level 1");
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  const int money = g.player().playerMoney().value;
  ASSERT_EQ(g.player().playerGameLevel().value, 1);

  // The button waits for the day's level, then plays it.
  auto* button = engine::Scene::current().findObjectOfType<game::DailyButton>(true);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->Press()) << "no level of the day yet";
  const game::CivilDate day{2027, 1, 2};
  game::dailyLevel().making(day);
  g.frames(1);
  EXPECT_TRUE(button->spinner.get()->activeSelf());
  EXPECT_FALSE(button->button.get()->activeSelf());
  game::dailyLevel().ready(
      game::generateLevel(engine::Resources::current(), 1, 3, game::dailyLevelName(day)).document,
      "test");
  g.frames(1);
  EXPECT_FALSE(button->spinner.get()->activeSelf());
  ASSERT_TRUE(button->button.get()->activeSelf());
  ASSERT_TRUE(button->Press());

  g.until([&] { return g.showing<game::UiGameScreen>(); }, 600, "the daily level in play");
  auto* levelLabel = engine::Scene::current().findObjectOfType<game::UiPlayerLevelView>(true);
  ASSERT_NE(levelLabel, nullptr);
  g.frames(1);
  EXPECT_EQ(levelLabel->levelTextField->text, "DAILY");
  g.until([&] { return g.results.size() == 2; }, kLevelFrames, "the end of the daily level");
  ASSERT_EQ(g.results[1].name, "Daily-2027-01-02");
  ASSERT_EQ(g.results[1].outcome, game::LevelOutcome::Victory);
  const int balls = g.results[1].balls;
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  g.frames(3);  // the saves land

  EXPECT_EQ(g.player().playerMoney().value, money + 3 * balls) << "the x3 reward pays here too";
  EXPECT_EQ(g.player().playerGameLevel().value, 1) << "the player's level is left as it was";
  EXPECT_EQ(g.levelName(), "Level02");
  EXPECT_EQ(levelLabel->levelTextField->text, "LEVEL 2");
  const auto saved = game::DailyRecord::read(g.player());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->date, "2027-01-02");
  EXPECT_EQ(saved->bestScore, balls);
  EXPECT_EQ(engine::Prefs::GetString("playerData.dailyLevel"),
            R"({"date":"2027-01-02","bestScore":)" + std::to_string(balls) + "}");
  EXPECT_TRUE(button->doneMark.get()->activeSelf()) << "the button shows the day as won";

  // A second, poorer win of the day keeps the best score.
  game::DailyRecord::won(g.player(), "2027-01-02", balls - 1);
  g.frames(2);
  EXPECT_EQ(game::DailyRecord::read(g.player())->bestScore, balls);

  // The next day's level (the game left open past midnight) starts unmarked.
  const game::CivilDate nextDay{2027, 1, 3};
  game::dailyLevel().making(nextDay);
  game::dailyLevel().ready(
      game::generateLevel(engine::Resources::current(), 1, 3, game::dailyLevelName(nextDay))
          .document,
      "test");
  g.frames(1);
  ASSERT_TRUE(button->button.get()->activeSelf());
  EXPECT_FALSE(button->doneMark.get()->activeSelf()) << "a new day, not won yet";

  // A day for which no level could be made hides the button and the spinner.
  game::dailyLevel().unavailable("no seed passed");
  g.frames(1);
  EXPECT_FALSE(button->button.get()->activeSelf());
  EXPECT_FALSE(button->spinner.get()->activeSelf());
  EXPECT_FALSE(button->Press());

  auto starts = analyticsLines(record.str(), "level_start");
  auto finishes = analyticsLines(record.str(), "level_finish");
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(finishes.size(), 2u);
  EXPECT_EQ(starts[1]["parameters"]["level_name"], "Daily-2027-01-02");
  EXPECT_EQ(finishes[1]["parameters"]["level_name"], "Daily-2027-01-02");
  EXPECT_EQ(finishes[1]["parameters"]["result"], "win");
  for (auto it = starts[0]["parameters"].begin(); it != starts[0]["parameters"].end(); ++it)
    EXPECT_TRUE(starts[1]["parameters"].contains(it.key())) << it.key();
}

}  // namespace
