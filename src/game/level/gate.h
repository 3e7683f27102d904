#pragma once
// The gate: each ball through it becomes `multiplyCount` balls, and the first one also
// brings `increaceCount` more.
#include "engine/anim/tweener.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/render/components.h"
#include "engine/script.h"

namespace game {

class MultiplySphere : public engine::Script {
 public:
  engine::PrefabRef sphereTemplate;
  engine::Handle<engine::TextLabel> textCount;
  int multiplyCount = 0;
  int increaceCount = 0;
  engine::PrefabRef passFlash;  // pooled, where a ball leaves the gate
  // Optional looks of a pass: the label pops and the panel flashes (presentation only).
  engine::Handle<engine::Tweener> labelPop;
  engine::Handle<engine::Tweener> panelFlash;
  // Optional: a presentation burst in the panel's colour where each ball leaves the gate.
  engine::PrefabRef passBurst;
  static constexpr float kPassFlashLifeTime = 0.5f;
  static constexpr float kPassFlashInterval = 0.05f;  // at most one flash this often
  static constexpr float kPassBurstInterval = 0.02f;  // one burst per physics step at most
  static constexpr int maxValueSphereOnScene = 1000;
  bool isIcreaseNow = false;

  void Start() override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  engine::Routine spawn(engine::Handle<engine::Collider> ball, float delay);
  void spawnClones(engine::Collider& ball, int count);
  double lastFlash_ = -1e9;
  double lastBurst_ = -1e9;
};

// Registers this file's scripts (called by registerGameTypes).
void registerGateTypes(engine::ComponentRegistry& registry);

}  // namespace game
