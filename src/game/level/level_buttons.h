#pragma once
// The level's quit and restart operations.
#include "engine/script.h"

namespace game {

class UIbutton : public engine::Script {
 public:
  void Exit();
  void Restart();
};

// Registers this file's scripts (called by registerGameTypes).
void registerLevelButtonTypes(engine::ComponentRegistry& registry);

}  // namespace game
