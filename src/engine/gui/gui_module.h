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
  // Whether a drawer has anything to draw in this pass.
  using Shows = std::function<bool()>;
  using DrawerId = int;

  // The runtime's module, or null when it has none.
  static GuiModule* of(Runtime& runtime) { return runtime.module<GuiModule>(); }

  void setGui(ImmediateGui* gui) { gui_ = gui; }
  ImmediateGui* gui() const { return gui_; }

  // A drawer without `shows` always has something to draw.
  DrawerId addDrawer(Drawer drawer, Shows shows = {}) {
    drawers_.push_back({nextId_, std::move(drawer), std::move(shows)});
    return nextId_++;
  }
  void removeDrawer(DrawerId id) {
    std::erase_if(drawers_, [id](const Entry& d) { return d.id == id; });
  }
  // Whether any drawer has something to draw: a backend skips the passes in which none has,
  // sparing the GUI library its frame (its first one sets up its fonts and shaders).
  bool showsAnything() const;
  // Every drawer in the order added; one that throws is logged and the others still draw.
  void draw();

 private:
  struct Entry {
    DrawerId id;
    Drawer draw;
    Shows shows;
  };
  ImmediateGui* gui_ = nullptr;
  std::vector<Entry> drawers_;
  DrawerId nextId_ = 1;
};

}  // namespace engine::gui
