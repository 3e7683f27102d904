#pragma once
// The rules `validate-levels` holds the levels to, over what the three players did on each
// level for every seed: the expert wins every run; the casual player wins most runs of the
// first levels, at least half of every level's, and fewer on the second ten than on the
// first ten; the idle player loses every level from the third on, but never loses a ball
// in its first seconds of rolling.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

// One level's runs, summed over the seeds.
struct LevelTally {
  int index = 0;  // in the level list: Level 1 is 0
  std::string name;
  int expertRuns = 0, expertWins = 0;
  int casualRuns = 0, casualWins = 0;
  int idleRuns = 0, idleLosses = 0;
  // The idle player's earliest first lost ball over the seeds, in real seconds after the
  // world started rolling; none when no idle run lost a ball.
  std::optional<double> idleFirstLoss;
  std::vector<uint32_t> expertLostSeeds, idleNotLostSeeds, idleEarlyLossSeeds;
};

struct LevelRules {
  int easyLevels = 5;            // Levels 1 to 5...
  double casualEasyShare = 0.9;  // ...are won this often by the casual player
  double casualShare = 0.5;      // every level is won at least this often by it
  int idleLosesFrom = 2;         // the index of the first level the idle player must lose
  double idleGraceSeconds = 3;   // no idle ball lost this soon after the world rolls
  int difficultyGroup = 10;      // the casual's mean over Levels 11-20 below Levels 1-10
};

// The share of `wins` in `runs`, 0 for no runs.
double winShare(int wins, int runs);

// One note per rule a level breaks ("3 Level04: ..."), in level order; empty when every
// rule holds. A rule about a player without runs, or about levels not in the table, is not
// checked.
std::vector<std::string> ruleBreaches(const std::vector<LevelTally>& levels,
                                      const LevelRules& rules = {});

// Up to 20 seeds, then how many more ("1 2 3 and 4 more").
std::string seedList(const std::vector<uint32_t>& seeds);

}  // namespace game
