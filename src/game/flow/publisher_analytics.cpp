/*
 * Sends the game's start and finish reports to the callbacks held in the current runtime's state,
 * and writes a report to the log when its callback is empty.
 */
#include "game/flow/publisher_analytics.h"

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace game {

namespace {
// The current runtime's.
PublisherAnalytics::Sdk& sdk() {
  return engine::Runtime::current().state<PublisherAnalytics::Sdk>();
}
}  // namespace

void PublisherAnalytics::setSdk(Sdk s) {
  sdk() = std::move(s);
}

void PublisherAnalytics::OnGameStarted(int levelNumber) {
  // The callback takes the level as text, so both branches share this string: 5 becomes "5".
  std::string level = fmt::format("{0}", levelNumber);
  if (sdk().gameStarted) {
    sdk().gameStarted(level);
  } else {
    engine::Log::instance().info("PublisherSDK.GameStarted(level: " + level + ")");
  }
}

void PublisherAnalytics::OnGameFinished(bool isWin, float score) {
  if (sdk().gameFinished) {
    sdk().gameFinished(isWin, score);
  } else {
    engine::Log::instance().info(
        fmt::format("PublisherSDK.GameFinished(win: {}, score: {})", isWin, score));
  }
}

}  // namespace game
