#pragma once
// The pieces' sounds.
#include "engine/audio/audio.h"
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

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

// Registers this file's scripts (called by registerGameTypes).
void registerPieceSoundTypes(engine::ComponentRegistry& registry);

}  // namespace game
