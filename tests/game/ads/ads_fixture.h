#pragma once
// The root schedule with the advertisement group, over throw-away assets; helpers to tap
// the ad buttons and read the ad units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../game_fixture.h"
#include "game/ads/google_ad_mob_service.h"

namespace adstest {

inline std::string tagged(const std::string& text) {
  return "<color=#FFFFFF>" + text + "</color>";
}

struct AdsFixture : gametest::GameFixture {
  explicit AdsFixture(game::AdServiceKind kind = game::AdServiceKind::Placeholder) {
    assets.write(
        "config/ads.json",
        R"({"LevelCompleteMoneyReward": 0, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 100})");
    game::selectAdService(kind);
  }
  ~AdsFixture() { game::selectAdService(game::AdServiceKind::Placeholder); }

  game::AdvertisementContext& ads() { return contexts().advertisement; }
  game::AdvertisementEntity& banner() { return ads().requireBannerAdEntity(); }
  game::AdvertisementEntity& interstitial() { return ads().requireInterstitialAdEntity(); }
  game::AdvertisementEntity& rewarded() { return ads().requireRewardedAdEntity(); }
  static game::AdvertisementState state(game::AdvertisementEntity& unit) {
    return unit.advertisementState().value;
  }

  // A press the way a UiButton makes it: a new Input entity with the button's flag.
  void tap(int inputIndex) {
    game::InputEntity* e = contexts().input.createEntity();
    e->addComponent(inputIndex, contexts().input.createFreshComponent(inputIndex));
  }

  // The log from `from` on, as written.
  std::vector<std::string> linesSince(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < log.size(); ++i) out.push_back(log[i].text);
    return out;
  }
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (auto& m : log) n += m.text == text;
    return n;
  }
};

}  // namespace adstest
