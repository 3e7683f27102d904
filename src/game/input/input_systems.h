#pragma once
// Touch data, swipes, the transition buttons and the developer keys.
#include "game/generated/contexts.h"

namespace game {

// Mirrors a single-finger touch on the touch data entity; it creates that entity.
class TouchDetectSystem : public ecs::IExecuteSystem {
 public:
  explicit TouchDetectSystem(Contexts& contexts);
  void execute() override;

 private:
  Contexts& contexts_;
};

// Derives a swipe direction when the finger is lifted.
class InputSwipeSystem : public ecs::ReactiveSystem<InputEntity> {
 public:
  static constexpr float MinSwipeDist = 100;
  explicit InputSwipeSystem(Contexts& contexts);

 protected:
  bool filter(InputEntity& entity) override;
  void act(std::vector<InputEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class JoystickListenerSystem : public ecs::IExecuteSystem {
 public:
  explicit JoystickListenerSystem(Contexts& contexts) : contexts_(contexts) {}
  void execute() override;

 private:
  Contexts& contexts_;
};

// Turns each press of one button kind into one transition request on the app-state entity.
class ButtonListenerSystem : public ecs::ReactiveSystem<InputEntity> {
 public:
  using Request = StateEntity& (StateEntity::*)(bool);
  ButtonListenerSystem(Contexts& contexts, const ecs::Matcher& button, Request request);

 protected:
  bool filter(InputEntity&) override { return true; }
  void act(std::vector<InputEntity*>& entities) override;

 private:
  Contexts& contexts_;
  Request request_;
};

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are names, not expressions
#define PANROLL_BUTTON_LISTENER(Name, Button, Request)                                     \
  class Name : public ButtonListenerSystem {                                               \
   public:                                                                                 \
    explicit Name(Contexts& contexts)                                                      \
        : ButtonListenerSystem(contexts, InputMatcher::Button(), &StateEntity::Request) {} \
  };
// NOLINTEND(bugprone-macro-parentheses)
PANROLL_BUTTON_LISTENER(OpenStoreButtonListenerSystem, ButtonOpenStore, transitionStore)
PANROLL_BUTTON_LISTENER(OpenMainMenuButtonListenerSystem, ButtonOpenMainMenu, transitionMainMenu)
PANROLL_BUTTON_LISTENER(RestartGameButtonListenerSystem, ButtonRestartGame, transitionRestartLevel)
PANROLL_BUTTON_LISTENER(CompleteGameButtonListenerSystem, ButtonCompleteGame,
                        transitionCompleteLevelAndGetReward)
#undef PANROLL_BUTTON_LISTENER

// PLAY: starts the game, or retries the level when its load failed (one retry per frame).
class StartGameButtonListenerSystem : public ecs::ReactiveSystem<InputEntity> {
 public:
  explicit StartGameButtonListenerSystem(Contexts& contexts);

 protected:
  bool filter(InputEntity&) override { return true; }
  void act(std::vector<InputEntity*>&) override;

 private:
  Contexts& contexts_;
};

// Developer keys, in developer mode only (DeveloperMode): Space clears the preference store,
// 1 starts the game, B lists buttons that name no Input component.
class EditorInputSystem : public ecs::IExecuteSystem {
 public:
  explicit EditorInputSystem(Contexts& contexts) : contexts_(contexts) {}
  void execute() override;

 private:
  Contexts& contexts_;
};

class InputGroupSystems : public ecs::Systems {
 public:
  explicit InputGroupSystems(Contexts& contexts);
};

}  // namespace game
