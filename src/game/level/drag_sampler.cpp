/*
 * Turns the movement of a single finger into a drag in levelPlay().inputSystem, which
 * PanMove::Update reads as the pan's vertical speed.
 */
#include "game/level/drag_sampler.h"

#include "engine/component_type.h"
#include "engine/input/input.h"
#include "game/level/shared_state.h"

namespace game {

void registerDragSamplerTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT_AS(registry, Main::InputSystem, "InputSystem", ENGINE_FIELD(sensitivity));
}

void Main::InputSystem::Update() {
  LevelPlay::Drag& drag = levelPlay().inputSystem;
  if (drag.DisallowInput) return;
  if (engine::Input::touchCount() != 1) {
    // DeltaPosition keeps its last value here, so a reader has to test IsMove before using it.
    drag.IsMove = false;
    return;
  }
  const engine::Touch& touch = engine::Input::GetTouch(0);
  if (touch.phase != engine::TouchPhase::Moved) return;
  drag.IsMove = true;
  drag.DeltaPosition = touch.deltaPosition * sensitivity;
}

}  // namespace game
