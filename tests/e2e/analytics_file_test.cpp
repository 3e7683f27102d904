// The local analytics record of a whole game: a won and a lost level, each with a start and
// a finish carrying every parameter, as --analytics-file writes them.
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "e2e_fixture.h"
#include "game/analytics/services.h"
#include "game/level/shared_state.h"

namespace {

using e2e::analyticsLines;
using e2e::Game;
using e2e::withAutopilot;

// nlohmann's ordered_json iterates in insertion order, so the list holds the names in the order
// they were written. Comparing two such lists checks the order of the parameters as well as their
// presence.
std::vector<std::string> keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(AnalyticsFile, AWonAndALostLevelEachHaveAStartAndAFinishWithEveryParameter) {
  // Declared outside the block because the log is given its address: the game is destroyed at the
  // closing brace, while the stream lives on to be parsed.
  std::ostringstream record;
  {
    Game g(withAutopilot());
    game::AnalyticsEventLog::setOutput(&record);  // the game's runtime's events
    g.until([&] { return g.results.size() == 1; }, 60 * 60, "the end of level 1");
    // Level 2 has to be rolling before its score is touched. The wait needs both the game screen
    // and the moving world.
    g.until(
        [&] {
          return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving;
        },
        60 * 60, "play of level 2");
    // With no balls counted the level is lost, and the defeat is expected within 10 frames.
    game::levelPlay().scoreCounter.score = 0;
    g.until([&] { return g.results.size() == 2; }, 10, "the defeat");
  }

  auto starts = analyticsLines(record.str(), "level_start");
  auto finishes = analyticsLines(record.str(), "level_finish");
  ASSERT_EQ(starts.size(), 2u) << record.str();
  ASSERT_EQ(finishes.size(), 2u) << record.str();
  const std::vector<std::string> startKeys{"level_number", "level_name", "level_count",
                                           "level_diff",   "level_loop", "level_random",
                                           "level_type",   "game_mode"};
  // A finish repeats the start's parameters first and in the same order, then adds its own four,
  // so the expected list is built by appending.
  std::vector<std::string> finishKeys = startKeys;
  for (const char* k : {"result", "time", "progress", "continue"}) finishKeys.push_back(k);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(keys(starts[i]["parameters"]), startKeys);
    EXPECT_EQ(keys(finishes[i]["parameters"]), finishKeys);
    // level_number counts from one: record 0 belongs to level 1 and record 1 to level 2, which
    // also proves that the events came in playing order.
    EXPECT_EQ(starts[i]["parameters"]["level_number"], i + 1);
    EXPECT_EQ(finishes[i]["parameters"]["level_number"], i + 1);
    EXPECT_EQ(starts[i]["parameters"]["level_diff"], "easy");
    EXPECT_EQ(starts[i]["parameters"]["level_count"], 20);
  }
  EXPECT_EQ(starts[0]["parameters"]["level_name"], "Level01");
  EXPECT_EQ(finishes[0]["parameters"]["result"], "win");
  EXPECT_EQ(finishes[0]["parameters"]["progress"], 100);
  EXPECT_GE(finishes[0]["parameters"]["time"].get<int>(), 10);
  EXPECT_EQ(starts[1]["parameters"]["level_name"], "Level02");
  EXPECT_EQ(finishes[1]["parameters"]["result"], "lose");
  // The level was lost just after it began to roll, so its progress must stay short of the 100
  // that the win reports.
  EXPECT_LT(finishes[1]["parameters"]["progress"].get<int>(), 100);
  EXPECT_EQ(analyticsLines(record.str(), "Game_Start").size(), 2u);
  EXPECT_EQ(analyticsLines(record.str(), "Game_End").size(), 2u);
}

}  // namespace

namespace {

TEST(AnalyticsFile, EveryConfiguredLevelDeclaresItsDifficulty) {
  engine::Resources resources(PANROLL_ASSETS_DIR);
  for (const auto& path : game::ConfigManager::Initialize(resources)->levelStorage->Levels) {
    std::ifstream in(std::string(PANROLL_ASSETS_DIR) + "/" + path);
    auto level = nlohmann::json::parse(in);
    // Stays empty when the level has no LevelInfo component or that component has no
    // levelDifficulty, and an empty label fails the check below with the level's path in the
    // message.
    std::string label;
    for (const auto& component : level["components"])
      if (component.value("type", "") == "LevelInfo")
        label = component.value("levelDifficulty", "");
    EXPECT_TRUE(label == "easy" || label == "normal" || label == "hard") << path << ": " << label;
  }
}

}  // namespace
