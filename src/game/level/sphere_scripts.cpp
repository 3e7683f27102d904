/*
 * Reacts to balls entering, leaving or striking the pieces of a level. The ball handlers turn the
 * collider or collision they are given into a Sphere through Sphere::of, return early when it is
 * not a ball, and then change its flags, velocity, layer or lifetime. The flags stay on the ball,
 * so they carry from one piece to the next: a ball thrown back by a wall is ignored by blocks.
 * Gates, blocks and removal zones share levelPlay().scoreCounter.score, which has to change along
 * with the number of balls: up for a clone, down for a ball taken away.
 */
#include "game/level/sphere_scripts.h"

#include <stdexcept>
#include <string>

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/audio/haptics.h"
#include "game/level/finish_scripts.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"
#include "game/pool/pool.h"

namespace game {

void registerSphereScriptTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Sphere);
  ENGINE_COMPONENT(registry, MultiplySphere, ENGINE_FIELD(sphereTemplate), ENGINE_FIELD(textCount),
                   ENGINE_FIELD(multiplyCount), ENGINE_FIELD(increaceCount),
                   ENGINE_FIELD(passFlash), ENGINE_FIELD(labelPop), ENGINE_FIELD(panelFlash),
                   ENGINE_FIELD(passBurst));
  ENGINE_COMPONENT(registry, DeleteSphereWall, ENGINE_FIELD(ballCountToDestroyWall),
                   ENGINE_FIELD(wallText), ENGINE_FIELD(shaderForContactedSphere),
                   ENGINE_FIELD(hitShake), ENGINE_FIELD(hitPuff));
  ENGINE_COMPONENT(registry, ContactWithBlock, ENGINE_FIELD(deathSphereParticle),
                   ENGINE_FIELD(deathGameobjecContainer));
  ENGINE_COMPONENT(registry, DeleteSphere);
  ENGINE_COMPONENT(registry, ActivateBallCollision);
  ENGINE_COMPONENT(registry, DeActivateBallCollision);
  ENGINE_COMPONENT(registry, BallRange);
  ENGINE_COMPONENT(registry, DeactivateBallRange);
  ENGINE_COMPONENT(registry, CheckSide);
  ENGINE_COMPONENT(registry, AddForceToSphere, ENGINE_FIELD(power));
  ENGINE_COMPONENT(registry, CollectSphere, ENGINE_FIELD(target), ENGINE_FIELD(power));
  // Lists no fields of its own: target and power are declared in CollectSphere, which is named
  // here as the base.
  ENGINE_COMPONENT_EXTENDS(registry, CollectSphereStrong, CollectSphere);
  ENGINE_COMPONENT(registry, MultiplySphereSound);
  ENGINE_COMPONENT(registry, WallSound);
}

using engine::Collider;
using engine::Vector3;

// --- the ball ---------------------------------------------------------------------------

Sphere* Sphere::of(const Collider& collider) {
  return collider.gameObject().getComponent<Sphere>();
}

// Prefers the object that carries the rigid body and falls back to the touched object when the
// collision has no body; with neither the result is null.
Sphere* Sphere::of(const engine::Collision& collision) {
  if (collision.rigidBody) return collision.rigidBody->gameObject().getComponent<Sphere>();
  return collision.gameObject ? collision.gameObject->getComponent<Sphere>() : nullptr;
}

// Throws instead of returning null, so the wall, the bouncer and the collectors use the result
// unchecked.
engine::RigidBody* Sphere::body() const {
  auto* body = gameObject().getComponent<engine::RigidBody>();
  if (!body) throw std::logic_error(level::describe(*this) + ": the ball has no RigidBody");
  return body;
}

void Sphere::FixedUpdate() {
  // One routine per step while cooling down: the first to end makes the ball ready.
  if (!isReadyToMultiply) startRoutine(0.5f, [this] { isReadyToMultiply = true; });
}

// --- gate -------------------------------------------------------------------------------

void MultiplySphere::Start() {
  // A count of 3 reads "x3" or "+3". When both counts are positive the "+" text is written last
  // and stays; when neither is, the label keeps its own text.
  if (!textCount) return;
  if (multiplyCount > 0) textCount->setText("x" + std::to_string(multiplyCount));
  if (increaceCount > 0) textCount->setText("+" + std::to_string(increaceCount));
}

