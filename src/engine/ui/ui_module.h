#pragma once
// Lays the canvases out and routes this frame's touches to the topmost widget, right after
// input polling (so a button press acts within the same frame). appendUi() adds the UI to
// a frame's draw list, back to front.
#include <map>
#include <vector>

#include "engine/handle.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_module.h"
#include "engine/runtime.h"
#include "engine/ui/ui.h"

namespace engine::ui {

// Lays out every active canvas for a screen of this size (pixels).
void layoutCanvases(int screenWidth, int screenHeight);
void appendUi(render::DrawList& list, int screenWidth, int screenHeight);
// The object whose handlers a pointer at `position` (screen pixels, y up) reaches, or null.
GameObject* pointerTarget(Vector2 position, int screenWidth, int screenHeight);

class UiModule : public EngineModule, public DrawContributor {
 public:
  void onInput() override;
  void appendTo(render::DrawList& list, int screenWidth, int screenHeight) override {
    appendUi(list, screenWidth, screenHeight);
  }
  void onSceneUnloading() override { presses_.clear(); }

 private:
  struct Press {
    Handle<GameObject> target;
    Vector2 pressPosition;
  };
  std::map<int, Press> presses_;  // by finger
};

}  // namespace engine::ui
