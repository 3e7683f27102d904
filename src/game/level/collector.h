#pragma once
// The collectors: they pull the balls that enter them towards a target.
#include "engine/physics/components.h"
#include "engine/script.h"
#include "game/level/ball.h"

namespace game {

class CollectSphere : public engine::Script {
 public:
  engine::Handle<engine::Transform> target;
  float power = 0;

  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  // Unit vector from the ball towards the target (zero when they coincide).
  engine::Vector3 towardsTarget(const Sphere& ball) const;
};

// Like CollectSphere, but the pull replaces the ball's velocity.
class CollectSphereStrong : public CollectSphere {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerCollectorTypes(engine::ComponentRegistry& registry);

}  // namespace game
