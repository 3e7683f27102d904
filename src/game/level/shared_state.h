#pragma once
// Values the level's scene scripts, the level loader and the victory step share for the
// whole process. The scripts that own them add their behaviour around these fields.
#include "engine/math.h"

namespace game {

class ScoreCounter {
 public:
  static inline int score = 1;          // balls alive in the level
  static inline bool isFinish = false;  // a ball reached the finish; the count is frozen
};

class WorldMove {
 public:
  static inline bool isStartMoving = false;  // the level's world is rolling
  static inline float speed = 0;
};

class WorldMoveSimple {
 public:
  static inline bool isStartMoving = false;
  static inline float speed = 0;
};

class InputSystem {
 public:
  static inline bool DisallowInput = false;
  static inline bool IsMove = false;
  static inline engine::Vector2 DeltaPosition{0, 0};
};

// Game-time speeds the level play uses.
struct LevelTimeScale {
  static constexpr float kPlay = 2.2f;
  static constexpr float kFinalCamera = 1.6f;
  static constexpr float kDefeat = 0.0f;
};

}  // namespace game
