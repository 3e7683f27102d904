/*
 * Finds the ball behind a collider or collision for the level pieces, and runs the half-second
 * cool-down after which a ball may multiply again.
 */
#include "game/level/ball.h"

#include <stdexcept>

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "game/level/level_context.h"

namespace game {

void registerBallTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Sphere);
}

using engine::Collider;

Sphere* Sphere::of(const Collider& collider) {
  return collider.gameObject().getComponent<Sphere>();
}

Sphere* Sphere::of(const engine::Collision& collision) {
  // The rigid body's object has the final say: if it carries no Sphere the result is null, and
  // collision.gameObject is not tried.
  if (collision.rigidBody) return collision.rigidBody->gameObject().getComponent<Sphere>();
  return collision.gameObject ? collision.gameObject->getComponent<Sphere>() : nullptr;
}

engine::RigidBody* Sphere::body() const {
  auto* body = gameObject().getComponent<engine::RigidBody>();
  // Throwing here spares callers a null check.
  if (!body) throw std::logic_error(level::describe(*this) + ": the ball has no RigidBody");
  return body;
}

void Sphere::FixedUpdate() {
  // One routine per step while cooling down: the first to end makes the ball ready.
  if (!isReadyToMultiply) startRoutine(0.5f, [this] { isReadyToMultiply = true; });
}

}  // namespace game
