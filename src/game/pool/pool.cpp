/*
 * Hands out scene objects cloned from prefabs, keeps released ones by name for the next request,
 * and ties them to Game entities while they are in use. An entity's request is met by
 * CreatePoolObjectSystem, which spawns the object, binds it through Init and marks the entity
 * PoolObject. The countdown system later marks the entity DestroySceneObject, and the listener
 * unbinds the object and returns it. A presentation burst needs no entity: it is spawned, played,
 * and returns itself from Update once its particles are dead. Both paths share the name-keyed
 * lists of GamePoolService, so an object's name decides where it waits.
 */
#include "game/pool/pool.h"

#include <algorithm>
#include <stdexcept>
#include <typeindex>

#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace game {

void registerPoolTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, SceneScriptAdv);
  ENGINE_COMPONENT_EXTENDS(registry, PooledEffect, SceneScriptAdv);
  ENGINE_COMPONENT_EXTENDS(registry, PresentationBurst, SceneScriptAdv);
}

// --- the bound script -------------------------------------------------------------------

void SceneScriptAdv::Init(GameEntity& entity) {
  gameEntity = &entity;
  gameObject().linkEntity(&entity);
  entity.AddDestroySceneObjectListener(this);
}

// The binding is undone before the object is handed on, so a waiting object holds no entity, and
// the OnDestroy of a destroyed one finds none to detach from.
void SceneScriptAdv::OnDestroySceneObject(GameEntity& entity) {
  gameObject().unlinkEntity();
  gameEntity = nullptr;
  if (entity.isPoolObject()) {
    GamePoolService::Instance().ReturnToPool(*this);
  } else {
    engine::destroy(gameObject());
  }
}

void SceneScriptAdv::OnDestroy() {
  // Destroyed while bound (its level or scene went): the entity must not call it again.
  if (gameEntity && gameEntity->isEnabled() && gameEntity->hasDestroySceneObjectListener())
    gameEntity->RemoveDestroySceneObjectListener(this, true);
  gameEntity = nullptr;
}

void forgetPooledEntities() {
  engine::Runtime* runtime = engine::Runtime::currentOrNull();
  if (!runtime) return;
  for (SceneScriptAdv* script : runtime->scene().findObjectsOfType<SceneScriptAdv>(true)) {
    if (script->gameEntity && script->gameEntity->hasDestroySceneObjectListener())
      script->gameEntity->RemoveDestroySceneObjectListener(script, true);
    script->gameObject().unlinkEntity();
    // With the pointer cleared, a later OnDestroy does not reach for an entity whose context has
    // gone.
    script->gameEntity = nullptr;
  }
}

// Walks the base types of each root component, so a prefab carrying a PooledEffect counts through
// its base SceneScriptAdv. Components on child objects are not looked at.
bool isPoolable(const engine::Prefab& prefab) {
  const std::type_index base(typeid(SceneScriptAdv));
  for (const engine::TemplateComponent& c : prefab.objectTemplate().roots.front().components)
    for (const engine::ComponentType* t = c.type; t; t = t->base())
      if (t->cppType() == base) return true;
  return false;
}

// --- the pool ---------------------------------------------------------------------------

GamePoolService& GamePoolService::Instance() {
  return engine::Runtime::current().state<GamePoolService>();
}

// Made on first use, and again when the handle has gone empty with its scene.
engine::Transform& GamePoolService::poolTransform() {
  if (!_poolTransform)
    _poolTransform = &engine::Scene::current().createObject(_name + "Parent").transform();
  return *_poolTransform;
}

engine::Transform& GamePoolService::presentationTransform() {
  if (!_presentationTransform)
    _presentationTransform =
        &engine::Scene::current().createObject(_name + "Presentation", nullptr, true).transform();
  return *_presentationTransform;
}

// An unknown key gets an empty list. Dropping dead handles on each access is what lets SpawnObject
// dereference the last entry without a check.
std::vector<engine::Handle<SceneScriptAdv>>& GamePoolService::stack(const std::string& key) {
  auto& objects = _pool[key];
  // Objects destroyed with their scene are simply gone.
  std::erase_if(objects, [](const engine::Handle<SceneScriptAdv>& h) { return !h; });
  return objects;
}

size_t GamePoolService::waiting(const std::string& name) {
  return stack(name).size();
}

SceneScriptAdv& GamePoolService::SpawnObject(const engine::PrefabRef& prefab,
                                             const std::string& name) {
  if (!prefab) throw std::invalid_argument(ToString() + ": a spawn request names no prefab");
  const std::string key = prefab->name();
  auto& objects = stack(key);
  // A new clone is pushed on the list and then taken from it like a waiting object, so both cases
  // share the code below.
  if (objects.empty()) {
    const bool presentation = prefab->objectTemplate().roots.front().presentation;
    engine::GameObject& clone =
        engine::Scene::current().instantiate(*prefab, &parentFor(presentation));
    auto* script = clone.getComponent<SceneScriptAdv>();
    if (!script) {
      // The rejected clone is removed before the throw, so a failed spawn leaves no stray object
      // in the scene.
      engine::Scene::current().destroyImmediate(clone);
      throw std::invalid_argument(ToString() + ": " + prefab->path() +
                                  ": its root carries no SceneScriptAdv, so it cannot be pooled");
    }
    // ReturnToPool files an object under its name, so the clone must carry the prefab's name for
    // the next request to find it. An object renamed by a caller waits under the new name instead.
    clone.setName(key);
    objects.push_back(script);
  }
  SceneScriptAdv& object = *objects.back();
  if (!name.empty()) object.gameObject().setName(name);
  object.gameObject().setActive(true);
  objects.pop_back();
  return object;
}

