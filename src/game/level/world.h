#pragma once
// The world's motion towards the finish (simple, or through a pipe with the second pan it
// brings) and the travel it has left.
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/script.h"

namespace game {

class RelocateSecondPan : public engine::Script {
 public:
  engine::Handle<engine::GameObject> secondPan;
  engine::Handle<engine::GameObject> backSideOfPan;
  bool isRelocate = false;  // set by WorldMove when the camera travel ends
  bool trigger = false;

  void FixedUpdate() override;
};

class WorldMove : public engine::Script {
 public:
  // Rolls while levelPlay().worldMove.isStartMoving (shared_state.h).
  engine::Handle<engine::Transform> finalStopPoint;
  engine::Handle<engine::Transform> cameraStartMovePoint;
  engine::Handle<engine::Transform> cameraStopMovePoint;
  engine::Handle<engine::RigidBody> physicsBody;
  engine::Handle<engine::RigidBody> mainCamera;
  engine::Handle<engine::RigidBody> newPan;
  engine::Handle<engine::GameObject> oldPan;
  engine::Handle<RelocateSecondPan> relocateSecondPan;
  engine::PrefabRef destroyPanParticle1;
  engine::PrefabRef destroyPanParticle2;
  float worldSpeed = 12.25f;
  bool simpleMove = true;

  bool isStopMoveCamera = false;
  float starCameraPosition = 0;
  bool particleTrigger = true;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // How far the world (and in a pipe level the camera) still travels before it stops at
  // the finish; 0 or less once it has stopped there.
  float remainingTravel() const;

 private:
  void pipeMotion();
  void breakFirstPan();
};

class WorldMoveSimple : public engine::Script {
 public:
  // Rolls while levelPlay().worldMoveSimple.isStartMoving (shared_state.h).
  engine::Handle<engine::Transform> finalStopPoint;
  engine::Handle<engine::RigidBody> physicsBody;
  float worldSpeed = 12.25f;

  void Awake() override;
  void FixedUpdate() override;
  float remainingTravel() const;
};

// What a level is made of, read from its world mover: "pipe" when it runs the pipe motion,
// else "simple"; and the travel left to its finish (0 for a level without a world mover).
const char* levelType(const engine::GameObject& level);
float remainingTravel(const engine::GameObject& level);

// Registers this file's scripts (called by registerGameTypes).
void registerWorldTypes(engine::ComponentRegistry& registry);

}  // namespace game
