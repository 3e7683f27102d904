#pragma once
// The finish watch: it loses a level whose balls can no longer reach the finish.
#include "engine/script.h"

namespace game {

// Ends a level whose balls can no longer reach the finish: once the world has stopped (at its
// final stop, or held by a pan failure) and no ball has entered the victory volume for
// `graceSeconds` of game time, the level is lost. Without it, balls left anywhere the
// finish does not sweep would keep the level open for ever.
class FinishWatch : public engine::Script {
 public:
  float graceSeconds = 5;
  float stoppedSeconds = 0;  // game time since the world stopped

  void Update() override;

 private:
  bool rolled_ = false;  // the world has rolled in this level
};

// Registers this file's scripts (called by registerGameTypes).
void registerFinishWatchTypes(engine::ComponentRegistry& registry);

}  // namespace game
