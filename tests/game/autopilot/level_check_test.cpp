// Checking a generated level: the check stops the casual player's runs once its share is
// settled, gives the verdict that playing every run would have given, and counts the same
// runs on threads as on one.
#include "game/autopilot/level_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources.h"

namespace {

using game::PlayerKind;

engine::Resources& assets() {
  static engine::Resources resources{PANROLL_ASSETS_DIR};
  return resources;
}

// Difficulty 3 asks the casual player for 90% of its runs, 10 for half: the check settles
// on the first loss in one, after the second win or third loss of four in the other.
TEST(LevelCheck, TheCasualRunsStopOnceTheShareIsSettledWithTheVerdictOfAllRuns) {
  constexpr int kSeeds = 4;
  for (const int difficulty : {3, 10}) {
    SCOPED_TRACE(difficulty);
    const auto level = game::generateLevel(assets(), 2, difficulty, "Check");
    game::LevelCheckOptions options;
    options.expertSeeds = 0;
    options.idleSeeds = 0;
    options.casualSeeds = kSeeds;
    const game::LevelCheck check = game::checkLevel(level.document, difficulty, options);

    // Every run played, in the same order, and where the share was settled.
    auto document = std::make_shared<const nlohmann::ordered_json>(level.document);
    std::vector<game::LevelRun> runs;
    for (int i = 0; i < kSeeds; ++i)
      runs.push_back({0, options.firstSeed + uint32_t(i), PlayerKind::Casual, document});
    const int needed = int(std::ceil(game::casualShareNeeded(difficulty - 1) * kSeeds - 1e-9));
    int wins = 0, played = 0, settledAt = 0, winsWhenSettled = 0;
    game::playLevelRuns(runs, {}, 1, [&](const game::LevelRunResult& result) {
      wins += result.outcome == "victory" ? 1 : 0;
      ++played;
      if (settledAt || (wins < needed && played - wins <= kSeeds - needed)) return;
      settledAt = played;
      winsWhenSettled = wins;
    });
    ASSERT_EQ(played, kSeeds);
    bool casualBreach = false;
    for (const std::string& note : check.breaches)
      casualBreach = casualBreach || note.find("the casual player won") != std::string::npos;
    EXPECT_EQ(casualBreach, wins < needed) << wins << "/" << kSeeds;
    EXPECT_EQ(check.tally.casualRuns, settledAt);
    EXPECT_EQ(check.tally.casualWins, winsWhenSettled);

    // On threads the runs finish in another order, and the same ones count.
    options.jobs = 3;
    const game::LevelCheck threaded = game::checkLevel(level.document, difficulty, options);
    EXPECT_EQ(threaded.tally.casualRuns, check.tally.casualRuns);
    EXPECT_EQ(threaded.tally.casualWins, check.tally.casualWins);
    EXPECT_EQ(threaded.breaches, check.breaches);
  }
}

}  // namespace
