/*
 * Turns reward and rewarded-ad state into the look of an ad button. linkTo subscribes a view to
 * its own reward entity and then, through followRewardedAd, to the rewarded ad; after that the
 * listener callbacks do the work. OnAdvertisementState records readiness in isInit, and
 * OnAdsActiveState obeys that flag, so what one callback does depends on what the other last saw.
 */
#include "game/ads/ad_reward_views.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/component_type.h"
#include "engine/object.h"

namespace game {

void registerAdRewardViewTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, UiAdsRewardLevelCompleteView, ENGINE_FIELD(rewardMultiplyTextField));
  ENGINE_COMPONENT(registry, UiAdsRewardMoneyStoreView, ENGINE_FIELD(rewardMultiplyTextField));
  ENGINE_COMPONENT(registry, UiAdsRewardPremiumStoreItemView);
  ENGINE_COMPONENT(registry, UiAdsRewardRevivalView);
}

namespace {

// Gives the text to write to, or throws with the owner's object path, so that an unassigned field
// can be traced to its object.
engine::ui::Text& label(const engine::Handle<engine::ui::Text>& text,
                        const engine::Component& owner) {
  if (!text) {
    throw std::runtime_error("view on '" + owner.gameObject().path() +
                             "': 'rewardMultiplyTextField' is not set");
  }
  return *text;
}

}  // namespace

void UiAdsRewardView::Awake() {
  UIViewElement::Awake();
  engine::ui::CanvasGroup* group = gameObject().getComponent<engine::ui::CanvasGroup>();
  // A group already on the object is reused, so its other settings stay; one is added only when
  // none is found.
  if (!group) group = &gameObject().addComponent<engine::ui::CanvasGroup>();
  group_ = engine::Handle<engine::ui::CanvasGroup>(group);
}

void UiAdsRewardView::OnAdvertisementState(AdvertisementEntity& entity,
                                           const AdvertisementState& value) {
  if (!entity.isRewardedAd()) return;
  isInit = value == AdvertisementState::Ready;
  if (engine::ui::CanvasGroup* group = group_.get()) {
    group->alpha = isInit ? 1.0f : kNotReadyOpacity;
    // A tap now would leave its reward waiting for a show at some unrelated moment.
    group->interactable = isInit;
  }
}

void UiAdsRewardView::OnAdsActiveState(GameEntity&, bool value) {
  // While the ad is not ready, a change of the active state leaves the object as it was.
  if (isInit) gameObject().setActive(value);
}

void UiAdsRewardLevelCompleteView::OnRewardMultiply(GameEntity&, int value) {
  // A value of 3 shows "AD", a line break and "X3".
  label(rewardMultiplyTextField, *this).setText(fmt::format("AD \n X{0}", value));
}

void UiAdsRewardMoneyStoreView::OnMoneyReward(GameEntity&, int value) {
  label(rewardMultiplyTextField, *this).setText(fmt::format("AD \n +{0}", value));
}

void UiAdsRewardView::followRewardedAd(Contexts& contexts) {
  // Without a rewarded ad entity nothing is subscribed: isInit keeps its initial false and
  // OnAdsActiveState has no effect.
  if (AdvertisementEntity* rewarded = contexts.advertisement.rewardedAdEntity())
    rewarded->AddAdvertisementStateListener(this);
}

void UiAdsRewardLevelCompleteView::linkTo(Contexts& contexts) {
  contexts.game.requireAdsCompleteLevelRewardEntity()
      .AddAdsActiveStateListener(this)
      .AddRewardMultiplyListener(this);
  followRewardedAd(contexts);
}

void UiAdsRewardRevivalView::linkTo(Contexts& contexts) {
  contexts.game.requireAdsRevivalRewardEntity().AddAdsActiveStateListener(this);
  followRewardedAd(contexts);
}

void UiAdsRewardMoneyStoreView::linkTo(Contexts& contexts) {
  contexts.game.requireAdsStoreRewardEntity()
      .AddAdsActiveStateListener(this)
      .AddMoneyRewardListener(this);
  followRewardedAd(contexts);
}

void UiAdsRewardPremiumStoreItemView::linkTo(Contexts& contexts) {
  contexts.game.requireAdsPartStoreItemRewardEntity().AddAdsActiveStateListener(this);
  followRewardedAd(contexts);
}

}  // namespace game
