/*
 * Runs the end of a level around the shared state in levelPlay(). ScoreCounter shows the ball
 * count and declares defeat when none are left, while FinishWatch declares it when the world has
 * stopped and no ball arrives. Both go through declareDefeat, which freezes game time, and a
 * frozen clock in turn keeps later calls from doing anything. On the winning side, Finish fixes
 * the count and VictoryTrigger requests the victory after a delay. FailGame stops the world and
 * wrecks the pan, and its `crashed` flag later decides the defeat's cause.
 */
#include "game/level/finish_scripts.h"

#include <cmath>

#include <string>

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"
#include "game/level/sphere_scripts.h"
#include "game/pool/pool.h"

namespace game {

void registerFinishScriptTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, ScoreCounter, ENGINE_FIELD(scoreText), ENGINE_FIELD(scorePop));
  ENGINE_COMPONENT(registry, Finish, ENGINE_FIELD(target), ENGINE_FIELD(power));
  ENGINE_COMPONENT(registry, FinishParticle, ENGINE_FIELD(particleSystem),
                   ENGINE_FIELD(confettiPiece), ENGINE_FIELD(confettiPieces),
                   ENGINE_FIELD(confettiRadius));
  ENGINE_COMPONENT(registry, VictoryTrigger);
  ENGINE_COMPONENT(registry, FinishWatch, ENGINE_FIELD(graceSeconds));
  ENGINE_COMPONENT(registry, AnimateScales, ENGINE_FIELD(finish), ENGINE_FIELD(animator));
  ENGINE_COMPONENT(registry, FailGame, ENGINE_FIELD(world), ENGINE_FIELD(firstPan),
                   ENGINE_FIELD(secondPan), ENGINE_FIELD(paritcleTemplate1),
                   ENGINE_FIELD(paritcleTemplate2));
  ENGINE_COMPONENT(registry, UIbutton);
}

using engine::Collider;

// --- ball count -------------------------------------------------------------------------

void ScoreCounter::show() {
  const int score = levelPlay().scoreCounter.score;
  // shown_ starts at -1, which no real count equals, so the first call writes the text even for a
  // count of 0.
  if (score == shown_) return;
  // The first count shown is no change; later ones pop.
  if (shown_ >= 0 && scorePop) scorePop->pop();
  shown_ = score;
  if (scoreText) scoreText->setText(std::to_string(score));
}

void ScoreCounter::Start() {
  show();
}

void ScoreCounter::Update() {
  // The text stops following the count at the finish, but the defeat test below goes on.
  if (!levelPlay().scoreCounter.isFinish) show();
  if (levelPlay().scoreCounter.score <= 0) level::declareDefeat("ScoreCounter");
}

void level::declareDefeat(const char* who) {
  // The time-scale test makes the defeat happen once; a level load restores the scale.
  if (engine::Time::timeScale() <= 0) return;
  // The current scale has to be saved before the next line overwrites it.
  levelPlay().scoreCounter.timeScaleBeforeDefeat = engine::Time::timeScale();
  engine::Time::setTimeScale(LevelTimeScale::kDefeat);
  appState(who).transitionDefeat(true);
}

level::DefeatCause level::defeatCause() {
  // Crashes are looked for first because the balls spilled by a crash can also bring the count to
  // 0.
  for (const FailGame* obstacle : engine::Scene::current().findObjectsOfType<FailGame>(true))
    if (obstacle->crashed) return DefeatCause::PanCrashed;
  return levelPlay().scoreCounter.score <= 0 ? DefeatCause::BallsLost : DefeatCause::FinishMissed;
}

// --- finish -----------------------------------------------------------------------------

void Finish::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball) return;
  // Later balls skip this block, so finalScore stays at the count held when the first one came in.
  if (!levelPlay().scoreCounter.isFinish) {
    finalScore = levelPlay().scoreCounter.score;
    levelPlay().scoreCounter.isFinish = true;
  }
  // Only the direction towards the target is used; `power` alone sets the speed.
  engine::Vector3 pull =
      level::required(target, *this, "target").position() - ball->transform().position();
  ball->body()->setVelocity(pull.normalized() * power);
}

void FinishParticle::OnTriggerEnter(Collider& other) {
  if (isPlayParticle || !Sphere::of(other)) return;
  // Set before the three-second wait, so balls arriving meanwhile don't start a second burst.
  isPlayParticle = true;
  startRoutine(3.0f, [this] {
    if (!particleSystem) return;
    particleSystem->play();
    const engine::Vector3 centre = particleSystem->transform().position();
    for (int i = 0; i < confettiPieces; ++i) {
      // The pieces share a full circle evenly in the x-y plane: with 6 of them, neighbours are 60
      // degrees apart.
      const float a = 2 * engine::kPi * float(i) / float(confettiPieces);
      spawnPooledEffect(confettiPiece,
                        centre + engine::Vector3(std::cos(a), std::sin(a), 0) * confettiRadius,
                        kConfettiLifeTime);
    }
  });
}

