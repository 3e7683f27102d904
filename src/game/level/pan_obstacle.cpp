/*
 * Wrecks a pan that enters the obstacle's trigger. OnTriggerEnter stops the world and the pan and
 * raises isFail; Update then creates the effects, switches the pan off and lowers the flag.
 * `crashed` stays set, as defeatCause reads it later.
 */
#include "game/level/pan_obstacle.h"

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "game/level/level_context.h"
#include "game/level/pan.h"

namespace game {

void registerPanObstacleTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, FailGame, ENGINE_FIELD(world), ENGINE_FIELD(firstPan),
                   ENGINE_FIELD(secondPan), ENGINE_FIELD(paritcleTemplate1),
                   ENGINE_FIELD(paritcleTemplate2));
}

using engine::Collider;

void FailGame::Start() {
  pan = firstPan;
}

void FailGame::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().getComponent<Pan>()) return;
  // An empty `world` throws here, before any flag is set; a world without a rigid body is simply
  // not stopped.
  if (auto* body = level::required(world, *this, "world").getComponent<engine::RigidBody>())
    body->setKinematic(true);
  crashed = true;
  if (pan)
    if (auto* body = pan->getComponent<engine::RigidBody>()) body->setKinematic(true);
  isFail = true;
}

void FailGame::Update() {
  // An empty handle means the first pan is gone, so the second is tracked from now on.
  if (trigger && !pan) {
    pan = secondPan;
    trigger = false;
  }
  if (!isFail || !pan) return;
  // Both effects appear where the pan was stopped, and either may be left unset.
  engine::Vector3 at = pan->transform().position();
  for (const engine::PrefabRef* effect : {&paritcleTemplate1, &paritcleTemplate2})
    if (*effect) engine::instantiate(**effect, at, engine::Quaternion::identity());
  // The wreck stays in the scene, switched off, so that a revival can put it back.
  pan->setActive(false);
  isFail = false;
}

}  // namespace game
