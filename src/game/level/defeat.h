#pragma once
// The defeat of a level, and what caused it.

namespace game::level {

// Loses the level: freezes game time and requests the defeat; `who` names the caller in
// errors. Does nothing once game time is frozen, so a defeat is requested once.
void declareDefeat(const char* who);

// Why the level in the current scene is lost: a pan that hit an obstacle outweighs the balls
// it then spilled; else no balls left, else balls that never reached the finish.
enum class DefeatCause { BallsLost, PanCrashed, FinishMissed };
DefeatCause defeatCause();

}  // namespace game::level