void VictoryTrigger::OnTriggerEnter(Collider& other) {
  if (isSphereEnter || !Sphere::of(other)) return;
  // Besides making the trigger fire once, this flag keeps FinishWatch from declaring a defeat
  // during the four seconds before the victory request.
  isSphereEnter = true;
  engine::Log::instance().info("victory");
  // The victory step reads the ball count when it runs, so late balls still count.
  startRoutine(4.0f, [] { level::appState("VictoryTrigger").transitionVictory(true); });
}

// Adds up the time the world has stood still after rolling, and loses the level when it reaches
// graceSeconds. If the world rolls again, the count restarts from zero.
void FinishWatch::Update() {
  const auto* victory = gameObject().getComponentInChildren<VictoryTrigger>(true);
  if ((victory && victory->isSphereEnter) || engine::Time::timeScale() <= 0) return;
  const auto* world = gameObject().getComponentInParent<engine::RigidBody>();
  // The world counts as rolling only if the run has started and its body, when there is one, isn't
  // kinematic. FailGame makes its world body kinematic in a crash, which ends the rolling here
  // too.
  if (levelPlay().worldMove.isStartMoving && !(world && world->isKinematic)) {
    rolled_ = true;
    stoppedSeconds = 0;
    return;
  }
  // Before the first roll the world is also at rest, and that wait must not count towards a
  // defeat.
  if (!rolled_) return;
  stoppedSeconds += engine::Time::deltaTime();
  if (stoppedSeconds < graceSeconds) return;
  engine::Log::instance().info("no ball can reach the finish");
  // This freezes game time, so the test at the top returns on later frames and the defeat isn't
  // logged again.
  level::declareDefeat("FinishWatch");
}

void AnimateScales::OnTriggerExit(Collider& other) {
  if (!trigger || !Sphere::of(other)) return;
  // With maxScoreCount at 300, a final score of 75 gives 0.25; a score above 300 gives more than
  // 1, as nothing clamps it here.
  finalScoreCount =
      static_cast<float>(level::required(finish, *this, "finish").finalScore) / maxScoreCount;
  level::required(animator, *this, "animator").setFloat("SphereCount", finalScoreCount);
  // Cleared last, so the scales are set by the first ball to leave and later ones change nothing.
  trigger = false;
}

// --- pan obstacle -----------------------------------------------------------------------

void FailGame::Start() {
  pan = firstPan;
}

void FailGame::OnTriggerEnter(Collider& other) {
  // The Pan mark is looked up on the collider's own object, so it has to sit there for the crash
  // to register.
  if (!other.gameObject().getComponent<Pan>()) return;
  if (auto* body = level::required(world, *this, "world").getComponent<engine::RigidBody>())
    body->setKinematic(true);
  crashed = true;
  if (pan)
    if (auto* body = pan->getComponent<engine::RigidBody>()) body->setKinematic(true);
  // The trigger only stops the bodies and raises this flag; the next Update with a pan in play
  // does the wrecking.
  isFail = true;
}

void FailGame::Update() {
  // PanMove can destroy the first pan at its stop point. Once the handle is empty the second pan
  // takes over, and `trigger` allows that switch a single time.
  if (trigger && !pan) {
    pan = secondPan;
    trigger = false;
  }
  if (!isFail || !pan) return;
  engine::Vector3 at = pan->transform().position();
  for (const engine::PrefabRef* effect : {&paritcleTemplate1, &paritcleTemplate2})
    if (*effect) engine::instantiate(**effect, at, engine::Quaternion::identity());
  // The wreck stays in the scene, switched off, so that a revival can put it back.
  pan->setActive(false);
  // Lowered so that the effects are created once per crash and not on every frame.
  isFail = false;
}

// --- buttons ----------------------------------------------------------------------------

void UIbutton::Exit() {
  engine::Application::Quit();
  engine::Log::instance().info("Exit");
}

void UIbutton::Restart() {
  engine::SceneManager::LoadScene(0);
  levelPlay().worldMove.isStartMoving = false;
  // A run begins with one ball; a count of 0 would make ScoreCounter declare a defeat.
  levelPlay().scoreCounter.score = 1;
  // Needed after a defeat, since declareDefeat and FinishWatch do nothing while the scale is 0 or
  // less.
  engine::Time::setTimeScale(LevelTimeScale::kPlay);
}

}  // namespace game
