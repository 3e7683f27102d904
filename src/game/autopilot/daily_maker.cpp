/*
 * Runs the making of one day's level, either on a worker thread or inside the constructor, and
 * reports the outcome to the shared DailyLevel as ready or unavailable. The cancel flag links the
 * destructor to the work: it is polled while runs are played.
 */
#include "game/autopilot/daily_maker.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#ifdef __linux__
#include <sched.h>
#endif

#include "engine/assets_root.h"
#include "engine/resources.h"
#include "game/autopilot/level_check.h"

namespace game {

DailyLevelMaker::DailyLevelMaker(DailyLevel& daily, const std::string& date, bool onThread,
                                 int jobs)
    : daily_(daily) {
  // The date is parsed before the thread exists, so a bad one throws to the caller. Announcing the
  // making first also means it cannot overwrite a finished result.
  daily_.making(parseDate(date, "daily level"));
  if (onThread) {
    // The date is copied, since the caller's string may be gone before the thread reads it.
    thread_ = std::thread([this, date, jobs] { make(date, jobs); });
  } else {
    make(date, jobs);
  }
}

int DailyLevelMaker::spareCores(int kept) {
#ifdef __EMSCRIPTEN__
  (void)kept;
  return 1;  // the page has no threads
#else
  // hardware_concurrency may return 0 when it cannot tell.
  int cores = int(std::max(1u, std::thread::hardware_concurrency()));
#ifdef __linux__
  // A process held to fewer cores (taskset, a container) is told so by its affinity.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
  // With 8 cores, an affinity of 4 and 1 kept, this gives 3.
  return std::max(1, cores - kept);
#endif
}

DailyLevelMaker::~DailyLevelMaker() {
  // The flag must be set before the join, or the wait would last for the whole making.
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void DailyLevelMaker::make(const std::string& date, int jobs) {
  const auto start = std::chrono::steady_clock::now();
  // An exception leaving a thread's function would end the process, so failures become the reason
  // stored in `daily_`.
  try {
    engine::Resources assets(engine::assetsRoot());
    LevelAttempt made = makeDailyLevel(assets, date, &cancel_, jobs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The same clamp as in makeDailyLevel, so that the message agrees with it.
    const int threads = std::clamp(jobs, 1, kDailyRuns);  // as many as the check may use
    daily_.ready(
        std::move(made.level.document),
        fmt::format("{} (seed {}, difficulty {}, {}, peak {}) made in {:.1f} s on {} "
                    "thread{}",
                    date, made.level.seed, made.level.difficulty, made.level.kind, made.level.peak,
                    seconds, threads == 1 ? "one" : "up to " + std::to_string(threads),
                    threads == 1 ? "" : "s"));
  } catch (const std::exception& error) {
    daily_.unavailable(error.what());
  }
}

}  // namespace game
