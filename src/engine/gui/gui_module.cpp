/*
 * Runs the registered drawers against the installed GUI, containing what each one throws, and
 * tells whether a pass would draw anything.
 */
#include "engine/gui/gui_module.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/log.h"

namespace engine::gui {

bool GuiModule::showsAnything() const {
  return std::any_of(drawers_.begin(), drawers_.end(),
                     [](const Entry& d) { return !d.shows || d.shows(); });
}

void GuiModule::draw() {
  if (!gui_) return;
  auto drawers = drawers_;  // a drawer may add or remove drawers
  // A drawer removed during this pass still runs in it; one added waits for the next.
  for (Entry& entry : drawers) {
    try {
      entry.draw(*gui_);
    } catch (const std::exception& e) {
      Log::instance().error(std::string("GUI drawer failed: ") + e.what());
    } catch (...) {
      Log::instance().error("GUI drawer failed with an unknown error");
    }
  }
}

}  // namespace engine::gui
