// A shipped level through its 1000-ball peak. The autopilot plays the last level of the
// configured list at the game's own time scales, one 60 fps frame at a time; every whole
// frame (its fixed physics steps, every script, the system schedule) is timed, and the frames
// with 900 or more balls alive give the figures: their median and p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/level/shared_state.h"

namespace {

constexpr int kPeakBalls = 900;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void BM_LastLevelThroughItsPeak(benchmark::State& state) {
  std::vector<double> peakFrames;
  int peak = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    game::SessionOptions options;
    options.autopilot = true;
    game::GameSession session(options);
    engine::RuntimeScope current(session.runtime());
    session.start();
    session.step();  // start-up: the player's data, level 1
    const int last = int(game::RootConfig::Instance().levelStorage->Levels.size()) - 1;
    session.loadLevel(last);
    constexpr int64_t kMaxFrames = 60 * 120;
    for (frames = 0; frames < kMaxFrames && session.levelsEnded() == 0; ++frames) {
      const auto start = std::chrono::steady_clock::now();
      session.step();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      peak = std::max(peak, game::levelPlay().scoreCounter.score);
      if (game::levelPlay().scoreCounter.score >= kPeakBalls) peakFrames.push_back(ms);
    }
  }
  state.counters["peak_balls"] = peak;
  state.counters["level_frames"] = double(frames);
  state.counters["peak_frames"] = double(peakFrames.size());
  state.counters["peak_median_ms"] = percentile(peakFrames, 0.5);
  state.counters["peak_p99_ms"] = percentile(peakFrames, 0.99);
}
BENCHMARK(BM_LastLevelThroughItsPeak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
