/*
 * Runs a wall that balls wear down. Start shows the count; each new ball that enters lowers it, is
 * recoloured and thrown back, and the first ball to enter at zero destroys the wall's parent
 * object. The ball's isTouchWall flag carries the memory of a hit, so the wall keeps no list of
 * balls.
 */
#include "game/level/wall.h"

#include <stdexcept>
#include <string>

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/scene.h"
#include "game/audio/haptics.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"
#include "game/pool/pool.h"

namespace game {

void registerWallTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, DeleteSphereWall, ENGINE_FIELD(ballCountToDestroyWall),
                   ENGINE_FIELD(wallText), ENGINE_FIELD(shaderForContactedSphere),
                   ENGINE_FIELD(hitShake), ENGINE_FIELD(hitPuff));
}

using engine::Collider;

void DeleteSphereWall::show(const std::string& text) {
  if (wallText) wallText->setText(text);
}

void DeleteSphereWall::Start() {
  show("-" + std::to_string(ballCountToDestroyWall));
}

void DeleteSphereWall::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  if (ballCountToDestroyWall >= 1) {
    // Keeps a ball that comes back from using up a second count.
    if (ball->isTouchWall) return;
    --ballCountToDestroyWall;
    show("-" + std::to_string(ballCountToDestroyWall));
    if (hitShake) {
      hitShake->shake();
      hitShake->flash();
    }
    playPresentationBurst(hitPuff, ball->transform().position());
    if (auto* renderer = ball->gameObject().getComponentInChildren<engine::MeshRenderer>(true))
      renderer->setMaterial(shaderForContactedSphere);
    engine::RigidBody* body = ball->body();
    physicsBody = body;
    body->setKinematic(true);
    body->setKinematic(false);
    // Set after the body is dynamic again, replacing the ball's incoming velocity with a fixed
    // throw.
    body->setVelocity({-20, -2, 0});
    ball->gameObject().setLayer(BallLayers::kColliding);
    ball->isTouchWall = true;
    return;
  }
  // Open: the next ball in breaks the wall, parent and all.
  show(std::to_string(ballCountToDestroyWall));
  engine::Transform* parent = transform().parent();
  // Checked before the haptic pulse and the destroy, so a wall placed without a parent fails
  // before either happens.
  if (!parent)
    throw std::logic_error(level::describe(*this) + ": the wall has no parent object to break");
  hapticPulse(HapticCue::WallBreak);
  engine::destroy(parent->gameObject());
}

}  // namespace game
