/*
 * Moves the pan and starts the run. Update turns the sampled drag into a wanted velocity, and
 * FixedUpdate applies it to the body within the playfield's bounds. Until a ball first hits the
 * pan in a started game, the pan only holds its height; that hit also sets the world moving.
 */
#include "game/level/pan.h"

#include "engine/component_type.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"
#include "game/level/motion.h"
#include "game/level/playfield.h"
#include "game/level/shared_state.h"

namespace game {

void registerPanTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, PanMove, ENGINE_FIELD(physicsBody), ENGINE_FIELD(stopPoint));
  ENGINE_COMPONENT(registry, Pan);
  ENGINE_COMPONENT(registry, PanSounds);
}

using engine::Vector3;
using level::setVelocity;

namespace {

// The pan leaves once its stop point is within this distance ahead of it.
constexpr float kPanReach = 40;

}  // namespace

void PanMove::Start() {
  restY_ = transform().position().y;
}

void PanMove::Update() {
  // Only the vertical part of the drag is used, and it serves directly as a velocity; without a
  // drag the pan stops.
  targetPosition = isStart && levelPlay().inputSystem.IsMove
                       ? Vector3{0, levelPlay().inputSystem.DeltaPosition.y, 0}
                       : Vector3::zero();
}

void PanMove::FixedUpdate() {
  // With the pan at x = 5, a stop point at x = 45 or less removes it.
  if (stopPoint && stopPoint->position().x <= transform().position().x + kPanReach) {
    engine::destroy(gameObject());
    return;
  }
  const float y = transform().position().y;
  const float dt = engine::Time::fixedDeltaTime();
  if (!isStart) {
    // This speed closes the whole gap in one step: 0.1 too low with a step of 0.02 gives 5
    // upwards. A zero step gives no speed instead of a division by zero.
    setVelocity(physicsBody, Vector3{0, dt > 0 ? (restY_ - y) / dt : 0, 0});
    return;
  }
  Vector3 velocity = targetPosition;
  if (const Playfield* field = Playfield::of(gameObject()))
    velocity.y = field->clampVelocity(y, velocity.y, dt);
  setVelocity(physicsBody, velocity);
}

void PanMove::OnCollisionEnter(const engine::Collision& collision) {
  if (isStart || !Sphere::of(collision) || !level::gameStarted()) return;
  levelPlay().worldMove.isStartMoving = true;
  isStart = true;
}

void PanSounds::Start() {
  audioSource = gameObject().getComponent<engine::AudioSource>();
}

void PanSounds::OnCollisionEnter(const engine::Collision& collision) {
  if (!trigger || !Sphere::of(collision)) return;
  if (audioSource) audioSource->play();
  // Silences further hits for 0.2 seconds, so many balls landing together make one sound.
  trigger = false;
  startRoutine(0.2f, [this] { trigger = true; });
}

}  // namespace game
