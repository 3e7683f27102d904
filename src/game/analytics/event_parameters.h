/*
 * Holds event parameters as a vector of pairs, not a map, because a vector keeps the order of
 * insertion. It does not reject duplicate names either, so whoever fills the list keeps them
 * unique.
 */
#pragma once
// Parameter sets of the level start and finish analytics events, in their fixed order.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace game {

using EventParameterValue = std::variant<int, bool, std::string>;
using EventParameterMap = std::vector<std::pair<std::string, EventParameterValue>>;

// Default construction leaves the list empty; the other constructor fills in all eight entries.
struct EventLevelStartParameters {
  EventLevelStartParameters() = default;
  EventLevelStartParameters(int levelNumber, std::string levelName, int levelCount,
                            std::string levelDiff, int levelLoop, bool levelRandom,
                            std::string levelType, std::string gameMode);
  EventParameterMap Parameters;
};

// Starts with the same eight entries as the start event, followed by result, time, progress and
// continue.
struct EventLevelFinishParameters {
  EventLevelFinishParameters() = default;
  EventLevelFinishParameters(int levelNumber, std::string levelName, int levelCount,
                             std::string levelDiff, int levelLoop, bool levelRandom,
                             std::string levelType, std::string gameMode, std::string result,
                             int gameTime, int levelProgress, int continueForAd);
  EventParameterMap Parameters;
};

}  // namespace game
