/*
 * Connects the game's entities to the UI: views register themselves as Ui entities in Awake, then
 * InitializeStaticUiElementSystem calls linkTo on each, which adds the view as a listener. From
 * there, state changes arrive as On... calls that set texts, sliders and sounds or open a screen.
 * Screens share one open-screen slot held in the current runtime, so opening one closes the last.
 * A few views poll in Update instead, for things that are not delivered to them by a listener.
 */
#include "game/ui/views.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "game/ads/ad_reward_views.h"
#include "game/core/faults.h"
#include "game/level/defeat.h"
#include "game/level/shared_state.h"
#include "game/levelgen/daily.h"
#include "game/store/store_views.h"

namespace game {

void registerViewTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, UiMainMenuScreen);
  ENGINE_COMPONENT(registry, UiGameScreen);
  ENGINE_COMPONENT(registry, UiVictoryScreen, ENGINE_FIELD(audioSource));
  ENGINE_COMPONENT(registry, UiDefeatScreen, ENGINE_FIELD(audioSource), ENGINE_FIELD(title),
                   ENGINE_FIELD(hint));
  ENGINE_COMPONENT(registry, UiSteeringHint);
  ENGINE_COMPONENT(registry, UiLevelProgressView, ENGINE_FIELD(slider));
  ENGINE_COMPONENT(registry, UiLevelResultView, ENGINE_FIELD(levelResultTextField),
                   ENGINE_FIELD(levelMoneyRewardTextField), ENGINE_FIELD(rewardCountUp));
  ENGINE_COMPONENT(registry, UiPlayerLevelView, ENGINE_FIELD(levelTextField));
  ENGINE_COMPONENT(registry, UiPlayerMoneyView, ENGINE_FIELD(moneyTextField),
                   ENGINE_FIELD(valuePop), ENGINE_FIELD(countUp));
  ENGINE_COMPONENT(registry, UiFaultNotice, ENGINE_FIELD(panel), ENGINE_FIELD(text));
}

void UIViewElement::Awake() {
  Contexts::sharedInstance().ui.createEntity()->AddUiViewElement(this);
}

// Looked up rather than remembered: the contexts may have been started afresh since.
void UIViewElement::OnDestroy() {
  // The entity stays and only its pointer is emptied, which is why initialize tests for null
  // before linking.
  for (UiEntity* entity :
       Contexts::sharedInstance().ui.getGroup(UiMatcher::UiViewElement()).getEntities()) {
    if (entity->uiViewElement().value == this) entity->ReplaceUiViewElement(nullptr);
  }
}

namespace {
struct OpenScreen {
  UIScreen* screen = nullptr;
};
}  // namespace

UIScreen*& UIScreen::openScreen() {
  // Kept per runtime and not in a static, so one runtime's open screen is not seen by another.
  return engine::Runtime::current().state<OpenScreen>().screen;
}

UIScreen* UIScreen::currentOpenScreen() {
  return openScreen();
}

// Screens begin hidden; one appears only through Open.
void UIScreen::Start() {
  gameObject().setActive(false);
}

void UIScreen::OnDestroy() {
  // Without this the next Open would call into a destroyed screen.
  if (openScreen() == this) openScreen() = nullptr;
  UIViewElement::OnDestroy();
}

void UIScreen::Open() {
  // The old screen is hidden before the new one is shown. In this order, opening the screen that
  // is already open leaves it active.
  if (UIScreen* open = openScreen()) open->gameObject().setActive(false);
  gameObject().setActive(true);
  openScreen() = this;
}

void UiVictoryScreen::OnVictory(StateEntity&) {
  Open();
  required(audioSource, *this, "audioSource").play();
}

UiDefeatScreen::Wording UiDefeatScreen::wording(level::DefeatCause cause) {
  switch (cause) {
    case level::DefeatCause::PanCrashed:
      return {"Pan crashed!", "Steer the pan around the obstacles"};
    case level::DefeatCause::FinishMissed:
      return {"So close!", "Bring the balls all the way to the finish"};
    case level::DefeatCause::BallsLost:
      // Leaves the switch for the general wording below, which also serves a value that matches no
      // case.
      break;
  }
  return {"Out of balls!", "Keep them away from the blocks and zones"};
}

void UiDefeatScreen::OnDefeat(StateEntity&) {
  // The words are set before Open, so the screen never appears with those of an earlier defeat.
  const Wording words = wording(level::defeatCause());
  if (title) title->setText(words.title);
  if (hint) hint->setText(words.hint);
  Open();
  required(audioSource, *this, "audioSource").play();
}

namespace {
struct SteeringMemory {
  bool steered = false;
};
}  // namespace

// Steering in this run counts, and so does a saved level above 0, which spares a returning player
// the hint.
bool UiSteeringHint::playerHasSteered() {
  if (engine::Runtime::current().state<SteeringMemory>().steered) return true;
  GameEntity* player = Contexts::sharedInstance().game.currentPlayerDataEntity();
  return player && player->hasPlayerGameLevel() && player->playerGameLevel().value > 0;
}

