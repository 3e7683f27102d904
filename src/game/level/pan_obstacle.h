#pragma once
// The pan obstacle: a pan that hits it is wrecked and the world stops.
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/script.h"

namespace game {

class FailGame : public engine::Script {
 public:
  engine::Handle<engine::GameObject> world;
  engine::Handle<engine::GameObject> firstPan;
  engine::Handle<engine::GameObject> secondPan;
  engine::PrefabRef paritcleTemplate1;
  engine::PrefabRef paritcleTemplate2;
  engine::Handle<engine::GameObject> pan;  // the pan now in play
  bool isFail = false;
  bool trigger = true;
  bool crashed = false;  // the pan hit this obstacle in this level

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void Update() override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerPanObstacleTypes(engine::ComponentRegistry& registry);

}  // namespace game
