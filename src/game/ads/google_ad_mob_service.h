#pragma once
// The only door between the game and an advertising network. The lifecycle systems are its
// only callers; every callback must arrive on the thread that runs the schedule.
#include <functional>
#include <memory>

#include "game/config/config.h"

namespace game {

class IGoogleAdMobService {
 public:
  using Callback = std::function<void()>;
  using RewardCallback = std::function<void(bool)>;

  virtual ~IGoogleAdMobService() = default;
  virtual void Initialize(Callback complete) = 0;
  virtual void CreateBannerAdOnTop(Callback complete, Callback failed) = 0;
  virtual void CreateBannerAdOnBottom(Callback complete, Callback failed) = 0;
  virtual void DestroyBannerAd() = 0;
  virtual void BannerShow(bool isShow) = 0;
  virtual void SetBannerPositionToTop() = 0;
  virtual void SetBannerPositionToBottom() = 0;
  virtual void GetBannerSize(float& w, float& h) = 0;
  virtual void CreateInterstitialAd(Callback complete, Callback failed) = 0;
  virtual void ShowInterstitial(Callback complete) = 0;
  virtual void DestroyInterstitial() = 0;
  virtual void CreateRewardedAd(Callback complete, Callback failed) = 0;
  // complete(true) when the user earned the reward.
  virtual void ShowRewardedAd(RewardCallback complete) = 0;
  virtual void DisableBannerAndInterstitialAd() = 0;
};

// The placeholder: logs what it would do (plain lines) and reports success at once,
// inside the call. Holds no state of its own.
class GoogleAdMobService : public IGoogleAdMobService {
 public:
  // Reads the identifiers from the configuration root and logs how it is configured.
  explicit GoogleAdMobService(AdPlatform platform = GoogleAdMobSettings::RunningPlatform());

  void Initialize(Callback complete) override;
  void CreateBannerAdOnTop(Callback complete, Callback failed) override;
  void CreateBannerAdOnBottom(Callback complete, Callback failed) override;
  void DestroyBannerAd() override;
  void BannerShow(bool isShow) override;
  void SetBannerPositionToTop() override {}
  void SetBannerPositionToBottom() override {}
  void GetBannerSize(float&, float&) override {}
  void CreateInterstitialAd(Callback complete, Callback failed) override;
  void ShowInterstitial(Callback complete) override;
  void DestroyInterstitial() override;
  void CreateRewardedAd(Callback complete, Callback failed) override;
  void ShowRewardedAd(RewardCallback complete) override;
  void DisableBannerAndInterstitialAd() override;
};

// For tests and QA (`--ads fail`): banner and interstitial loads fail, the rewarded ad
// loads, and every rewarded show completes without the reward.
class FailingGoogleAdMobService : public GoogleAdMobService {
 public:
  using GoogleAdMobService::GoogleAdMobService;
  void CreateBannerAdOnTop(Callback complete, Callback failed) override;
  void CreateBannerAdOnBottom(Callback complete, Callback failed) override;
  void CreateInterstitialAd(Callback complete, Callback failed) override;
  void ShowRewardedAd(RewardCallback complete) override;
};

enum class AdServiceKind { Placeholder, Fail };

// Which service the advertisement start-up of the current runtime makes; chosen by the
// command line (`--ads`). A new runtime makes the placeholder.
void selectAdService(AdServiceKind kind);
AdServiceKind selectedAdService();
std::unique_ptr<IGoogleAdMobService> makeAdService();

}  // namespace game
