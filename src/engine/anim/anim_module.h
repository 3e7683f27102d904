#pragma once
// Advances animators and particle systems after the scripts' Update, in scaled game time,
// and adds the particles to the frame's draw list.
#include "engine/render/render_module.h"
#include "engine/runtime.h"

namespace engine {

class AnimationModule : public EngineModule, public DrawContributor {
 public:
  void onLateUpdate() override;
  void hashState(StateHasher& hasher) const override;
  void appendTo(render::DrawList& list, int screenWidth, int screenHeight) override;
};

}  // namespace engine
