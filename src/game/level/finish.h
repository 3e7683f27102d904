#pragma once
// The finish: it pulls the balls in and keeps the count they arrived with; its particles
// and the scales that show the count.
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/script.h"

namespace game {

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

class AnimateScales : public engine::Script {
 public:
  engine::Handle<Finish> finish;
  engine::Handle<engine::Animator> animator;
  float finalScoreCount = 0;
  static constexpr float maxScoreCount = 300;  // balls that fill the scale
  bool trigger = true;

  void OnTriggerExit(engine::Collider& other) override;
};

// Registers this file's scripts (called by registerGameTypes).
void registerFinishTypes(engine::ComponentRegistry& registry);

}  // namespace game
