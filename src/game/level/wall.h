#pragma once
// The wall: it throws back `ballCountToDestroyWall` balls, and the next ball in breaks it.
#include <string>

#include "engine/anim/tweener.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/script.h"

namespace game {

class DeleteSphereWall : public engine::Script {
 public:
  int ballCountToDestroyWall = 0;
  engine::Handle<engine::TextLabel> wallText;
  engine::AssetRef<engine::Material> shaderForContactedSphere;
  engine::Handle<engine::RigidBody> physicsBody;  // the last ball that hit
  engine::Handle<engine::Tweener> hitShake;       // optional: shakes and flashes on each hit
  engine::PrefabRef hitPuff;  // optional: a presentation puff where each ball hits

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void show(const std::string& text);
};

// Registers this file's scripts (called by registerGameTypes).
void registerWallTypes(engine::ComponentRegistry& registry);

}  // namespace game
