#pragma once
// The drag sampler, the pan, the world's motion, the second pan, the camera switch and the
// camera that follows the pan.
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/render/components.h"
#include "engine/script.h"

namespace game {

class RelocateSecondPan;

namespace Main {

// Samples the one-finger drag every frame for the pan.
class InputSystem : public engine::Script {
 public:
  // Writes what it samples to levelPlay().inputSystem (shared_state.h).
  float sensitivity = 1;

  void Update() override;
};

}  // namespace Main

using Main::InputSystem;

// The heights a level's pans may take (their y), declared once on the level's root. The
// camera of the level shows the whole band; the pans stop at its edges.
class Playfield : public engine::Script {
 public:
  float bottom = -1e9f;
  float top = 1e9f;

  // The playfield of the level `object` belongs to, or null when the level declares none.
  static const Playfield* of(const engine::GameObject& object);
  // The pan velocity (y) that keeps a pan at `y` inside the band over one step of `dt`.
  float clampVelocity(float y, float velocity, float dt) const;
};

class PanMove : public engine::Script {
 public:
  engine::Handle<engine::RigidBody> physicsBody;
  engine::Handle<engine::Transform> stopPoint;  // none: the pan stays for the whole level
  engine::Vector3 targetPosition;               // the velocity for the next physics step
  bool isStart = false;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  // Until the run starts the pan holds this height: the hopping first ball must not push it
  // down over the hours a menu may stay open.
  float restY_ = 0;
};

// Marks the pans: the pan obstacle reacts to nothing else.
class Pan : public engine::Script {};

class PanSounds : public engine::Script {
 public:
  engine::Handle<engine::AudioSource> audioSource;
  bool trigger = true;

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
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

class RelocateSecondPan : public engine::Script {
 public:
  engine::Handle<engine::GameObject> secondPan;
  engine::Handle<engine::GameObject> backSideOfPan;
  bool isRelocate = false;  // set by WorldMove when the camera travel ends
  bool trigger = false;

  void FixedUpdate() override;
};

class ChangeCamera : public engine::Script {
 public:
  engine::Handle<engine::Transform> stopPoint;
  engine::Handle<engine::Camera> main;
  engine::Handle<engine::Camera> input;
  engine::Handle<engine::Camera> final;
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::Transform> mainCamera;
  bool triggerState = true;
  float starCameraPosition = 0;

  void Start() override;
  void FixedUpdate() override;
};

// Keeps its camera where it starts relative to the pan in play, easing after it: the pan,
// its balls and the lanes beside it fill the screen wherever the pan goes. In a pipe level it
// follows the balls' centre whenever they are in neither pan (down the chute).
class FollowPan : public engine::Script {
 public:
  engine::Handle<engine::GameObject> pan;
  engine::Handle<engine::GameObject> secondPan;
  float lag = 0.25f;  // game seconds for the camera to close about 63% of the gap

  void Start() override;
  void Update() override;

 private:
  // The point the camera keeps its offset from, or false when there is none.
  bool followed(engine::Vector3& point);
  engine::Vector3 offset_;
};

// Registers the pan, world motion and camera scripts (called by registerGameTypes).
void registerPanScriptTypes(engine::ComponentRegistry& registry);

}  // namespace game
