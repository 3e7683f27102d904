#pragma once
// The rules `validate-levels` holds the levels to, over what the three players did on each
// level for every seed: the expert wins every run; the casual player wins most runs of the
// first levels, at least half of every level's, and fewer on the second ten than on the
// first ten; the idle player loses every level from the third on, but never loses a ball
// in its first seconds of rolling. A won level pays nearly all of the count shown when its
// first ball entered the finish, and a crowd level keeps at least half of the expert's peak.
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
  // The least share of the count shown when the first ball entered the finish that a won
  // run (the expert's or the casual player's) was paid, and the seeds paid too little.
  std::optional<double> finishKeptLeast;
  std::vector<uint32_t> finishSpillSeeds;
  // The least share of its peak an expert run that peaked at a crowd ended with, and the
  // seeds that kept too little.
  std::optional<double> crowdKeptLeast;
  std::vector<uint32_t> crowdLostSeeds;
};

struct LevelRules {
  int easyLevels = 5;            // Levels 1 to 5...
  double casualEasyShare = 0.9;  // ...are won this often by the casual player
  double casualShare = 0.5;      // every level is won at least this often by it
  int idleLosesFrom = 2;         // the index of the first level the idle player must lose
  double idleGraceSeconds = 3;   // no idle ball lost this soon after the world rolls
  int difficultyGroup = 10;      // the casual's mean over Levels 11-20 below Levels 1-10
  double finishKeptShare = 0.9;  // a win pays this much of the count at the finish, or more
  int crowdPeak = 300;           // an expert run that peaks at this many balls...
  double crowdKeptShare = 0.5;   // ...ends with this share of its peak, or more
};

// The share of `wins` in `runs`, 0 for no runs.
double winShare(int wins, int runs);

// The share of its runs the casual player must win on the level of list index `index`.
double casualShareNeeded(int index, const LevelRules& rules = {});

// One note per rule a level breaks ("3 Level04: ..."), in level order; empty when every
// rule holds. A rule about a player without runs, or about levels not in the table, is not
// checked.
std::vector<std::string> ruleBreaches(const std::vector<LevelTally>& levels,
                                      const LevelRules& rules = {});

// Up to 20 seeds, then how many more ("1 2 3 and 4 more").
std::string seedList(const std::vector<uint32_t>& seeds);

}  // namespace game
