#pragma once
// The drag sampler (`Main::InputSystem`, registered as "InputSystem"): the one-finger
// drag that steers the pan.
#include "engine/script.h"

namespace game {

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

// Registers this file's scripts (called by registerGameTypes).
void registerDragSamplerTypes(engine::ComponentRegistry& registry);

}  // namespace game
