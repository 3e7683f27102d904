// The rules validate-levels holds the levels to, over small tables of made-up results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/autopilot/level_rules.h"

namespace {

using game::LevelTally;

// A level every player does right on: the expert and the casual player win all 100 runs,
// the idle player loses all 100 and its first ball goes 4 s after the start.
LevelTally fine(int index) {
  LevelTally t;
  // The index counts from 0 and the name from 1: index 4 is "Level5". The expected notes begin
  // with both.
  t.index = index;
  t.name = "Level" + std::to_string(index + 1);
  t.expertRuns = t.expertWins = 100;
  t.casualRuns = t.casualWins = 100;
  t.idleRuns = t.idleLosses = 100;
  // One second above the 3 s limit. The least shares for finish and crowd stay unset, so those
  // rules have nothing to judge.
  t.idleFirstLoss = 4.0;
  return t;
}

// Twenty fine levels whose casual win rate falls from 100 to 81.
std::vector<LevelTally> twentyFine() {
  // The falling rate keeps the whole table within the rules. Level 5 still has 96%, above its 90%;
  // Level 20 has 81%, above its 50%; and the second ten average 85.5% against 95.5% for the first
  // ten.
  std::vector<LevelTally> levels;
  for (int i = 0; i < 20; ++i) {
    levels.push_back(fine(i));
    levels.back().casualWins = 100 - i;
  }
  return levels;
}

TEST(LevelRules, EachRuleNamesTheLevelAndWhatBrokeIt) {
  struct Case {
    const char* what;
    int level;
    // A plain function pointer is enough because the lambdas capture nothing. Each one alters a
    // single level of the fine table.
    void (*change)(LevelTally&);
    const char* note;  // empty: no rule broken
  };
  // The cases sit on both sides of each limit. Lowering Level 6 to 50% brings the mean of the
  // first ten to 91%, still above the 85.5% of the second ten, so the rule that compares the two
  // halves stays quiet.
  const Case cases[] = {
      {"all fine", 0, [](LevelTally&) {}, ""},
      {"expert lost two seeds", 7,
       [](LevelTally& t) {
         t.expertWins = 98;
         // Given out of order on purpose: the note lists the seeds sorted, as 3 41.
         t.expertLostSeeds = {41, 3};
       },
       "7 Level8: the expert did not win for seeds 3 41"},
      {"casual 89% on Level 5", 4, [](LevelTally& t) { t.casualWins = 89; },
       "4 Level5: the casual player won 89/100 (89%), not 90% or more"},
      {"casual 89% on Level 6 is enough", 5, [](LevelTally& t) { t.casualWins = 89; }, ""},
      {"casual 50% on Level 6 is enough", 5, [](LevelTally& t) { t.casualWins = 50; }, ""},
      {"casual 49% on Level 20", 19, [](LevelTally& t) { t.casualWins = 49; },
       "19 Level20: the casual player won 49/100 (49%), not 50% or more"},
      {"idle wins Level 2", 1,
       [](LevelTally& t) {
         // Level 2 may be won by the idle player; the next case shows that from Level 3 on, one
         // run not lost is enough to break the rule.
         t.idleLosses = 0;
         t.idleNotLostSeeds = {1};
       },
       ""},
      {"idle wins Level 3", 2,
       [](LevelTally& t) {
         t.idleLosses = 99;
         t.idleNotLostSeeds = {5};
       },
       "2 Level3: the idle player did not lose for seeds 5"},
      {"idle loses a ball at 2.9 s", 0,
       [](LevelTally& t) {
         // Just under the limit of 3 s, with the seeds the note has to name.
         t.idleFirstLoss = 2.9;
         t.idleEarlyLossSeeds = {8, 9};
       },
       "0 Level1: the idle player lost a ball 2.9 s after the world started rolling, before 3 "
       "s, for seeds 8 9"},
      {"idle never loses a ball on Level 1", 0, [](LevelTally& t) { t.idleFirstLoss.reset(); }, ""},
      {"a win paid 89.7% of the count at the finish", 4,
       [](LevelTally& t) {
         // The share is a fraction of 1 and the note shows it as a percentage with one decimal,
         // 89.7%. The later case with exactly 0.9 passes, so the limit itself is allowed.
         t.finishKeptLeast = 0.897;
         t.finishSpillSeeds = {12};
       },
       "4 Level5: a win paid 89.7% of the count shown when the first ball entered the finish, "
       "not 90% or more, for seeds 12"},
      {"a win paid 90% of the count at the finish", 4,
       [](LevelTally& t) { t.finishKeptLeast = 0.9; }, ""},
      {"a crowd kept 49.5% of its peak", 19,
       [](LevelTally& t) {
         t.crowdKeptLeast = 0.495;
         t.crowdLostSeeds = {7, 3};
       },
       "19 Level20: the expert ended with 49.5% of a peak of 300 or more balls, not 50% or more, "
       "for seeds 3 7"},
      {"a crowd kept half of its peak", 19, [](LevelTally& t) { t.crowdKeptLeast = 0.5; }, ""},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, so one change cannot add to the notes of the next.
    std::vector<LevelTally> levels = twentyFine();
    c.change(levels[size_t(c.level)]);
    const std::vector<std::string> notes = game::ruleBreaches(levels);
    // True when the expected note has at least one character.
    if (*c.note) {
      // Exactly one note: a change must not set off a second rule. The ASSERT also guards
      // notes[0].
      ASSERT_EQ(notes.size(), 1u) << c.what;
      EXPECT_EQ(notes[0], c.note) << c.what;
    } else {
      EXPECT_TRUE(notes.empty()) << c.what << ": " << (notes.empty() ? "" : notes[0]);
    }
  }
}

TEST(LevelRules, TheSecondTenMustBeHarderForTheCasualPlayer) {
  std::vector<LevelTally> levels = twentyFine();
  // At 95% each level meets its own limit, so the only note can come from comparing the two
  // halves. Their means are equal, which shows that the second must be strictly lower.
  for (LevelTally& t : levels) t.casualWins = 95;
  const std::vector<std::string> notes = game::ruleBreaches(levels);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            "Levels 11-20: the casual player's mean win rate (95%) is not below that over "
            "Levels 1-10 (95%)");

  // Only checked when all twenty were played by the casual player.
  levels.pop_back();
  // Nineteen levels: the second half is incomplete, so the means are not compared.
  EXPECT_TRUE(game::ruleBreaches(levels).empty());
  levels = twentyFine();
  for (LevelTally& t : levels) t.casualWins = 95;
  // Twenty levels again, but one without casual runs. It must not count as a rate of 0%, and it
  // switches the comparison off.
  levels[3].casualRuns = levels[3].casualWins = 0;
  EXPECT_TRUE(game::ruleBreaches(levels).empty());
}

TEST(LevelRules, APlayerWithoutRunsBreaksNothing) {
  // With zero runs there is no share to work out, so the tally must pass and not be taken for a
  // player who won nothing.
  LevelTally t;  // Level 4, nobody played it
  t.index = 3;
  t.name = "Level4";
  EXPECT_TRUE(game::ruleBreaches({t}).empty());
}

}  // namespace
