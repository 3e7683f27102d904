#pragma once
// A lost level that goes on: what a revival grants on the level's side.
namespace game {

struct LevelRevival {
  static constexpr int kBalls = 10;
  static constexpr const char* kBallTemplate = "prefabs/ball.json";

  // The revivals of the current level attempt: levelPlay().levelRevival.count.

  // Drops kBalls balls onto the pan in play where it stands (under the level object),
  // counts them, and resumes the game clock at the speed the defeat froze. Throws
  // std::logic_error when the level has no pan.
  static void Revive();
};

}  // namespace game
