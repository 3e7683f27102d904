#pragma once
// Values the level's scene scripts, the level loader and the victory step share: the ball
// count and finish flag of ScoreCounter, the motion flags of WorldMove and WorldMoveSimple,
// the drag InputSystem samples and the revivals of LevelRevival. They are the game's
// "static fields", kept once per runtime (levelPlay()), so two games never share them.
#include "engine/math.h"

namespace game {

// Game-time speeds the level play uses.
struct LevelTimeScale {
  static constexpr float kPlay = 2.2f;
  static constexpr float kFinalCamera = 1.6f;
  static constexpr float kDefeat = 0.0f;
};

struct LevelPlay {
  struct Score {
    int score = 1;          // balls alive in the level
    bool isFinish = false;  // a ball reached the finish; the count is frozen
    // The time scale the defeat froze, so that a revival resumes the level at its own speed.
    float timeScaleBeforeDefeat = 0;
  };
  struct World {
    bool isStartMoving = false;  // the level's world is rolling
    float speed = 0;             // the world speed of the current level
  };
  struct Drag {
    bool DisallowInput = false;           // while true, the drag sampling does nothing
    bool IsMove = false;                  // a single finger is dragging
    engine::Vector2 DeltaPosition{0, 0};  // the last frame's drag, times the sensitivity
  };
  struct Revival {
    // Revivals of the current level attempt; a level load sets it back to 0. The
    // level-finish analytics report it as the level's continues.
    int count = 0;
  };

  Score scoreCounter;     // ScoreCounter.score, .isFinish
  World worldMove;        // WorldMove.isStartMoving, .speed
  World worldMoveSimple;  // WorldMoveSimple.isStartMoving, .speed
  Drag inputSystem;       // InputSystem.DisallowInput, .IsMove, .DeltaPosition (written by it only)
  Revival levelRevival;   // LevelRevival.count
};

// The current runtime's level-play values (engine::Runtime::state<LevelPlay>()).
LevelPlay& levelPlay();

}  // namespace game
