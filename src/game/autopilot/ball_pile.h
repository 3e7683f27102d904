#pragma once
// The game frame at the ball cap, as the benchmarks measure it (bench/game_bench and
// `panroll bench-frame`, which also runs in the browser): level 1 playing in a headless
// session, the balls piled on a 12 x 12 tray that is the physics reference frame, at the
// play time scale of 2.2. The level's world is held still (the pans never start it), so it
// never reaches its stop point, whose camera switch drops the time scale to 1.6.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/autopilot/session.h"

namespace game {

// Frames the pile settles for before the play time scale is set.
constexpr int kBallPileSettleFrames = 120;

// On a started session: starts level 1, pours `count` balls on the tray, lets them settle
// and sets the play time scale. Throws AssetError for bad assets.
void setUpBallPile(GameSession& session, int count);

// After a frame of the pile: why it no longer is the measured case (the time scale left
// the play scale), or nothing.
std::optional<std::string> ballPileLeftCase(int64_t frame);

// Per-frame times in milliseconds, summarised (the quantiles are nearest-rank below).
struct FrameTimes {
  double mean = 0, median = 0, p99 = 0;
};
FrameTimes summarizeFrameTimes(std::vector<double> frameMs);  // zeros for no frames

}  // namespace game
