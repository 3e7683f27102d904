#pragma once
// The ad reward views: each sits on the object of one ad button. They dim and lock the
// button while the rewarded ad is not ready, and show or hide it by the reward's active
// state while it is.
#include "engine/handle.h"
#include "engine/ui/ui.h"
#include "game/generated/contexts.h"
#include "game/ui/views.h"

namespace game {

class UiAdsRewardView : public UIViewElement,
                        public IAdsActiveStateListener,
                        public IAdvertisementStateListener {
 public:
  static constexpr float kNotReadyOpacity = 0.5f;

  bool isInit = false;  // the rewarded ad is ready

  void Awake() override;
  void OnAdvertisementState(AdvertisementEntity& entity, const AdvertisementState& value) override;
  void OnAdsActiveState(GameEntity& entity, bool value) override;

 protected:
  // The rewarded ad's state, when its entity exists: every reward view follows it.
  void followRewardedAd(Contexts& contexts);
  // The group opacity control of the view's own object, taken when the view is created.
  engine::Handle<engine::ui::CanvasGroup> group_;
};

class UiAdsRewardLevelCompleteView : public UiAdsRewardView, public IRewardMultiplyListener {
 public:
  engine::Handle<engine::ui::Text> rewardMultiplyTextField;
  void linkTo(Contexts& contexts) override;
  void OnRewardMultiply(GameEntity& entity, int value) override;
};

class UiAdsRewardMoneyStoreView : public UiAdsRewardView, public IMoneyRewardListener {
 public:
  engine::Handle<engine::ui::Text> rewardMultiplyTextField;
  void linkTo(Contexts& contexts) override;
  void OnMoneyReward(GameEntity& entity, int value) override;
};

class UiAdsRewardPremiumStoreItemView : public UiAdsRewardView {
 public:
  void linkTo(Contexts& contexts) override;
};

class UiAdsRewardRevivalView : public UiAdsRewardView {
 public:
  void linkTo(Contexts& contexts) override;
};

// Registers the ad reward views (called by registerGameTypes).
void registerAdRewardViewTypes(engine::ComponentRegistry& registry);

}  // namespace game
