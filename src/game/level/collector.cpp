/*
 * Steers balls that enter a trigger towards a target: CollectSphere adds the pull to the ball's
 * velocity, CollectSphereStrong overwrites the velocity with it.
 */
#include "game/level/collector.h"

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"

namespace game {

void registerCollectorTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, CollectSphere, ENGINE_FIELD(target), ENGINE_FIELD(power));
  ENGINE_COMPONENT_EXTENDS(registry, CollectSphereStrong, CollectSphere);
}

using engine::Collider;
using engine::Vector3;

Vector3 CollectSphere::towardsTarget(const Sphere& ball) const {
  // Normalised, so the distance to the target does not change the strength of the pull.
  return (level::required(target, *this, "target").position() - ball.transform().position())
      .normalized();
}

void CollectSphere::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  engine::RigidBody* body = ball->body();
  // A ball moving at (0, -3, 0) with the target along +x and power 5 leaves at (5, -3, 0).
  body->setVelocity(body->velocity() + towardsTarget(*ball) * power);
}

void CollectSphereStrong::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  // The same ball would leave at (5, 0, 0) here.
  ball->body()->setVelocity(towardsTarget(*ball) * power);
}

}  // namespace game
