/*
 * Multiplies the balls that pass through a gate. OnTriggerExit accepts a ball once, plays the
 * optional effects and starts a short delayed routine, which creates the clones through
 * spawnClones. The shared ball count grows with each clone, so the text, the defeat test and the
 * limit on balls all see it.
 */
#include "game/level/gate.h"

#include <stdexcept>
#include <string>

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/random.h"
#include "engine/render/components.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/audio/haptics.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"
#include "game/pool/pool.h"

namespace game {

void registerGateTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, MultiplySphere, ENGINE_FIELD(sphereTemplate), ENGINE_FIELD(textCount),
                   ENGINE_FIELD(multiplyCount), ENGINE_FIELD(increaceCount),
                   ENGINE_FIELD(passFlash), ENGINE_FIELD(labelPop), ENGINE_FIELD(panelFlash),
                   ENGINE_FIELD(passBurst));
}

using engine::Collider;
using engine::Vector3;

void MultiplySphere::Start() {
  if (!textCount) return;
  if (multiplyCount > 0) textCount->setText("x" + std::to_string(multiplyCount));
  // Written second, so a gate with both counts set shows the "+" label.
  if (increaceCount > 0) textCount->setText("+" + std::to_string(increaceCount));
}

void MultiplySphere::OnTriggerExit(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball || !ball->isReadyToMultiply) return;
  // Cleared at once, so the same ball leaving again isn't multiplied unless something sets the
  // flag anew.
  ball->isReadyToMultiply = false;
  if (labelPop) labelPop->pop();
  if (panelFlash) panelFlash->flash();
  hapticPulse(HapticCue::GatePass);
  // lastBurst_ starts far in the past, so the first ball gets its burst; after that, balls leaving
  // close together share one. The flash below is limited in the same way.
  if (passBurst && engine::Time::time() - lastBurst_ >= kPassBurstInterval) {
    lastBurst_ = engine::Time::time();
    const auto* panel =
        panelFlash ? panelFlash->gameObject().getComponent<engine::MeshRenderer>() : nullptr;
    const engine::Color colour = panel ? panel->effectiveColor() : engine::Color::white();
    playPresentationBurst(passBurst, ball->transform().position(), panel ? &colour : nullptr);
  }
  if (passFlash && engine::Time::time() - lastFlash_ >= kPassFlashInterval) {
    lastFlash_ = engine::Time::time();
    spawnPooledEffect(passFlash, ball->transform().position(), kPassFlashLifeTime);
  }
  // The routine gets a handle because the ball may be destroyed during the delay; spawn then ends
  // without creating clones.
  startRoutine(spawn(engine::Handle<Collider>(&other), 0.05f));
}

engine::Routine MultiplySphere::spawn(engine::Handle<Collider> ball, float delay) {
  co_await engine::WaitForSeconds{delay};
  if (!ball) co_return;
  // The ball itself stays as one of the results, so a count of 3 creates 2 clones. A count of 0
  // gives -1, which spawnClones ignores.
  spawnClones(*ball, multiplyCount - 1);
  // The fixed bonus is paid once per gate: with multiplyCount 2 and increaceCount 10, the first
  // ball brings 1 + 10 clones and the next brings 1.
  if (!isIcreaseNow) {
    spawnClones(*ball, increaceCount);
    isIcreaseNow = true;
  }
}

void MultiplySphere::spawnClones(Collider& ball, int count) {
  if (count <= 0) return;
  if (!sphereTemplate)
    throw std::logic_error(level::describe(*this) + ": sphereTemplate is not set");
  engine::RigidBody* source = ball.attachedRigidbody();
  for (int i = 0; i < count; ++i) {
    // The count is read afresh for each clone, so a large batch stops part way once the limit is
    // passed.
    if (levelPlay().scoreCounter.score > maxValueSphereOnScene) continue;
    ++levelPlay().scoreCounter.score;
    Vector3 position = ball.transform().position();
    Vector3 velocity = source ? source->velocity() : Vector3::zero();
    engine::GameObject& clone = engine::instantiate(
        *sphereTemplate, position, engine::Quaternion::identity(), level::levelParent());
    // All clones start at the ball's position; up to 3 units of random speed on each axis, added
    // to the ball's own velocity, drives them apart.
    float a = engine::Random::Range(-3.0f, 3.0f);
    float b = engine::Random::Range(-3.0f, 3.0f);
    float c = engine::Random::Range(-3.0f, 3.0f);
    if (auto* body = clone.getComponent<engine::RigidBody>())
      body->setVelocity(velocity + Vector3{a, b, c});
  }
}

}  // namespace game