void MultiplySphere::OnTriggerExit(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball || !ball->isReadyToMultiply) return;
  // Cleared before the effects and the clones, so a second exit during the cool-down stops at the
  // check above.
  ball->isReadyToMultiply = false;
  if (labelPop) labelPop->pop();
  if (panelFlash) panelFlash->flash();
  hapticPulse(HapticCue::GatePass);
  // lastBurst_ starts far in the past, so the first pass gets its burst. After that, a ball
  // leaving 0.01 s behind the last burst gets none, though it still multiplies.
  if (passBurst && engine::Time::time() - lastBurst_ >= kPassBurstInterval) {
    lastBurst_ = engine::Time::time();
    const auto* panel =
        panelFlash ? panelFlash->gameObject().getComponent<engine::MeshRenderer>() : nullptr;
    // White merely fills the variable when the panel has no renderer; the burst is then handed a
    // null colour instead.
    const engine::Color colour = panel ? panel->effectiveColor() : engine::Color::white();
    playPresentationBurst(passBurst, ball->transform().position(), panel ? &colour : nullptr);
  }
  if (passFlash && engine::Time::time() - lastFlash_ >= kPassFlashInterval) {
    lastFlash_ = engine::Time::time();
    spawnPooledEffect(passFlash, ball->transform().position(), kPassFlashLifeTime);
  }
  // The routine outlives this call, so it takes a handle, which it can test after the wait, and
  // not the reference.
  startRoutine(spawn(engine::Handle<Collider>(&other), 0.05f));
}

// Makes the clones a short delay after the pass. The ball itself counts towards the multiplier, so
// a multiplyCount of 3 adds 2 clones, and a multiplyCount of 0 asks for -1, which spawnClones
// ignores.
engine::Routine MultiplySphere::spawn(engine::Handle<Collider> ball, float delay) {
  co_await engine::WaitForSeconds{delay};
  // The ball may have been destroyed by another piece during the delay.
  if (!ball) co_return;
  spawnClones(*ball, multiplyCount - 1);
  // The additive bonus is given once per gate, to the first ball whose routine gets here. With an
  // increaceCount of 5 that ball brings 5 clones and later ones bring none.
  if (!isIcreaseNow) {
    spawnClones(*ball, increaceCount);
    isIcreaseNow = true;
  }
}

void MultiplySphere::spawnClones(Collider& ball, int count) {
  // Comes before the template check, so a gate with nothing to add does not need a template.
  if (count <= 0) return;
  if (!sphereTemplate)
    throw std::logic_error(level::describe(*this) + ": sphereTemplate is not set");
  engine::RigidBody* source = ball.attachedRigidbody();
  for (int i = 0; i < count; ++i) {
    // Tested before the clone is counted: a score of 1000 still lets one through, and at 1001 the
    // remaining passes of the loop do nothing.
    if (levelPlay().scoreCounter.score > maxValueSphereOnScene) continue;
    ++levelPlay().scoreCounter.score;
    Vector3 position = ball.transform().position();
    Vector3 velocity = source ? source->velocity() : Vector3::zero();
    engine::GameObject& clone = engine::instantiate(
        *sphereTemplate, position, engine::Quaternion::identity(), level::levelParent());
    // Clones start at the same point with the same velocity as the ball; a random push of up to 3
    // on each axis spreads them apart.
    float a = engine::Random::Range(-3.0f, 3.0f);
    float b = engine::Random::Range(-3.0f, 3.0f);
    float c = engine::Random::Range(-3.0f, 3.0f);
    if (auto* body = clone.getComponent<engine::RigidBody>())
      body->setVelocity(velocity + Vector3{a, b, c});
  }
}

// --- wall -------------------------------------------------------------------------------

void DeleteSphereWall::show(const std::string& text) {
  if (wallText) wallText->setText(text);
}

void DeleteSphereWall::Start() {
  show("-" + std::to_string(ballCountToDestroyWall));
}

