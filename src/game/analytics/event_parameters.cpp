/*
 * Builds the ordered name and value lists of the level start and finish events. One helper makes
 * the eight shared entries, so both events carry them under the same names and in the same order,
 * and the finish event appends its four results.
 */
#include "game/analytics/event_parameters.h"

namespace game {

namespace {
// The strings are taken by value, so the constructors can move theirs in.
EventParameterMap levelParameters(int levelNumber, std::string levelName, int levelCount,
                                  std::string levelDiff, int levelLoop, bool levelRandom,
                                  std::string levelType, std::string gameMode) {
  // The list keeps this order, and AnalyticsEventLog writes it out unchanged. Each value keeps its
  // own type: an int stays a number, a bool a truth value and a std::string text.
  return {{"level_number", levelNumber},
          {"level_name", std::move(levelName)},
          {"level_count", levelCount},
          {"level_diff", std::move(levelDiff)},
          {"level_loop", levelLoop},
          {"level_random", levelRandom},
          {"level_type", std::move(levelType)},
          {"game_mode", std::move(gameMode)}};
}
}  // namespace

EventLevelStartParameters::EventLevelStartParameters(int levelNumber, std::string levelName,
                                                     int levelCount, std::string levelDiff,
                                                     int levelLoop, bool levelRandom,
                                                     std::string levelType, std::string gameMode)
    : Parameters(levelParameters(levelNumber, std::move(levelName), levelCount,
                                 std::move(levelDiff), levelLoop, levelRandom, std::move(levelType),
                                 std::move(gameMode))) {}

EventLevelFinishParameters::EventLevelFinishParameters(int levelNumber, std::string levelName,
                                                       int levelCount, std::string levelDiff,
                                                       int levelLoop, bool levelRandom,
                                                       std::string levelType, std::string gameMode,
                                                       std::string result, int gameTime,
                                                       int levelProgress, int continueForAd)
    : Parameters(levelParameters(levelNumber, std::move(levelName), levelCount,
                                 std::move(levelDiff), levelLoop, levelRandom, std::move(levelType),
                                 std::move(gameMode))) {
  // Appended after the shared eight, so the finish list has twelve entries.
  Parameters.emplace_back("result", std::move(result));
  Parameters.emplace_back("time", gameTime);
  Parameters.emplace_back("progress", levelProgress);
  Parameters.emplace_back("continue", continueForAd);
}

}  // namespace game
