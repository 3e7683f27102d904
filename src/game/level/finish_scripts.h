#pragma once
// The end of a level: the ball count and defeat, the finish and its effects, the victory,
// the pan obstacle and the quit and restart operations.
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/anim/tweener.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/script.h"
#include "engine/ui/ui.h"

namespace game {

class ScoreCounter : public engine::Script {
 public:
  // The ball count and the finish flag it shows: levelPlay().scoreCounter (shared_state.h).
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::Tweener> scorePop;  // optional: pops when the shown count changes

  void Start() override;
  void Update() override;

 private:
  void show();
  int shown_ = -1;
};

class Finish : public engine::Script {
 public:
  engine::Handle<engine::Transform> target;
  float power = 0;
  int finalScore = 0;  // the ball count when the first ball arrived

  void OnTriggerEnter(engine::Collider& other) override;
};

class FinishParticle : public engine::Script {
 public:
  engine::Handle<engine::ParticleSystem> particleSystem;
  // Pooled bursts thrown around the particle system with it, in a ring of this radius.
  engine::PrefabRef confettiPiece;
  int confettiPieces = 0;
  float confettiRadius = 3;
  static constexpr float kConfettiLifeTime = 3.0f;  // seconds of game time
  bool isPlayParticle = false;

  void OnTriggerEnter(engine::Collider& other) override;
};

class VictoryTrigger : public engine::Script {
 public:
  bool isSphereEnter = false;

  void OnTriggerEnter(engine::Collider& other) override;
};

// Ends a level whose balls can no longer reach the finish: once the world has stopped (at its
// final stop, or held by a pan failure) and no ball has entered the victory volume for
// `graceSeconds` of game time, the level is lost. Without it, balls left anywhere the
// finish does not sweep would keep the level open for ever.
class FinishWatch : public engine::Script {
 public:
  float graceSeconds = 5;
  float stoppedSeconds = 0;  // game time since the world stopped

  void Update() override;

 private:
  bool rolled_ = false;  // the world has rolled in this level
};

class AnimateScales : public engine::Script {
 public:
  engine::Handle<Finish> finish;
  engine::Handle<engine::Animator> animator;
  float finalScoreCount = 0;
  static constexpr float maxScoreCount = 300;  // balls that fill the scale
  bool trigger = true;

  void OnTriggerExit(engine::Collider& other) override;
};

class FailGame : public engine::Script {
 public:
  engine::Handle<engine::GameObject> world;
  engine::Handle<engine::GameObject> firstPan;
  engine::Handle<engine::GameObject> secondPan;
  engine::PrefabRef paritcleTemplate1;
  engine::PrefabRef paritcleTemplate2;
  engine::Handle<engine::GameObject> pan;  // the pan now in play
  bool isFail = false;
  bool trigger = true;
  bool crashed = false;  // the pan hit this obstacle in this level

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void Update() override;
};

class UIbutton : public engine::Script {
 public:
  void Exit();
  void Restart();
};

namespace level {
// Loses the level: freezes game time and requests the defeat; `who` names the caller in
// errors. Does nothing once game time is frozen, so a defeat is requested once.
void declareDefeat(const char* who);

// Why the level in the current scene is lost: a pan that hit an obstacle outweighs the balls
// it then spilled; else no balls left, else balls that never reached the finish.
enum class DefeatCause { BallsLost, PanCrashed, FinishMissed };
DefeatCause defeatCause();
}  // namespace level

// Registers the finish, victory and failure scripts (called by registerGameTypes).
void registerFinishScriptTypes(engine::ComponentRegistry& registry);

}  // namespace game
