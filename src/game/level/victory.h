#pragma once
// The victory volume: the first ball in wins the level.
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

class VictoryTrigger : public engine::Script {
 public:
  bool isSphereEnter = false;

  void OnTriggerEnter(engine::Collider& other) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerVictoryTypes(engine::ComponentRegistry& registry);

}  // namespace game
