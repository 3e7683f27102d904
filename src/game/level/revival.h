#pragma once
// A lost level that goes on: what a revival grants on the level's side.
namespace game {

struct LevelRevival {
  static constexpr int kBalls = 10;
  static constexpr const char* kBallTemplate = "prefabs/ball.json";

  // Revivals of the current level attempt; a level load sets it back to 0. The
  // level-finish analytics report it as the level's continues.
  static inline int count = 0;

  // Drops kBalls balls onto the pan in play where it stands (under the level object),
  // counts them, and resumes the game clock at the speed the defeat froze. Throws
  // std::logic_error when the level has no pan.
  static void Revive();
};

}  // namespace game
