#pragma once
// The driver: a scene script that owns the root schedule and runs its phases.
#include <memory>

#include "engine/script.h"
#include "game/generated/contexts.h"

namespace game {

class GameCoreSystems : public ecs::Systems {
 public:
  explicit GameCoreSystems(Contexts& contexts);
};

class ApplicationStartGroupSystems : public ecs::Systems {
 public:
  explicit ApplicationStartGroupSystems(Contexts& contexts);
};

class GameCore : public engine::Script {
 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

  GameCoreSystems* systems() const { return _gameCoreSystems.get(); }

 private:
  Contexts* _contexts = nullptr;
  std::unique_ptr<GameCoreSystems> _gameCoreSystems;
};

// Registers GameCore (called by registerGameTypes).
void registerGameCoreTypes(engine::ComponentRegistry& registry);

}  // namespace game
