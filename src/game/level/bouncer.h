#pragma once
// The bouncer: a ball that hits it is thrown up or down.
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

class AddForceToSphere : public engine::Script {
 public:
  float power = 0;
  engine::Handle<engine::RigidBody> physicsBody;  // the last ball bounced

  void OnCollisionEnter(const engine::Collision& collision) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerBouncerTypes(engine::ComponentRegistry& registry);

}  // namespace game
