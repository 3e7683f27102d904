/*
 * Turns the tallies of played levels into readable notes, one for each rule that is broken.
 * ruleBreaches goes over the table twice: the first pass holds each level to its own limits, the
 * second compares the casual player's results between two groups of levels. Everything is computed
 * from the arguments and no state is kept between calls, so the same table and rules give the same
 * notes.
 */
#include "game/autopilot/level_rules.h"

#include <fmt/format.h>

#include <algorithm>

namespace game {

double winShare(int wins, int runs) {
  return runs > 0 ? double(wins) / double(runs) : 0;
}

// The index counts from 0: with easyLevels at 5, indexes 0 to 4 need 0.9 and index 5 is the first
// that needs only 0.5.
double casualShareNeeded(int index, const LevelRules& rules) {
  return index < rules.easyLevels ? rules.casualEasyShare : rules.casualShare;
}

std::string seedList(const std::vector<uint32_t>& seeds) {
  std::vector<uint32_t> sorted = seeds;
  std::sort(sorted.begin(), sorted.end());
  std::string out;
  // Sorting a copy first means the 20 seeds shown are the lowest ones, whatever order the runs
  // finished in. 23 seeds give 20 numbers and "and 3 more".
  for (size_t i = 0; i < sorted.size() && i < 20; ++i)
    out += (i ? " " : "") + std::to_string(sorted[i]);
  if (sorted.size() > 20) out += fmt::format(" and {} more", sorted.size() - 20);
  return out;
}

std::vector<std::string> ruleBreaches(const std::vector<LevelTally>& levels,
                                      const LevelRules& rules) {
  std::vector<std::string> notes;
  auto percent = [](double share) { return fmt::format("{:.0f}%", 100 * share); };
  auto exactPercent = [](double share) { return fmt::format("{:.1f}%", 100 * share); };
  for (const LevelTally& level : levels) {
    const std::string which = fmt::format("{} {}", level.index, level.name);
    // A player without runs has 0 wins of 0 runs, which is not less, so no note is made.
    if (level.expertWins < level.expertRuns)
      notes.push_back(fmt::format("{}: the expert did not win for seeds {}", which,
                                  seedList(level.expertLostSeeds)));
    if (level.casualRuns > 0) {
      const double share = winShare(level.casualWins, level.casualRuns);
      const double needed = casualShareNeeded(level.index, rules);
      // The unrounded shares are compared, while the note rounds them: 899 wins of 1000 miss a
      // share of 0.9 though both print as 90%, so the note gives the raw counts too.
      if (share < needed)
        notes.push_back(fmt::format("{}: the casual player won {}/{} ({}), not {} or more", which,
                                    level.casualWins, level.casualRuns, percent(share),
                                    percent(needed)));
    }
    if (level.index >= rules.idleLosesFrom && level.idleLosses < level.idleRuns)
      notes.push_back(fmt::format("{}: the idle player did not lose for seeds {}", which,
                                  seedList(level.idleNotLostSeeds)));
    // The test is for a recorded loss, not for a nonzero time: a ball lost at 0 s counts as early,
    // and one lost at exactly the grace time does not.
    if (level.idleFirstLoss && *level.idleFirstLoss < rules.idleGraceSeconds)
      notes.push_back(fmt::format(
          "{}: the idle player lost a ball {:.1f} s after the world "
          "started rolling, before {:.0f} s, for seeds {}",
          which, *level.idleFirstLoss, rules.idleGraceSeconds, seedList(level.idleEarlyLossSeeds)));
    if (level.finishKeptLeast && *level.finishKeptLeast < rules.finishKeptShare)
      notes.push_back(fmt::format(
          "{}: a win paid {} of the count shown when the first ball entered the finish, not {} "
          "or more, for seeds {}",
          which, exactPercent(*level.finishKeptLeast), percent(rules.finishKeptShare),
          seedList(level.finishSpillSeeds)));
    if (level.crowdKeptLeast && *level.crowdKeptLeast < rules.crowdKeptShare)
      notes.push_back(
          fmt::format("{}: the expert ended with {} of a peak of {} or more balls, not {} or more, "
                      "for seeds {}",
                      which, exactPercent(*level.crowdKeptLeast), rules.crowdPeak,
                      percent(rules.crowdKeptShare), seedList(level.crowdLostSeeds)));
  }

  // Rising difficulty: the casual player's mean share over the second group of levels is
  // below that over the first, when both groups were played in full.
  const int group = rules.difficultyGroup;
  double sums[2] = {0, 0};
  int counts[2] = {0, 0};
  for (const LevelTally& level : levels) {
    // Keeps the index between 0 and 2 * group - 1, so the divisions below can only give 0 or 1,
    // the two slots of the arrays. With a group of 10, index 9 goes to slot 0 and index 10 to slot
    // 1.
    if (level.casualRuns == 0 || level.index < 0 || level.index >= 2 * group) continue;
    sums[level.index / group] += winShare(level.casualWins, level.casualRuns);
    ++counts[level.index / group];
  }
  // A partly played group would give a misleading mean, so both must be complete. Equal means also
  // break the rule.
  if (counts[0] == group && counts[1] == group && sums[1] / group >= sums[0] / group)
    notes.push_back(fmt::format(
        "Levels {}-{}: the casual player's mean win rate ({}) is not below that over Levels "
        "1-{} ({})",
        group + 1, 2 * group, percent(sums[1] / group), group, percent(sums[0] / group)));
  return notes;
}

}  // namespace game
