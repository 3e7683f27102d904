#pragma once
// Advances animators and particle systems after the scripts' Update, in scaled game time.
#include "engine/runtime.h"

namespace engine {

class AnimationModule : public EngineModule {
 public:
  void onLateUpdate() override;
  void hashState(StateHasher& hasher) const override;
};

}  // namespace engine
