#pragma once
// Values the level's scene scripts, the level loader and the victory step share for the
// whole process: the statics of ScoreCounter, WorldMove, WorldMoveSimple and InputSystem,
// and the time scales of level play.
#include "game/level/finish_scripts.h"
#include "game/level/pan_scripts.h"

namespace game {

// Game-time speeds the level play uses.
struct LevelTimeScale {
  static constexpr float kPlay = 2.2f;
  static constexpr float kFinalCamera = 1.6f;
  static constexpr float kDefeat = 0.0f;
};

}  // namespace game
