#pragma once
// The ball and the pieces that act on balls: gates, walls, blocks, removal zones, layer
// zones, bouncers, collectors and the piece sounds.
#include "engine/anim/tweener.h"
#include "engine/audio/audio.h"
#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/script.h"

namespace game {

// Physics layers the pieces move balls to (the collision matrix lives in project.json).
struct BallLayers {
  static constexpr int kApart = 6;       // balls that pass through one another
  static constexpr int kColliding = 17;  // balls that collide with everything
};

class Sphere : public engine::Script {
 public:
  bool isReadyToMultiply = true;  // false during the cool-down after a gate
  bool isTouchWall = false;       // hit a wall or block: no wall counts it, blocks ignore it
  bool isDelete = false;          // taken by a removal zone

  void FixedUpdate() override;

  // The ball behind a collider, or null when the collider is not a ball.
  static Sphere* of(const engine::Collider& collider);
  static Sphere* of(const engine::Collision& collision);
  engine::RigidBody* body() const;
};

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

class DeleteSphereWall : public engine::Script {
 public:
  int ballCountToDestroyWall = 0;
  engine::Handle<engine::TextLabel> wallText;
  engine::AssetRef<engine::Material> shaderForContactedSphere;
  engine::Handle<engine::RigidBody> physicsBody;  // the last ball that hit
  engine::Handle<engine::Tweener> hitShake;       // optional: shakes and flashes on each hit
  engine::PrefabRef hitPuff;  // optional: a presentation puff where each ball hits

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void show(const std::string& text);
};

class ContactWithBlock : public engine::Script {
 public:
  // Through the pool when its root is a pooled effect, else cloned into the container.
  engine::PrefabRef deathSphereParticle;
  static constexpr float kDeathEffectLifeTime = 1.0f;
  engine::Handle<engine::GameObject> deathGameobjecContainer;
  int particalInstatiate = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};

class DeleteSphere : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

class ActivateBallCollision : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

class DeActivateBallCollision : public engine::Script {
 public:
  void OnTriggerExit(engine::Collider& other) override;
};

// Marks objects a DeactivateBallRange zone switches off.
class BallRange : public engine::Script {};

class DeactivateBallRange : public engine::Script {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class CheckSide : public engine::Script {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class AddForceToSphere : public engine::Script {
 public:
  float power = 0;
  engine::Handle<engine::RigidBody> physicsBody;  // the last ball bounced

  void OnCollisionEnter(const engine::Collision& collision) override;
};

class CollectSphere : public engine::Script {
 public:
  engine::Handle<engine::Transform> target;
  float power = 0;

  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  // Unit vector from the ball towards the target (zero when they coincide).
  engine::Vector3 towardsTarget(const Sphere& ball) const;
};

// Like CollectSphere, but the pull replaces the ball's velocity.
class CollectSphereStrong : public CollectSphere {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

// A sound played by the first ball in, then quiet for a second.
class PieceSound : public engine::Script {
 public:
  engine::Handle<engine::AudioSource> audioSource;
  bool trigger = true;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

class MultiplySphereSound : public PieceSound {};
class WallSound : public PieceSound {};

// Registers the ball and piece scripts (called by registerGameTypes).
void registerSphereScriptTypes(engine::ComponentRegistry& registry);

}  // namespace game
