#pragma once
// The game's two reports to the publisher analytics SDK. The SDK is not part of this
// build; the stand-in writes each call to the log.
#include <functional>
#include <string>

namespace game {

class PublisherAnalytics {
 public:
  static void OnGameStarted(int levelNumber);
  static void OnGameFinished(bool isWin, float score);

  // Where the calls go: the SDK's game-started (level text) and game-finished operations.
  struct Sdk {
    std::function<void(const std::string& level)> gameStarted;
    std::function<void(bool isWin, float score)> gameFinished;
  };
  static void setSdk(Sdk sdk);  // empty members fall back to the logging stand-in
};

}  // namespace game