// Throws back one new ball per count, then breaks on the next ball in. With a count of 2 the label
// goes from "-2" to "-1" to "-0", and the third ball destroys the parent.
void DeleteSphereWall::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  if (ballCountToDestroyWall >= 1) {
    // A ball already thrown back is not counted twice. The check applies while the count lasts, so
    // such a ball can still break an open wall.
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
    // Written last, once the body is dynamic again. It replaces the incoming velocity, so balls
    // are thrown back alike however fast they arrive.
    body->setVelocity({-20, -2, 0});
    ball->gameObject().setLayer(BallLayers::kColliding);
    ball->isTouchWall = true;
    return;
  }
  // Open: the next ball in breaks the wall, parent and all.
  show(std::to_string(ballCountToDestroyWall));
  engine::Transform* parent = transform().parent();
  if (!parent)
    throw std::logic_error(level::describe(*this) + ": the wall has no parent object to break");
  hapticPulse(HapticCue::WallBreak);
  engine::destroy(parent->gameObject());
}

// --- block ------------------------------------------------------------------------------

void ContactWithBlock::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  // The flag covers two cases: balls a wall threw back pass unharmed, and a ball this block has
  // just taken is not subtracted from the score again.
  if (!ball || ball->isTouchWall) return;
  // Counts from 0 to 9, so the first ten balls taken by this block may show an effect. Later ones
  // still cost score and are destroyed.
  if (particalInstatiate <= 9) {
    if (deathSphereParticle && isPoolable(*deathSphereParticle)) {
      spawnPooledEffect(deathSphereParticle, ball->transform().position(), kDeathEffectLifeTime);
    } else if (deathSphereParticle) {
      engine::Transform* container =
          deathGameobjecContainer ? &deathGameobjecContainer->transform() : nullptr;
      engine::instantiate(*deathSphereParticle, ball->transform().position(),
                          engine::Quaternion::identity(), container);
    }
    ++particalInstatiate;
  }
  ball->isTouchWall = true;
  --levelPlay().scoreCounter.score;
  engine::destroy(ball->gameObject());
}

// --- zones ------------------------------------------------------------------------------

void DeleteSphere::OnTriggerExit(Collider& other) {
  Sphere* ball = Sphere::of(other);
  // The ball lives on for a second after it is taken and may leave another removal zone in that
  // time; isDelete keeps the score from dropping twice.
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
  // Looks for the marker on the collider's own object and switches off that whole object, not just
  // the marker.
  if (other.gameObject().getComponent<BallRange>()) other.gameObject().setActive(false);
}

void CheckSide::OnTriggerEnter(Collider& other) {
  if (Sphere::of(other)) engine::Log::instance().info("touch " + gameObject().name());
}

// --- bouncer and collectors -------------------------------------------------------------

void AddForceToSphere::OnCollisionEnter(const engine::Collision& collision) {
  // Sends the ball straight up if it is level with or above the bouncer's origin, else straight
  // down, dropping its sideways motion. A power of 10 gives a speed between 9 and 10.
  Sphere* ball = Sphere::of(collision);
  if (!ball) return;
  engine::RigidBody* body = ball->body();
  physicsBody = body;
  float ballY = ball->transform().position().y;
  float ownY = transform().position().y;
  body->setKinematic(true);
  body->setKinematic(false);
  float v = engine::Random::Range(0.9f, 1.0f) * power;
  body->setVelocity({0, ballY >= ownY ? v : -v, 0});
}

Vector3 CollectSphere::towardsTarget(const Sphere& ball) const {
  // Target minus ball, cut to length one, so power alone sets the strength of the pull at whatever
  // distance.
  return (level::required(target, *this, "target").position() - ball.transform().position())
      .normalized();
}

void CollectSphere::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  engine::RigidBody* body = ball->body();
  // One push on entry, added to the present motion: velocity (0, 0, 5) with a pull of 4 along x
  // becomes (4, 0, 5). CollectSphereStrong would leave (4, 0, 0).
  body->setVelocity(body->velocity() + towardsTarget(*ball) * power);
}

void CollectSphereStrong::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  ball->body()->setVelocity(towardsTarget(*ball) * power);
}

// --- sounds -----------------------------------------------------------------------------

void PieceSound::Start() {
  audioSource = gameObject().getComponent<engine::AudioSource>();
}

void PieceSound::OnTriggerEnter(Collider& other) {
  if (!trigger || !Sphere::of(other)) return;
  // Without an audio source the piece stays silent but still goes through its one-second pause.
  if (audioSource) audioSource->play();
  trigger = false;
  startRoutine(1.0f, [this] { trigger = true; });
}

}  // namespace game
