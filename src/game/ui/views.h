#pragma once
// Screens and views: scene scripts that register themselves as Ui entities and are called
// by change events once the linking step has made them listeners.
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/anim/tweener.h"
#include "engine/audio/audio.h"
#include "engine/handle.h"
#include "engine/script.h"
#include "engine/ui/ui.h"
#include "game/generated/contexts.h"
#include "game/level/defeat.h"
#include "game/ui/celebration.h"
#include "game/ui/view_element.h"

namespace game {

// The object an authored view field names; throws naming the view and the field when the
// field is not set.
template <class T>
T& required(const engine::Handle<T>& handle, const engine::Component& owner, const char* field) {
  if (!handle) {
    throw std::runtime_error("view on '" + owner.gameObject().path() + "': '" + field +
                             "' is not set");
  }
  return *handle;
}

class UIViewElement : public engine::Script, public IUiViewElement {
 public:
  void Awake() override;
  // Its Ui entity no longer refers to it.
  void OnDestroy() override;
  // Store views bind themselves to their entity here.
  virtual void Link(ecs::Entity& entity) {}
};

class UIScreen : public UIViewElement {
 public:
  // The screen shown now, or null. Per runtime, so a new run starts with none.
  static UIScreen* currentOpenScreen();
  void Start() override;
  void OnDestroy() override;
  void Open();

 private:
  static UIScreen*& openScreen();
};

class UiMainMenuScreen : public UIScreen, public IMainMenuListener {
 public:
  void linkTo(Contexts& contexts) override;
  void OnMainMenu(StateEntity&) override { Open(); }
};

class UiGameScreen : public UIScreen, public IGameListener {
 public:
  void linkTo(Contexts& contexts) override;
  void OnGame(StateEntity&) override { Open(); }
};

class UiVictoryScreen : public UIScreen, public IVictoryListener {
 public:
  engine::Handle<engine::AudioSource> audioSource;
  void linkTo(Contexts& contexts) override;
  void OnVictory(StateEntity&) override;
};

// Names the real cause of the defeat in `title` and `hint` (both optional).
class UiDefeatScreen : public UIScreen, public IDefeatListener {
 public:
  engine::Handle<engine::AudioSource> audioSource;
  engine::Handle<engine::ui::Text> title;
  engine::Handle<engine::ui::Text> hint;
  void linkTo(Contexts& contexts) override;
  void OnDefeat(StateEntity&) override;

  struct Wording {
    const char* title;
    const char* hint;
  };
  static Wording wording(level::DefeatCause cause);
};

// The steering hint on the game screen: hidden for good once the player has dragged the pan.
// A player who has steered before (earlier in this run, or who has won a level) never sees
// it again: its text is drawn clear. Only the drawing changes then, so replays are the same.
class UiSteeringHint : public engine::Script {
 public:
  void Update() override;
  // Whether the player of this run has steered (or has won a level, which takes steering).
  static bool playerHasSteered();
};

class UiLevelProgressView : public UIViewElement, public ILevelProgressListener {
 public:
  engine::Handle<engine::ui::Slider> slider;
  void linkTo(Contexts& contexts) override;
  void OnLevelProgress(GameEntity&, float value) override;
};

class UiLevelResultView : public UIViewElement,
                          public IPlayerGameLevelListener,
                          public IMoneyRewardListener {
 public:
  engine::Handle<engine::ui::Text> levelResultTextField;
  engine::Handle<engine::ui::Text> levelMoneyRewardTextField;
  // Optional: counts the reward up with the celebration instead of showing it at once.
  engine::Handle<UiRewardCountUp> rewardCountUp;
  void linkTo(Contexts& contexts) override;
  void OnPlayerGameLevel(GameEntity&, int value) override;
  void OnMoneyReward(GameEntity&, int value) override;
};

// The level the player is on ("LEVEL 7"), on the main menu and in play: the player's level
// counts the levels won, so the one to play is the next.
class UiPlayerLevelView : public UIViewElement, public IPlayerGameLevelListener {
 public:
  engine::Handle<engine::ui::Text> levelTextField;
  void linkTo(Contexts& contexts) override;
  void OnPlayerGameLevel(GameEntity&, int value) override;
  // While the level of the day is in place of the player's it reads "DAILY".
  void Update() override;
  static std::string label(int playerLevel);

 private:
  int playerLevel_ = 0;
  bool showsDaily_ = false;
};

class UiPlayerMoneyView : public UIViewElement, public IPlayerMoneyListener {
 public:
  engine::Handle<engine::ui::Text> moneyTextField;
  engine::Handle<engine::Tweener> valuePop;  // optional: pops when the money changes
  // Optional: money that comes in while the view is shown counts up with it (its value
  // text is `moneyTextField`) instead of showing at once.
  engine::Handle<UiRewardCountUp> countUp;
  void linkTo(Contexts& contexts) override;
  void OnPlayerMoney(GameEntity&, int value) override;

 private:
  std::optional<int> shown_;
};

// Shows the latest fault the player must know of (progress not saved, a level that cannot
// be loaded, a game that cannot start) over every screen: `panel` is shown with `text`.
class UiFaultNotice : public engine::Script {
 public:
  engine::Handle<engine::GameObject> panel;
  engine::Handle<engine::ui::Text> text;
  void Update() override;

 private:
  std::string shown_;
};

// Registers every view made so far as the listener of what it shows.
class InitializeStaticUiElementSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeStaticUiElementSystem(Contexts& contexts) : contexts_(contexts) {}
  void initialize() override;

 private:
  Contexts& contexts_;
};

// Registers the screens and views (called by registerGameTypes).
void registerViewTypes(engine::ComponentRegistry& registry);

}  // namespace game
