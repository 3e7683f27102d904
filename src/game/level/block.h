#pragma once
// The block: a ball that touches it is destroyed.
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/script.h"

namespace game {

class ContactWithBlock : public engine::Script {
 public:
  // Through the pool when its root is a pooled effect, else cloned into the container.
  engine::PrefabRef deathSphereParticle;
  static constexpr float kDeathEffectLifeTime = 1.0f;
  engine::Handle<engine::GameObject> deathGameobjecContainer;
  int particalInstatiate = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerBlockTypes(engine::ComponentRegistry& registry);

}  // namespace game
