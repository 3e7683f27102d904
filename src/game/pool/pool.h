#pragma once
// The object pool: scene objects spawned for Game entities and reused instead of destroyed.
// A request (PoolTemplateToIntantiate: a prefab whose root carries a SceneScriptAdv, and a
// lifetime) gets an object from the pool, cloning one only when none waits; the object
// binds to the entity and goes back to the pool when the entity is marked
// DestroySceneObject, by its lifetime running out or by any other code. The short-lived
// effects of the levels (a ball's death puff, a gate's pass flash, the finish confetti) go
// this way.
#include <map>
#include <string>
#include <vector>

#include "engine/component_type.h"
#include "engine/handle.h"
#include "engine/prefab.h"
#include "engine/script.h"
#include "game/generated/contexts.h"

namespace game {

class IInitSceneObject {
 public:
  virtual ~IInitSceneObject() = default;
  virtual void Init(GameEntity& entity) = 0;
};

// A script that can stand for a Game entity and be pooled.
class SceneScriptAdv : public engine::Script,
                       public IInitSceneObject,
                       public IDestroySceneObjectListener {
 public:
  // The bound entity; set by Init, cleared when the object is released.
  GameEntity* gameEntity = nullptr;

  // Binds to the entity: links the scene object to it and listens for DestroySceneObject.
  void Init(GameEntity& entity) override;
  // Unbinds; back to the pool when the entity has PoolObject, else the object is destroyed.
  void OnDestroySceneObject(GameEntity& entity) override;
  void OnDestroy() override;
};

class GamePoolService {
 public:
  // The current runtime's pool, "MainPool". Its objects and their parent are held by
  // handles, so a scene that goes takes them along and leaves nothing dangling here.
  static GamePoolService& Instance();
  GamePoolService() : GamePoolService("MainPool") {}
  explicit GamePoolService(std::string name) : _name(std::move(name)) {}

  // An active object of `prefab`, from the pool when one waits there (the last returned
  // first), else a new clone under the pool's parent named after the prefab's root. A
  // non-empty `name` renames it. A prefab whose root is marked "presentation" (a purely
  // visual effect) waits under a parent of its own, "MainPoolPresentation", which is a
  // presentation object too, so such effects never touch the game's objects or state hash. Throws
  // std::invalid_argument for an empty reference or a prefab whose root carries no SceneScriptAdv.
  SceneScriptAdv& SpawnObject(const engine::PrefabRef& prefab, const std::string& name);
  // Deactivates the object and keeps it for reuse under its current name; an object that
  // is already in the pool stays there once.
  void ReturnToPool(SceneScriptAdv& object);

  std::string ToString() const { return "GamePool: " + _name; }
  // Objects waiting under `name` (for tests and the benchmark).
  size_t waiting(const std::string& name);

 private:
  engine::Transform& poolTransform();
  engine::Transform& presentationTransform();
  engine::Transform& parentFor(bool presentation) {
    return presentation ? presentationTransform() : poolTransform();
  }
  std::vector<engine::Handle<SceneScriptAdv>>& stack(const std::string& key);

  std::string _name;
  engine::Handle<engine::Transform> _poolTransform;
  engine::Handle<engine::Transform> _presentationTransform;
  std::map<std::string, std::vector<engine::Handle<SceneScriptAdv>>> _pool;
};

class CreatePoolObjectSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit CreatePoolObjectSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity&) override { return true; }
  void act(std::vector<GameEntity*>& entities) override;
};

// Counts lifetimes down in game time; an object whose time is up is released this frame.
class DestroyPoolObjectLifeTimeSystem : public ecs::IExecuteSystem {
 public:
  explicit DestroyPoolObjectLifeTimeSystem(Contexts& contexts);
  void execute() override;

 private:
  ecs::Group<GameEntity>& living_;
  std::vector<GameEntity*> buffer_;
};

class PoolSystemGroup : public ecs::Systems {
 public:
  explicit PoolSystemGroup(Contexts& contexts);
};

// A pooled effect: placed at its entity's TransformPosition, it plays its particle systems
// and sounds afresh each time it is spawned.
class PooledEffect : public SceneScriptAdv {
 public:
  void Init(GameEntity& entity) override;
};

// A purely visual burst in the world (a gate's pass, a wall's hit): its prefab's root is
// marked "presentation", so it is spawned straight from the pool with no Game entity and goes
// back once its particles are done; neither the game's objects, its random numbers nor the
// state hash see it.
class PresentationBurst : public SceneScriptAdv {
 public:
  // Plays the effect afresh at `position`; a `tint` recolours its particles (alpha kept).
  void Play(engine::Vector3 position, const engine::Color* tint);
  void Update() override;

 private:
  bool playing_ = false;
};

// A `PresentationBurst` of `effect` at a world position, tinted when `tint` is given. An
// empty reference does nothing; a prefab whose root is not a presentation burst throws.
void playPresentationBurst(const engine::PrefabRef& effect, engine::Vector3 position,
                           const engine::Color* tint = nullptr);

// Asks the pool for `effect` at a world position for `lifeTime` seconds of game time; the
// object appears when the pool group next runs (this frame, for physics callbacks).
void spawnPooledEffect(const engine::PrefabRef& effect, engine::Vector3 position, float lifeTime);

// Whether a prefab's root carries a SceneScriptAdv, so that the pool can hold it.
bool isPoolable(const engine::Prefab& prefab);

// Unbinds every pooled object of the scene from its entity before the contexts go.
void forgetPooledEntities();

void registerPoolTypes(engine::ComponentRegistry& registry);

}  // namespace game
