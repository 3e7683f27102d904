/*
 * Handles the balls that reach the finish: the first one fixes the final count, and each one is
 * thrown at the target. Separate one-shot triggers start the particles and set the scales.
 * AnimateScales reads finalScore from Finish, so a ball has to enter Finish before one leaves the
 * scales' trigger, or the scales are set from 0.
 */
#include "game/level/finish.h"

#include <cmath>

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"
#include "game/pool/pool.h"

namespace game {

void registerFinishTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Finish, ENGINE_FIELD(target), ENGINE_FIELD(power));
  ENGINE_COMPONENT(registry, FinishParticle, ENGINE_FIELD(particleSystem),
                   ENGINE_FIELD(confettiPiece), ENGINE_FIELD(confettiPieces),
                   ENGINE_FIELD(confettiRadius));
  ENGINE_COMPONENT(registry, AnimateScales, ENGINE_FIELD(finish), ENGINE_FIELD(animator));
}

using engine::Collider;

void Finish::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  if (!levelPlay().scoreCounter.isFinish) {
    finalScore = levelPlay().scoreCounter.score;
    levelPlay().scoreCounter.isFinish = true;
  }
  // Normalizing makes the ball leave at speed `power` from any distance; its earlier velocity is
  // replaced, not added to.
  engine::Vector3 pull =
      level::required(target, *this, "target").position() - ball->transform().position();
  ball->body()->setVelocity(pull.normalized() * power);
}

void FinishParticle::OnTriggerEnter(Collider& other) {
  if (isPlayParticle || !Sphere::of(other)) return;
  isPlayParticle = true;
  startRoutine(3.0f, [this] {
    if (!particleSystem) return;
    particleSystem->play();
    const engine::Vector3 centre = particleSystem->transform().position();
    for (int i = 0; i < confettiPieces; ++i) {
      // Four pieces land at 0, 90, 180 and 270 degrees; with zero pieces the loop is skipped, so
      // the division never sees a zero.
      const float a = 2 * engine::kPi * float(i) / float(confettiPieces);
      spawnPooledEffect(confettiPiece,
                        centre + engine::Vector3(std::cos(a), std::sin(a), 0) * confettiRadius,
                        kConfettiLifeTime);
    }
  });
}

void AnimateScales::OnTriggerExit(Collider& other) {
  if (!trigger || !Sphere::of(other)) return;
  // The cast comes before the division, so 150 balls give 0.5.
  finalScoreCount =
      static_cast<float>(level::required(finish, *this, "finish").finalScore) / maxScoreCount;
  level::required(animator, *this, "animator").setFloat("SphereCount", finalScoreCount);
  trigger = false;
}

}  // namespace game
