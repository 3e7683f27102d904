// The shipped levels through their peaks. The autopilot plays every configured level, each in
// a fresh game, at the game's own time scales, one 60 fps frame at a time; every whole frame
// (its fixed physics steps, every script, the system schedule) is timed in the thread's CPU
// time. Each level that peaks at 300 balls or more gives one row, named after the level,
// with these counters:
// - peak_balls: the most balls alive at once;
// - peak_median_ms, peak_p99_ms: the frames with at least 90% of that peak alive;
// - multiply_median_ms, multiply_p99_ms: those of the peak's frames in which balls were added
//   (a gate spawning), the slowest kind;
// - level_frames, peak_frames, multiply_frames: how many frames each figure stands on.
// The levels are played before the rows are reported, so the rows of the levels under 300
// balls are simply absent. Run with --benchmark_format=json for the machine's reading;
// --level=N (1-based, may repeat) plays only those levels, for profiling one peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/level/shared_state.h"

namespace {

constexpr int kReportedPeak = 300;
constexpr double kPeakShare = 0.9;
constexpr int64_t kMaxFrames = 60 * 180;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(std::lround(p * double(values.size() - 1))))];
}

// This thread's CPU time: the machine's other work does not count.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

struct Frame {
  double ms;
  int balls;
  bool added;  // more balls alive than the frame before
};

struct LevelRun {
  std::string name;
  int peak = 0;
  std::vector<Frame> frames;
};

LevelRun play(int index) {
  game::SessionOptions options;
  options.autopilot = true;
  game::GameSession session(options);
  engine::RuntimeScope current(session.runtime());
  session.start();
  session.step();  // start-up: the player's data, level 1
  session.loadLevel(index);
  LevelRun run;
  int before = game::levelPlay().scoreCounter.score;
  for (int64_t frame = 0; frame < kMaxFrames && session.levelsEnded() == 0; ++frame) {
    const double start = threadMs();
    session.step();
    const double ms = threadMs() - start;
    const int balls = game::levelPlay().scoreCounter.score;
    run.frames.push_back({ms, balls, balls > before});
    run.peak = std::max(run.peak, balls);
    before = balls;
  }
  run.name = session.currentLevelName();
  return run;
}

void report(benchmark::State& state, const LevelRun& run) {
  for (auto _ : state) benchmark::DoNotOptimize(run.peak);
  std::vector<double> peak, multiply;
  for (const Frame& f : run.frames) {
    if (double(f.balls) < kPeakShare * double(run.peak)) continue;
    peak.push_back(f.ms);
    if (f.added) multiply.push_back(f.ms);
  }
  state.counters["peak_balls"] = run.peak;
  state.counters["level_frames"] = double(run.frames.size());
  state.counters["peak_frames"] = double(peak.size());
  state.counters["multiply_frames"] = double(multiply.size());
  state.counters["peak_median_ms"] = percentile(peak, 0.5);
  state.counters["peak_p99_ms"] = percentile(peak, 0.99);
  state.counters["multiply_median_ms"] = percentile(multiply, 0.5);
  state.counters["multiply_p99_ms"] = percentile(multiply, 0.99);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<int> only;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--level=", 0) == 0) {
      char* end = nullptr;
      const long level = std::strtol(arg.c_str() + 8, &end, 10);
      if (end == arg.c_str() + 8 || *end != '\0' || level < 1 || level > 1000) {
        std::fprintf(stderr, "level_bench: %s: expected --level=N, N from 1\n", arg.c_str());
        return 1;
      }
      only.push_back(int(level) - 1);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int levels = 0;
  {
    game::GameSession probe;  // reads the configuration
    engine::RuntimeScope current(probe.runtime());
    probe.start();
    levels = int(game::RootConfig::Instance().levelStorage->Levels.size());
  }
  std::vector<LevelRun> runs;
  for (int i = 0; i < levels; ++i)
    if (only.empty() || std::find(only.begin(), only.end(), i) != only.end())
      runs.push_back(play(i));
  for (const LevelRun& run : runs) {
    if (run.peak < kReportedPeak) continue;
    // The frames were timed while playing: one iteration reports them.
    benchmark::RegisterBenchmark(run.name.c_str(), report, run)->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
