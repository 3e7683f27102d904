// A game frame at the ball cap: the game scene with level 1 playing and 1000 balls piled on
// a tray (the physics reference frame), at the play time scale of 2.2 (game/autopilot/
// ball_pile.h; `panroll bench-frame` runs the same scene, also in the browser). Each
// iteration is one 60 fps frame: the fixed physics steps it holds, every script, the system
// schedule.
//
// Every timed frame is that case: the level's world is held still, so it never reaches its
// stop point nor stops after rolling, which the finish watch takes for a defeat (scale 0);
// a frame at any other scale stops the run with an error. Reported: the mean (Google Benchmark's
// time), and the median and 99th percentile of the frames as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/ball_pile.h"
#include "game/autopilot/session.h"
#include "game/level/ball.h"

namespace {

void BM_GameFrameWith1000Balls(benchmark::State& state) {
  game::GameSession session;
  engine::RuntimeScope current(session.runtime());
  session.start();
  game::setUpBallPile(session, int(state.range(0)));
  engine::Scene& scene = session.runtime().scene();
  std::vector<double> frameMs;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    session.step();
    auto end = std::chrono::steady_clock::now();
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    if (auto why = game::ballPileLeftCase(int64_t(frameMs.size()))) {
      static std::string kept;
      kept = *why;
      state.SkipWithError(kept.c_str());
      break;
    }
  }
  if (!frameMs.empty()) {
    game::FrameTimes times = game::summarizeFrameTimes(frameMs);
    state.counters["median_ms"] = times.median;
    state.counters["p99_ms"] = times.p99;
  }
  state.counters["balls"] = double(scene.findObjectsOfType<game::Sphere>().size());
  state.counters["time_scale"] = double(engine::Time::timeScale());
}
BENCHMARK(BM_GameFrameWith1000Balls)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
