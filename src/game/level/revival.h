#pragma once
// A lost level that goes on: what a revival grants on the level's side.
namespace game {

struct LevelRevival {
  static constexpr int kBalls = 10;
  static constexpr const char* kBallTemplate = "prefabs/ball.json";
  // After a rewind, the finish (or the obstacle or piece in the way) lies this much rolling
  // ahead of the pan: 3 s of real time at the play speed.
  static constexpr float kLeadGameSeconds = 6.6f;
  // No piece of the world lies closer than this to the pan along x just after a rewind.
  static constexpr float kClearance = 6;

  // The revivals of the current level attempt: levelPlay().levelRevival.count.

  // Makes the lost level winnable again and resumes it. A pan wrecked by an obstacle comes
  // back, and a world left without a way on (held by the wreck, stopped with the finish
  // behind the pan, or with the piece that destroyed the balls still on the pan) rolls back
  // until that obstacle, the finish or the piece lies kLeadGameSeconds ahead, and rolls on;
  // the finish watch starts its grace afresh. Then
  // kBalls balls drop onto the pan in play where it stands (under the level object), are
  // counted, and the game clock runs again. Throws std::logic_error when the level has no
  // pan.
  static void Revive();
};

}  // namespace game
