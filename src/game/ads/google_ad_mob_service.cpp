/*
 * Stands in for an ad network: the service methods defined here log a line, and those given a
 * callback run it before they return. The failing service inherits this behaviour and overrides
 * only the calls whose outcome differs. makeAdService picks between the two by a choice held in
 * the current runtime's state, so selectAdService has to run before the service is made.
 */
#include "game/ads/google_ad_mob_service.h"

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace game {

namespace {

// The placeholder's lines are plain: no colour tags.
void say(const char* line) {
  engine::Log::instance().info(line);
}

// Calling an empty std::function throws, so a caller may pass an empty callback when it doesn't
// need the answer.
void call(const IGoogleAdMobService::Callback& callback) {
  if (callback) callback();
}

// The current runtime's choice.
struct AdServiceChoice {
  AdServiceKind kind = AdServiceKind::Placeholder;
};
// Returns a reference into the runtime's state, which lets selectAdService write through it and
// the other callers read the same value.
AdServiceKind& selectedKind() {
  return engine::Runtime::current().state<AdServiceChoice>().kind;
}

}  // namespace

GoogleAdMobService::GoogleAdMobService(AdPlatform platform) {
  const GoogleAdMobSettings& settings =
      RootConfig::Instance().servicesSettings->googleAdMobSettings;
  std::optional<IdentifiersSet> set = settings.GetIdentifiersSet(platform);
  // Without identifiers for the platform the constructor only logs this and stops; the object
  // still works, because its methods don't use the identifiers.
  if (!set) {
    say("GoogleAdMobService() No configure data available on this platform");
    return;
  }
  std::optional<std::vector<std::string>> devices = settings.GetTestDeviceIdentifier(platform);
  // A list without entries counts as no test device.
  const std::string device = devices && !devices->empty() ? devices->front() : std::string();
  // Only the first device counts: a list of "a" and "b" gives device "a" and isTest True. A
  // missing list, an empty one or an empty first entry gives False.
  const bool isTest = !device.empty();
  engine::Log::instance().info("GoogleAdMobService() Configure with data:\n" +
                               fmt::format("Banner=[{0}]\n", set->banner) +
                               fmt::format("Interstitial=[{0}]\n", set->interstitial) +
                               fmt::format("Rewarded=[{0}]\n", set->rewarded) +
                               fmt::format("isTest={0} [{1}]", isTest ? "True" : "False", device));
}

void GoogleAdMobService::Initialize(Callback complete) {
  say("GoogleAdMobService.Initialize()");
  call(complete);
}

// The failure callback is left unnamed because this service never calls it. Since complete runs
// inside the call, the caller's own state must be in order before it asks for a banner.
void GoogleAdMobService::CreateBannerAdOnTop(Callback complete, Callback) {
  say("GoogleAdMobService.CreateBannerAdOnTop()");
  call(complete);
}

void GoogleAdMobService::CreateBannerAdOnBottom(Callback complete, Callback) {
  say("GoogleAdMobService.CreateBannerAdOnBottom()");
  call(complete);
}

void GoogleAdMobService::DestroyBannerAd() {
  say("GoogleAdMobService.DestroyBannerAd()");
}

void GoogleAdMobService::BannerShow(bool) {
  say("GoogleAdMobService.BannerShow()");
}

void GoogleAdMobService::CreateInterstitialAd(Callback complete, Callback) {
  say("GoogleAdMobService.CreateInterstitialAd()");
  call(complete);
}

void GoogleAdMobService::ShowInterstitial(Callback complete) {
  say("GoogleAdMobService.ShowInterstitial()");
  call(complete);
}

void GoogleAdMobService::DestroyInterstitial() {
  say("GoogleAdMobService.DestroyInterstitial()");
}

void GoogleAdMobService::CreateRewardedAd(Callback complete, Callback) {
  say("GoogleAdMobService.CreateRewardedAd()");
  call(complete);
}

void GoogleAdMobService::ShowRewardedAd(RewardCallback complete) {
  say("GoogleAdMobService.ShowRewardedAd()");
  if (complete) complete(true);
}

void GoogleAdMobService::DisableBannerAndInterstitialAd() {
  say("GoogleAdMobService.DisableBannerAndInterstitialAd()");
  // Both calls are virtual, so a subclass that overrides either one has its own version run here.
  // As it stands, one call logs three lines.
  DestroyBannerAd();
  DestroyInterstitial();
}

void FailingGoogleAdMobService::CreateBannerAdOnTop(Callback, Callback failed) {
  say("GoogleAdMobService.CreateBannerAdOnTop()");
  call(failed);
}

void FailingGoogleAdMobService::CreateBannerAdOnBottom(Callback, Callback failed) {
  say("GoogleAdMobService.CreateBannerAdOnBottom()");
  call(failed);
}

void FailingGoogleAdMobService::CreateInterstitialAd(Callback, Callback failed) {
  say("GoogleAdMobService.CreateInterstitialAd()");
  call(failed);
}

// CreateRewardedAd is not overridden, so the ad loads and the failure shows only here, as a false
// result.
void FailingGoogleAdMobService::ShowRewardedAd(RewardCallback complete) {
  say("GoogleAdMobService.ShowRewardedAd()");
  if (complete) complete(false);
}

// Affects services made from now on; one that already exists keeps its behaviour.
void selectAdService(AdServiceKind kind) {
  selectedKind() = kind;
}

AdServiceKind selectedAdService() {
  return selectedKind();
}

std::unique_ptr<IGoogleAdMobService> makeAdService() {
  if (selectedKind() == AdServiceKind::Fail) return std::make_unique<FailingGoogleAdMobService>();
  return std::make_unique<GoogleAdMobService>();
}

}  // namespace game
