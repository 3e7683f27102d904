#pragma once
// The zones balls pass through: removal, collision on and off, ranges switched off, and the
// side check.
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

class DeleteSphere : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

class ActivateBallCollision : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

class DeActivateBallCollision : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

// Marks objects a DeactivateBallRange zone switches off.
class BallRange : public engine::Script {};

class DeactivateBallRange : public engine::Script {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class CheckSide : public engine::Script {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerZoneTypes(engine::ComponentRegistry& registry);

}  // namespace game
