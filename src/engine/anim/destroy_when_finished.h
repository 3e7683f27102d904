#pragma once
// Fire-and-forget effects (a pan breaking, a ball popping) are cloned without a parent, so
// nothing else ends them: this script destroys its object once every particle system and
// audio source on it and under it has finished.
#include "engine/script.h"

namespace engine {

class DestroyWhenFinished : public Script {
 public:
  void Update() override;
};

// Registers DestroyWhenFinished (called by registerEngineTypes).
void registerEffectTypes(ComponentRegistry& registry);

}  // namespace engine
