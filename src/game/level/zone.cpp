/*
 * Handles balls passing through zones: a removal zone takes a ball out of the score and destroys
 * it a second later, and two others switch its physics layer. These act as the ball leaves, while
 * the range switch and the side check act on entry.
 */
#include "game/level/zone.h"

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "game/level/ball.h"
#include "game/level/shared_state.h"

namespace game {

void registerZoneTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, DeleteSphere);
  ENGINE_COMPONENT(registry, ActivateBallCollision);
  ENGINE_COMPONENT(registry, DeActivateBallCollision);
  ENGINE_COMPONENT(registry, BallRange);
  ENGINE_COMPONENT(registry, DeactivateBallRange);
  ENGINE_COMPONENT(registry, CheckSide);
}

using engine::Collider;

void DeleteSphere::OnTriggerExit(Collider& other) {
  Sphere* ball = Sphere::of(other);
  // The ball can leave another removal zone during its last second; the flag keeps it from being
  // subtracted again.
  if (!ball || ball->isDelete) return;
  --levelPlay().scoreCounter.score;
  ball->isDelete = true;
  engine::destroy(ball->gameObject(), 1.0f);
}

void ActivateBallCollision::OnTriggerExit(Collider& other) {
  if (Sphere* ball = Sphere::of(other)) ball->gameObject().setLayer(BallLayers::kColliding);
}

void DeActivateBallCollision::OnTriggerExit(Collider& other) {
  if (Sphere* ball = Sphere::of(other)) ball->gameObject().setLayer(BallLayers::kApart);
}

void DeactivateBallRange::OnTriggerEnter(Collider& other) {
  // Acts on objects marked BallRange, not on balls, and switches off the whole object.
  if (other.gameObject().getComponent<BallRange>()) other.gameObject().setActive(false);
}

void CheckSide::OnTriggerEnter(Collider& other) {
  if (Sphere::of(other)) engine::Log::instance().info("touch " + gameObject().name());
}

}  // namespace game
