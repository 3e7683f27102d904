/*
 * Turns touches, button entities and developer keys into changes on the touch data entity and the
 * app-state entity. TouchDetectSystem records the phase and positions of a lone finger;
 * InputSwipeSystem reacts to the phase and compares the recorded press and release. Button
 * listeners raise transition flags, while PLAY and the developer key 1 share
 * startGameOrRetryLevelLoad.
 */
#include "game/input/input_systems.h"

#include "game/store/store_systems.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "game/ads/ad_reward_systems.h"
#include "game/config/dbg.h"
#include "game/console/console.h"
#include "game/flow/level_systems.h"
#include "game/input/developer_mode.h"
#include "game/input/ui_button.h"

namespace game {

TouchDetectSystem::TouchDetectSystem(Contexts& contexts) : contexts_(contexts) {
  // Raising this flag makes the entity that touchDataEntity() returns. The swipe and joystick
  // systems use that entity without a check, so this system must be constructed before they run.
  contexts.input.isTouchData(true);
}

void TouchDetectSystem::execute() {
  // With no touch, or with two or more, the entity keeps its last recorded phase and positions.
  if (engine::Input::touchCount() != 1) return;
  const engine::Touch& touch = engine::Input::GetTouch(0);
  InputEntity* data = contexts_.input.touchDataEntity();
  const engine::Vector2 position = touch.position;
  switch (touch.phase) {
    case engine::TouchPhase::Began:
      data->ReplaceTouchPhase(engine::TouchPhase::Began);
      data->ReplaceTouchDownPosition(position);
      break;
    case engine::TouchPhase::Moved:
    // A finger held still is recorded as Moved too, so readers of the entity meet one phase for
    // the whole time between press and release.
    case engine::TouchPhase::Stationary:
      data->ReplaceTouchPhase(engine::TouchPhase::Moved);
      data->ReplaceTouchMovePosition(position);
      break;
    case engine::TouchPhase::Ended:
      data->ReplaceTouchPhase(engine::TouchPhase::Ended);
      data->ReplaceTouchUpPosition(position);
      break;
    // A cancelled touch writes nothing: no Ended phase is recorded, and so no swipe comes of it.
    case engine::TouchPhase::Canceled:
      break;
  }
}

InputSwipeSystem::InputSwipeSystem(Contexts& contexts)
    : ecs::ReactiveSystem<InputEntity>(contexts.input, InputMatcher::TouchPhase()),
      contexts_(contexts) {}

bool InputSwipeSystem::filter(InputEntity& entity) {
  // The presence test comes first because the value can only be read while the entity still has
  // the component.
  return entity.hasTouchPhase() && entity.touchPhase().value == engine::TouchPhase::Ended;
}

void InputSwipeSystem::act(std::vector<InputEntity*>&) {
  InputEntity* data = contexts_.input.touchDataEntity();
  // A release seen before any press was recorded gives no swipe.
  if (!data->hasTouchDownPosition() || !data->hasTouchUpPosition()) return;
  const engine::Vector2 down = data->touchDownPosition().value;
  const engine::Vector2 up = data->touchUpPosition().value;
  const float dy = std::fabs(down.y - up.y);
  const float dx = std::fabs(down.x - up.x);
  // One axis has to exceed MinSwipeDist, and strictly: a drag of exactly 100 is ignored, while 101
  // on either axis is enough.
  if (!(dy > MinSwipeDist) && !(dx > MinSwipeDist)) return;
  SwipeDirection direction;
  // The longer axis decides, and a tie goes to the horizontal: dy 150 with dx 120 is vertical, dy
  // 150 with dx 150 is horizontal.
  if (dy > dx) {
    direction = down.y - up.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
  } else {
    direction = down.x - up.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
  }
  data->ReplaceTouchSwipeDirection(direction);
}

void JoystickListenerSystem::execute() {
  contexts_.input.touchDataEntity()->ReplaceTouchJoystickDirection(engine::Vector2{0, 0});
}

ButtonListenerSystem::ButtonListenerSystem(Contexts& contexts, const ecs::Matcher& button,
                                           Request request)
    : ecs::ReactiveSystem<InputEntity>(contexts.input, button),
      contexts_(contexts),
      request_(request) {}

void ButtonListenerSystem::act(std::vector<InputEntity*>& entities) {
  StateEntity* app = contexts_.state.appStateEntity();
  // request_ points to one of StateEntity's flag setters, which lets this class serve different
  // buttons. Two presses collected together set the same flag to true twice, which leaves it as
  // one press would.
  for (size_t i = 0; i < entities.size(); ++i) (app->*request_)(true);
}

StartGameButtonListenerSystem::StartGameButtonListenerSystem(Contexts& contexts)
    : ecs::ReactiveSystem<InputEntity>(contexts.input, InputMatcher::ButtonStartGame()),
      contexts_(contexts) {}

void StartGameButtonListenerSystem::act(std::vector<InputEntity*>&) {
  startGameOrRetryLevelLoad(contexts_);
}

void EditorInputSystem::execute() {
  using engine::Input;
  using engine::KeyCode;
  // Keys typed at the open console are not meant for the game (Space would wipe the data).
  if (!DeveloperMode::current().on() || Console::IsOpen()) return;
  if (Input::GetKeyDown(KeyCode::Space)) {
    Dbg::Log("THIS IS SPAAAAAAAACE!!!!! и очистка всех данных...", engine::Color(1, 0, 0));
    engine::Prefs::DeleteAll();
  }
  if (Input::GetKeyDown(KeyCode::Alpha1)) startGameOrRetryLevelLoad(contexts_);
  if (Input::GetKeyDown(KeyCode::B)) {
    for (UiButton* button : engine::Scene::current().findObjectsOfType<UiButton>()) {
      if (button->Index() == 0) engine::Log::instance().error("У кнопки отсутствует вызов");
    }
  }
}

InputGroupSystems::InputGroupSystems(Contexts& contexts) {
  // Detection goes ahead of the swipe system, so that a release it records can become a swipe in
  // the same pass.
  add<TouchDetectSystem>(contexts);
  add<InputSwipeSystem>(contexts);
  add<JoystickListenerSystem>(contexts);
  add<OpenStoreButtonListenerSystem>(contexts);
  add<OpenMainMenuButtonListenerSystem>(contexts);
  add<StartGameButtonListenerSystem>(contexts);
  add<RestartGameButtonListenerSystem>(contexts);
  add<CompleteGameButtonListenerSystem>(contexts);
  add<AdsGetRewardCompleteLevelButtonListenerSystem>(contexts);
  add<AdsGetMoneyRewardAtStoreButtonListenerSystem>(contexts);
  add<AdsGetPremiumStoreRandomItemButtonListenerSystem>(contexts);
  add<AdsGetRevivalLevelRewardButtonListenerSystem>(contexts);
  add<StoreGetRandomSimpleStoreItemButtonListenerSystem>(contexts);
  add<InputCleanupSystems>(contexts);
  add<InputEventSystems>(contexts);
}

}  // namespace game
