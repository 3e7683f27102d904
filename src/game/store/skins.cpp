/*
 * Dresses the loaded level in the skins selected in the store. A level being loaded or a selection
 * changing triggers the system, which looks up the selected ball and pan prefabs and copies their
 * authored MeshRenderer values onto the matching objects. Nothing is instantiated for this: the
 * looks are read straight from the prefab templates. Gates also receive the ball prefab itself, so
 * that balls made later match those already there.
 */
#include "game/store/skins.h"

#include <stdexcept>

#include "engine/render/components.h"
#include "engine/resources.h"
#include "game/config/config.h"
#include "game/level/ball.h"
#include "game/level/gate.h"
#include "game/level/pan.h"

namespace game {

namespace {

// A look names assets (materials) and no objects.
class LookContext : public engine::FieldContext {
 public:
  void resolveObject(const std::string& path, const std::string&,
                     engine::Object* (*)(engine::GameObject&),
                     std::function<void(engine::Object*)>) override {
    throw std::logic_error("a skin's look cannot refer to the object '" + path + "'");
  }
  // Materials named by a look are fetched through the current runtime's Resources, by path and
  // type.
  std::shared_ptr<const void> loadAsset(
      const std::string& path, const std::string& assetType, std::type_index type,
      std::shared_ptr<const void> (*load)(engine::Resources&, const std::string&)) override {
    return engine::Resources::current().loadErased(type, assetType.c_str(), path, load);
  }
};

// Searches direct children only; when several share the name, the first one wins.
engine::Transform* childNamed(engine::GameObject& object, const std::string& name) {
  for (engine::Transform* child : object.transform().children())
    if (child->gameObject().name() == name) return child;
  return nullptr;
}

}  // namespace

ApplySelectedSkinsSystem::ApplySelectedSkinsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(
          contexts.game, std::vector<ecs::TriggerOnEvent>{{GameMatcher::LevelObject()},
                                                          {GameMatcher::StoreItemSelected()}}),
      contexts_(contexts) {}

// The group holds every item of the catalogue that has the selection component, including those
// where it is false, so the value itself is checked. The first selected item decides.
std::string selectedSkin(GameContext& game, int catalogIndex) {
  for (GameEntity* item :
       game.getGroup(GameMatcher::AllOf({GameComponentsLookup::StoreItemSelected, catalogIndex}))
           .getEntities()) {
    if (!item->storeItemSelected().value) continue;
    return item->hasStoreSimpleItem() ? item->storeSimpleItem().value->template_
                                      : item->storePremiumItem().value->template_;
  }
  return {};
}

// The triggering entities are ignored: either trigger leads to the whole level being dressed again
// from the current selection.
void ApplySelectedSkinsSystem::act(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game;
  GameEntity* levelEntity = game.currentGameLevelEntity();
  GameEntity* current = game.currentGameEntity();
  if (!levelEntity || !levelEntity->hasLevelObject()) return;
  engine::GameObject* level = levelEntity->levelObject().value.get();
  // A level being played keeps its looks; the next one shows the new selection.
  if (!level || (current && current->isGameStarted())) return;
  engine::Resources& resources = engine::Resources::current();
  const std::string ball = selectedSkin(game, GameComponentsLookup::StoreSimpleItem);
  // With no ball selected the level keeps the look it was authored with; the pan below is handled
  // the same way.
  if (!ball.empty()) applyBallSkin(*level, resources.load<engine::Prefab>(ball));
  const std::string pan = selectedSkin(game, GameComponentsLookup::StorePremiumItem);
  if (!pan.empty()) applyPanSkin(*level, *resources.load<engine::Prefab>(pan));
}

void applyBallSkin(engine::GameObject& level, const std::shared_ptr<const engine::Prefab>& skin) {
  // The gate keeps the shared pointer along with the path, so the prefab stays loaded for as long
  // as a gate refers to it.
  for (MultiplySphere* gate : level.getComponentsInChildren<MultiplySphere>(true))
    gate->sphereTemplate = engine::PrefabRef{skin->path(), skin};
  const engine::TemplateNode& look = skin->objectTemplate().roots.front();
  for (Sphere* ball : level.getComponentsInChildren<Sphere>(true))
    applyLook(ball->gameObject(), look);
}

void applyPanSkin(engine::GameObject& level, const engine::Prefab& skin) {
  const engine::TemplateNode& look = skin.objectTemplate().roots.front();
  for (PanMove* pan : level.getComponentsInChildren<PanMove>(true))
    applyLook(pan->gameObject(), look);
}

// Descends both trees together by child name. A look with children A and B, put on a target that
// has only B, changes B and skips A with all below it.
void applyLook(engine::GameObject& target, const engine::TemplateNode& look) {
  LookContext context;
  for (const engine::TemplateComponent& component : look.components) {
    if (!component.type || component.type->name() != "MeshRenderer") continue;
    auto* renderer = target.getComponent<engine::MeshRenderer>();
    // A node without a renderer takes no values, but its children are still visited below.
    if (!renderer) continue;
    // Only values authored in the template are written, so the renderer's other fields stay as
    // they were.
    for (const engine::TemplateValue& value : component.values)
      value.field->load(*renderer, value.value, context);
  }
  for (const engine::TemplateNode& child : look.children) {
    if (engine::Transform* match = childNamed(target, child.name))
      applyLook(match->gameObject(), child);
  }
}

}  // namespace game
