#pragma once
// Where overlays meet the GUI: a backend that can draw one (the window) installs its
// ImmediateGui here, and scripts add drawers, which the backend calls once per GUI pass,
// after the scene is drawn. Headless runs have no GUI: gui() is null and nothing draws.
#include <functional>
#include <utility>
#include <vector>

#include "engine/gui/immediate_gui.h"
#include "engine/runtime.h"

namespace engine::gui {

class GuiModule : public EngineModule {
 public:
  using Drawer = std::function<void(ImmediateGui&)>;
  using DrawerId = int;

  // The runtime's module, or null when it has none.
  static GuiModule* of(Runtime& runtime) { return runtime.module<GuiModule>(); }

  void setGui(ImmediateGui* gui) { gui_ = gui; }
  ImmediateGui* gui() const { return gui_; }

  DrawerId addDrawer(Drawer drawer) {
    drawers_.emplace_back(nextId_, std::move(drawer));
    return nextId_++;
  }
  void removeDrawer(DrawerId id) {
    std::erase_if(drawers_, [id](const auto& d) { return d.first == id; });
  }
  // Every drawer in the order added; one that throws is logged and the others still draw.
  void draw();

 private:
  ImmediateGui* gui_ = nullptr;
  std::vector<std::pair<DrawerId, Drawer>> drawers_;
  DrawerId nextId_ = 1;
};

}  // namespace engine::gui
