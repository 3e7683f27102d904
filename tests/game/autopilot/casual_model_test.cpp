// The casual player's model: how late it knows a piece, how fast its finger goes, and that
// its draws depend on the seed alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/autopilot/casual.h"

namespace {

using game::CasualDice;
using game::CasualModel;
using game::Noticing;
using game::Stroke;

// The reaction times of `count` pieces all first seen at t = 10, to the millisecond.
std::vector<double> reactionTimes(uint32_t seed, int count) {
  const CasualModel model;
  CasualDice dice(seed);
  Noticing noticing(model);
  std::vector<int> pieces(static_cast<size_t>(count));
  for (int& piece : pieces) noticing.see(&piece, 10, dice);
  std::vector<double> times;
  for (const int& piece : pieces) {
    double t = 10;
    while (!noticing.knows(&piece, t)) t += 0.001;
    times.push_back(t - 10);
  }
  return times;
}

TEST(CasualModel, KnowsAPieceOnlyAReactionTimeAfterFirstSeeingIt) {
  const std::vector<double> times = reactionTimes(7, 200);
  const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
  EXPECT_GE(*fastest, 0.2 - 0.001);
  EXPECT_LE(*slowest, 0.45 + 0.001);
  // Spread over the range, not one fixed delay.
  EXPECT_LT(*fastest, 0.23);
  EXPECT_GT(*slowest, 0.42);

  // Seeing it again does not restart the clock; forgetting it (gone from the scene) does.
  const CasualModel model;
  CasualDice dice(1);
  Noticing noticing(model);
  int piece = 0;
  EXPECT_FALSE(noticing.knows(&piece, 0));
  noticing.see(&piece, 0, dice);
  noticing.see(&piece, 0.3, dice);
  EXPECT_TRUE(noticing.knows(&piece, 0.46));
  noticing.keepOnly({});
  EXPECT_FALSE(noticing.knows(&piece, 0.46));
}

TEST(CasualModel, DrawsDependOnTheSeedAlone) {
  EXPECT_EQ(reactionTimes(3, 30), reactionTimes(3, 30));
  EXPECT_NE(reactionTimes(3, 30), reactionTimes(4, 30));
}

TEST(CasualModel, AStrokeNeverOutrunsTheFingerAndEndsWhereItWasMeant) {
  struct Case {
    float pixels, maxSpeed;
  };
  // Short strokes take the shortest time; long ones stretch to keep to the speed.
  for (const Case c : {Case{40, 1500}, Case{-150, 1500}, Case{900, 1500}, Case{-1000, 750}}) {
    const Stroke stroke = Stroke::plan(c.pixels, c.maxSpeed, 0.4);
    EXPECT_GE(stroke.seconds, 0.4) << c.pixels;
    const double frame = 1.0 / 60;
    float fastest = 0;
    for (double t = 0; t < stroke.seconds + frame; t += frame)
      fastest = std::max(fastest, std::abs(stroke.offsetAt(t + frame) - stroke.offsetAt(t)));
    EXPECT_LE(fastest / frame, c.maxSpeed * 1.001) << c.pixels;
    EXPECT_GT(fastest / frame, 0.5f * std::min(c.maxSpeed, std::abs(c.pixels) / 0.4f))
        << c.pixels << ": the finger barely moves";
    EXPECT_FLOAT_EQ(stroke.offsetAt(0), 0);
    EXPECT_FLOAT_EQ(stroke.offsetAt(stroke.seconds), c.pixels);
    EXPECT_FLOAT_EQ(stroke.offsetAt(stroke.seconds + 1), c.pixels);
  }
}

}  // namespace
