/*
 * Chooses the advertising identifiers and test devices for a platform. Both lookups put the same
 * usesTestSet question to the same platform's set, so test devices are handed out only together
 * with the test identifiers.
 */
#include "game/config/config.h"

namespace game {

// The strings are matched to IdentifiersSet by position, so their order has to follow that type's
// fields.
IdentifiersSet GoogleAdMobSettings::AndroidIdentifiersSetTest() {
  return IdentifiersSet{"ca-app-pub-3940256099942544/6300978111",
                        "ca-app-pub-3940256099942544/1033173712",
                        "ca-app-pub-3940256099942544/5224354917"};
}

IdentifiersSet GoogleAdMobSettings::IOSIdentifiersSetTest() {
  return IdentifiersSet{"ca-app-pub-3940256099942544/2934735716",
                        "ca-app-pub-3940256099942544/4411468910",
                        "ca-app-pub-3940256099942544/1712485313"};
}

// The desktop, headless and browser builds stand in for Android; there is no iOS build.
AdPlatform GoogleAdMobSettings::RunningPlatform() {
  return AdPlatform::Android;
}

std::optional<IdentifiersSet> GoogleAdMobSettings::GetIdentifiersSet(AdPlatform platform) const {
  switch (platform) {
    case AdPlatform::Android:
      return usesTestSet(androidIdentifiersSet) ? AndroidIdentifiersSetTest()
                                                : androidIdentifiersSet;
    case AdPlatform::IOS:
      return usesTestSet(iOSIdentifiersSet) ? IOSIdentifiersSetTest() : iOSIdentifiersSet;
    case AdPlatform::Other:
      // Leads to nullopt, which the ad service's constructor takes as no configuration.
      break;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> GoogleAdMobSettings::GetTestDeviceIdentifier(
    AdPlatform platform) const {
  switch (platform) {
    case AdPlatform::Android:
      // With the platform's own identifiers in use the result is nullopt, even if test devices are
      // configured.
      if (usesTestSet(androidIdentifiersSet)) return _testDeviceIdentifiersAndroid;
      break;
    case AdPlatform::IOS:
      if (usesTestSet(iOSIdentifiersSet)) return _testDeviceIdentifiersIOS;
      break;
    case AdPlatform::Other:
      break;
  }
  return std::nullopt;
}

}  // namespace game