void UiSteeringHint::Update() {
  if (levelPlay().inputSystem.IsMove) {
    engine::Runtime::current().state<SteeringMemory>().steered = true;
    gameObject().setActive(false);
    return;
  }
  auto* text = gameObject().getComponent<engine::ui::Text>();
  // Made transparent instead of inactive, so Update goes on running and still notices the first
  // move, which then hides the object.
  if (text && text->color.a > 0 && playerHasSteered()) text->color.a = 0;
}

void UiLevelProgressView::OnLevelProgress(GameEntity&, float value) {
  required(slider, *this, "slider").setValue(value);
}

void UiLevelResultView::OnPlayerGameLevel(GameEntity&, int value) {
  required(levelResultTextField, *this, "levelResultTextField")
      .setText(fmt::format("Level {0} \n Complete!", value));
}

void UiLevelResultView::OnMoneyReward(GameEntity&, int value) {
  // With a count-up set, the plain reward field is not written and need not be assigned.
  if (rewardCountUp) {
    rewardCountUp->CountTo(value);
    return;
  }
  required(levelMoneyRewardTextField, *this, "levelMoneyRewardTextField")
      .setText(fmt::format("+{0}", value));
}

// Saved levels count from 0, so 0 reads "LEVEL 1".
std::string UiPlayerLevelView::label(int playerLevel) {
  // Saturating: a saved level at the top of the range still reads as a number.
  const int shown = playerLevel < std::numeric_limits<int>::max() ? playerLevel + 1 : playerLevel;
  return fmt::format("LEVEL {0}", shown);
}

void UiPlayerLevelView::OnPlayerGameLevel(GameEntity&, int value) {
  // Remembered even while "DAILY" is shown: Update needs the latest level to put the label back
  // when the daily level ends.
  playerLevel_ = value;
  if (!showsDaily_) required(levelTextField, *this, "levelTextField").setText(label(value));
}

void UiPlayerLevelView::Update() {
  const bool daily = dailyLevel().playing;
  // Writes the text only when the mode flips; level changes in between come through
  // OnPlayerGameLevel.
  if (daily == showsDaily_) return;
  showsDaily_ = daily;
  required(levelTextField, *this, "levelTextField").setText(daily ? "DAILY" : label(playerLevel_));
}

void UiPlayerMoneyView::OnPlayerMoney(GameEntity&, int value) {
  engine::ui::Text& field = required(moneyTextField, *this, "moneyTextField");
  // Counts only for a rise the player can see. The first value, a drop such as 150 to 100, or a
  // change while hidden is written at once, and Show then brings the count-up to the same number
  // so that its next count starts from there.
  if (countUp && shown_ && value > *shown_ && gameObject().activeInHierarchy()) {
    countUp->CountTo(value);
  } else {
    field.setText(fmt::format("{0}", value));
    if (countUp) countUp->Show(value);
  }
  if (shown_ && *shown_ != value && valuePop) valuePop->pop();  // the first value is no change
  shown_ = value;
}

// Polled, not an entity listener: a start-up fault leaves the game without a schedule.
void UiFaultNotice::Update() {
  std::string notice = Faults::noticeText();
  // The text and the panel are touched only when the notice changes; an empty notice hides the
  // panel.
  if (notice == shown_) return;
  shown_ = notice;
  required(text, *this, "text").setText(notice);
  required(panel, *this, "panel").setActive(!notice.empty());
}

// Has to run after the views' Awake, which creates the entities walked here, and once the app
// state, player data and level entities exist, since the linkTo methods use them without a null
// test.
void InitializeStaticUiElementSystem::initialize() {
  for (UiEntity* entity : contexts_.ui.getGroup(UiMatcher::UiViewElement()).getEntities()) {
    if (IUiViewElement* element = entity->uiViewElement().value) element->linkTo(contexts_);
  }
}

// --- what each view listens to ------------------------------------------------------------

void UiMainMenuScreen::linkTo(Contexts& contexts) {
  contexts.state.appStateEntity()->AddMainMenuListener(this);
}
void UiGameScreen::linkTo(Contexts& contexts) {
  contexts.state.appStateEntity()->AddGameListener(this);
}
void UiVictoryScreen::linkTo(Contexts& contexts) {
  contexts.state.appStateEntity()->AddVictoryListener(this);
}
void UiDefeatScreen::linkTo(Contexts& contexts) {
  contexts.state.appStateEntity()->AddDefeatListener(this);
}
void UiPlayerMoneyView::linkTo(Contexts& contexts) {
  contexts.game.currentPlayerDataEntity()->AddPlayerMoneyListener(this);
}
void UiPlayerLevelView::linkTo(Contexts& contexts) {
  contexts.game.currentPlayerDataEntity()->AddPlayerGameLevelListener(this);
}
void UiLevelProgressView::linkTo(Contexts& contexts) {
  contexts.game.currentGameLevelEntity()->AddLevelProgressListener(this);
}
// Listens to two entities: the level number comes from the player's data, the reward from the
// current level.
void UiLevelResultView::linkTo(Contexts& contexts) {
  contexts.game.currentPlayerDataEntity()->AddPlayerGameLevelListener(this);
  contexts.game.currentGameLevelEntity()->AddMoneyRewardListener(this);
}

}  // namespace game
