#include "game/autopilot/daily_maker.h"

#include <fmt/format.h>

#include <chrono>

#include "engine/assets_root.h"
#include "engine/resources.h"
#include "game/autopilot/level_check.h"

namespace game {

DailyLevelMaker::DailyLevelMaker(DailyLevel& daily, const std::string& date, bool onThread)
    : daily_(daily) {
  daily_.making(parseDate(date, "daily level"));
  if (onThread) {
    thread_ = std::thread([this, date] { make(date); });
  } else {
    make(date);
  }
}

DailyLevelMaker::~DailyLevelMaker() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void DailyLevelMaker::make(const std::string& date) {
  const auto start = std::chrono::steady_clock::now();
  try {
    engine::Resources assets(engine::assetsRoot());
    LevelAttempt made = makeDailyLevel(assets, date, &cancel_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    daily_.ready(std::move(made.level.document),
                 fmt::format("{} (seed {}, difficulty {}, {}, peak {}) made in {:.1f} s", date,
                             made.level.seed, made.level.difficulty, made.level.kind,
                             made.level.peak, seconds));
  } catch (const std::exception& error) {
    daily_.unavailable(error.what());
  }
}

}  // namespace game
