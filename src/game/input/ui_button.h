#pragma once
// A UI button that turns a press into a short-lived Input entity carrying the component
// that `componentName` names ("ButtonStartGame").
#include <string>

#include "engine/script.h"
#include "engine/ui/ui.h"

namespace game {

class UiButton : public engine::Script, public engine::ui::PointerHandler {
 public:
  enum class ActionType { PointerUp = 0, PointerDown = 1 };

  std::string componentName;
  ActionType reactOn = ActionType::PointerUp;

  // 1-based position of componentName in the Input component names; 0 when absent.
  int Index() const;
  void Index(int value);

  void onPointerDown(const engine::ui::PointerEvent& event) override;
  void onPointerClick(const engine::ui::PointerEvent& event) override;

  // What a press does; public so that tools and tests can press without a pointer.
  void Press();
};

// Registers UiButton (called by registerGameTypes).
void registerUiButtonTypes(engine::ComponentRegistry& registry);

}  // namespace game
