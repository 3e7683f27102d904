/*
 * Throws a ball that hits the bouncer straight up or down, away from the bouncer's own height, and
 * remembers its body.
 */
#include "game/level/bouncer.h"

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/random.h"
#include "game/level/ball.h"

namespace game {

void registerBouncerTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, AddForceToSphere, ENGINE_FIELD(power));
}

void AddForceToSphere::OnCollisionEnter(const engine::Collision& collision) {
  Sphere* ball = Sphere::of(collision);
  if (!ball) return;
  engine::RigidBody* body = ball->body();
  physicsBody = body;
  float ballY = ball->transform().position().y;
  float ownY = transform().position().y;
  body->setKinematic(true);
  body->setKinematic(false);
  // With power 10 the speed falls between 9 and 10. A ball level with the bouncer goes up, and
  // sideways motion is dropped.
  float v = engine::Random::Range(0.9f, 1.0f) * power;
  body->setVelocity({0, ballY >= ownY ? v : -v, 0});
}

}  // namespace game
