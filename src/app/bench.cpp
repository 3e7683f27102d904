// `panroll bench-frame`: the game frame at the ball cap, timed in this build (native, or
// WebAssembly in the browser, where the page's ?bench=N runs it).

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/commands.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/autopilot/ball_pile.h"
#include "game/autopilot/session.h"
#include "game/level/ball.h"

namespace app {

int benchFrame(const BenchOptions& options) {
  if (options.balls < 1 || options.frames < 1)
    throw std::runtime_error("bench-frame: --balls and --frames must be at least 1");
  engine::TerminalPrinter errors{stderr, engine::TerminalPrinter::Which::ErrorsOnly};
  game::GameSession session;
  engine::RuntimeScope current(session.runtime());
  session.start();
  game::setUpBallPile(session, options.balls);
  std::vector<double> frameMs;
  frameMs.reserve(std::size_t(options.frames));
  for (int i = 0; i < options.frames; ++i) {
    auto start = std::chrono::steady_clock::now();
    session.step();
    auto end = std::chrono::steady_clock::now();
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    if (auto why = game::ballPileLeftCase(i + 1)) throw std::runtime_error("bench-frame: " + *why);
  }
  game::FrameTimes times = game::summarizeFrameTimes(frameMs);
  // The balls still on the tray (and the level's own): a pile that fell apart costs less.
  const size_t alive = session.runtime().scene().findObjectsOfType<game::Sphere>().size();
  std::printf(
      "bench-frame: %d balls, %d frames after %d to settle: median %.3f ms, p99 %.3f ms, "
      "mean %.3f ms; %zu balls at the end\n",
      options.balls, options.frames, game::kBallPileSettleFrames, times.median, times.p99,
      times.mean, alive);
  std::fflush(stdout);
  return 0;
}

}  // namespace app
