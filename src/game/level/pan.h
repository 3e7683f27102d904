#pragma once
// The pan, the mark the pan obstacle knows pans by, and the pan's sound.
#include "engine/audio/audio.h"
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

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

// Registers this file's scripts (called by registerGameTypes).
void registerPanTypes(engine::ComponentRegistry& registry);

}  // namespace game
