/*
 * Turns a pointer event on a button into a new Input entity carrying one component, picked by name
 * from the Input component names. Each pointer handler acts only when reactOn selects its event,
 * and both lead to Press. The name is looked up again at each press, while the two Index overloads
 * convert between the stored name and a 1-based position.
 */
#include "game/input/ui_button.h"

#include <stdexcept>
#include <string>

#include "engine/component_type.h"
#include "engine/log.h"
#include "game/generated/contexts.h"

ENGINE_ENUM(game::UiButton::ActionType, "PointerUp", "PointerDown");

namespace game {

void registerUiButtonTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, UiButton, ENGINE_FIELD(componentName), ENGINE_FIELD(reactOn));
}

int UiButton::Index() const {
  const auto& names = InputComponentsLookup::componentNames;
  if (componentName.empty()) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == componentName) return static_cast<int>(i) + 1;
  }
  return 0;
}

void UiButton::Index(int value) {
  const auto& names = InputComponentsLookup::componentNames;
  if (value < 1) {
    componentName.clear();
    return;
  }
  if (value > static_cast<int>(names.size()))
    throw std::out_of_range("UiButton on \"" + gameObject().name() + "\": index " +
                            std::to_string(value) + " is past the " + std::to_string(names.size()) +
                            " input components");
  // With 3 names, value 3 picks names[2], while 4 has already thrown.
  componentName = names[static_cast<size_t>(value - 1)];
}

void UiButton::onPointerDown(const engine::ui::PointerEvent&) {
  if (reactOn == ActionType::PointerDown) Press();
}

void UiButton::onPointerClick(const engine::ui::PointerEvent&) {
  if (reactOn == ActionType::PointerUp) Press();
}

void UiButton::Press() {
  if (componentName.empty()) {
    engine::Log::instance().error("Отсутсвует компонент для кнопки");
    return;
  }
  // Index() is 1-based, so an unknown name gives 0 - 1 = -1 and is rejected before an entity is
  // created.
  const int index = Index() - 1;
  if (index < 0) {
    throw std::out_of_range("UiButton on '" + gameObject().path() + "': '" + componentName +
                            "' is not an Input component");
  }
  InputContext& input = Contexts::sharedInstance().input;
  InputEntity* entity = input.createEntity();
  entity->addComponent(index, input.createFreshComponent(index));
}

}  // namespace game
