#include "engine/gui/gui_module.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace engine::gui {

void GuiModule::draw() {
  if (!gui_) return;
  auto drawers = drawers_;  // a drawer may add or remove drawers
  for (auto& [id, drawer] : drawers) {
    try {
      drawer(*gui_);
    } catch (const std::exception& e) {
      Log::instance().error(std::string("GUI drawer failed: ") + e.what());
    } catch (...) {
      Log::instance().error("GUI drawer failed with an unknown error");
    }
  }
}

}  // namespace engine::gui