void GamePoolService::ReturnToPool(SceneScriptAdv& object) {
  auto& objects = stack(object.gameObject().name());
  engine::Handle<SceneScriptAdv> handle(object);
  // A second entry for one object would let two later spawns share it.
  if (std::find(objects.begin(), objects.end(), handle) != objects.end()) return;
  objects.push_back(handle);
  object.gameObject().setActive(false);
  object.transform().setParent(&parentFor(object.gameObject().presentation()), true);
}

// --- systems ----------------------------------------------------------------------------

CreatePoolObjectSystem::CreatePoolObjectSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::PoolTemplateToIntantiate()) {}

void CreatePoolObjectSystem::act(std::vector<GameEntity*>& entities) {
  for (GameEntity* entity : entities) {
    if (!entity->hasPoolTemplateToIntantiate()) continue;
    const engine::PrefabRef prefab = entity->poolTemplateToIntantiate().value;
    const float lifeTime = entity->poolTemplateToIntantiate().lifeTime;
    SceneScriptAdv& object = GamePoolService::Instance().SpawnObject(prefab, "");
    object.Init(*entity);
    // This mark makes OnDestroySceneObject return the object to the pool; without it the object
    // would be destroyed.
    entity->isPoolObject(true);
    // A lifetime of 0 starts no countdown: the object stays until other code marks its entity
    // DestroySceneObject.
    if (lifeTime != 0) entity->ReplacePoolObjectLifeTime(lifeTime);
  }
}

DestroyPoolObjectLifeTimeSystem::DestroyPoolObjectLifeTimeSystem(Contexts& contexts)
    : living_(contexts.game.getGroup(
          GameMatcher::AllOf({GameMatcher::PoolObject(), GameMatcher::PoolObjectLifeTime()}))) {}

void DestroyPoolObjectLifeTimeSystem::execute() {
  const float step = engine::Time::deltaTime();
  // The loop walks a copy, because removing a lifetime below takes the entity out of the group.
  living_.getEntities(buffer_);
  for (GameEntity* entity : buffer_) {
    // With 0.5 s left and steps of 0.2 s the value goes 0.3, 0.1, -0.1, so the third run releases
    // the object.
    const float left = entity->poolObjectLifeTime().value - step;
    entity->ReplacePoolObjectLifeTime(left);
    if (left <= 0) {
      entity->RemovePoolObjectLifeTime();
      entity->isDestroySceneObject(true);
    }
  }
}

PoolSystemGroup::PoolSystemGroup(Contexts& contexts) {
  add<CreatePoolObjectSystem>(contexts);
  add<DestroyPoolObjectLifeTimeSystem>(contexts);
}

// --- effects ----------------------------------------------------------------------------

void PooledEffect::Init(GameEntity& entity) {
  SceneScriptAdv::Init(entity);
  if (entity.hasTransformPosition()) transform().setPosition(entity.transformPosition().Value);
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>()) {
    // A reused object may still hold particles from its last use, so they are cleared before the
    // restart.
    particles->clear();
    particles->play();
  }
  for (auto* sound : gameObject().getComponentsInChildren<engine::AudioSource>()) sound->play();
}

void PresentationBurst::Play(engine::Vector3 position, const engine::Color* tint) {
  transform().setPosition(position);
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>()) {
    if (tint) {
      // Only the colour channels come from the tint: red (1, 0, 0) on a start colour with alpha
      // 0.5 gives (1, 0, 0, 0.5), so an authored fade survives.
      particles->startColor = {tint->r, tint->g, tint->b, particles->startColor.a};
      particles->endColor = {tint->r, tint->g, tint->b, particles->endColor.a};
    }
    particles->clear();
    particles->play();
  }
  playing_ = true;
}

void PresentationBurst::Update() {
  if (!playing_) return;
  // One particle system still alive keeps the whole burst out of the pool.
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>())
    if (particles->isAlive()) return;
  playing_ = false;
  GamePoolService::Instance().ReturnToPool(*this);
}

void playPresentationBurst(const engine::PrefabRef& effect, engine::Vector3 position,
                           const engine::Color* tint) {
  if (!effect) return;
  SceneScriptAdv& object = GamePoolService::Instance().SpawnObject(effect, "");
  auto* burst = dynamic_cast<PresentationBurst*>(&object);
  if (!burst || !object.gameObject().presentation()) {
    // The spawned object goes back before the throw, so it is not left active with nothing to
    // release it.
    GamePoolService::Instance().ReturnToPool(object);
    throw std::invalid_argument(effect->path() +
                                ": a burst's root must be a presentation PresentationBurst");
  }
  burst->Play(position, tint);
}

// Only files the request as a new entity. The position is already on it when
// CreatePoolObjectSystem runs, so PooledEffect::Init can place the object before playing it.
void spawnPooledEffect(const engine::PrefabRef& effect, engine::Vector3 position, float lifeTime) {
  if (!effect) return;
  Contexts::sharedInstance()
      .game.createEntity()
      ->AddTransformPosition(position)
      .AddPoolTemplateToIntantiate(effect, lifeTime);
}

}  // namespace game
