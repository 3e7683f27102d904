#pragma once
// Advances animators, particle systems and tweeners after the scripts' Update, in scaled
// game time (canvas-space particles and unscaledTime tweeners in real time), and adds the
// world's particles to the frame's draw list.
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
