// The ad service placeholder, the failing service and the identifier settings.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "ecs/errors.h"

namespace game {
namespace {

// Every test here reads the ad settings through RootConfig, so a test that needs its own
// identifiers calls services() before it builds a service or looks at the settings. The fixture
// supplies the asset folder and the captured log.
struct AdServiceTest : ::testing::Test, adstest::AdsFixture {
  // The android argument is pasted into the file as raw JSON, so it has to be a complete object
  // with its braces. That lets a case leave a key out altogether, which a struct of three strings
  // could not express. The iOS set is fixed at ib, ii and ir, so a value from the wrong platform
  // is easy to spot.
  void services(const std::string& android, bool useTest = false) {
    assets.write(
        "config/services.json",
        R"({"googleAdMobSettings": {"androidIdentifiersSet": )" + android +
            R"(, "iOSIdentifiersSet": {"banner": "ib", "interstitial": "ii", "rewarded": "ir"},
                        "useTestIdentifiersInstead": )" +
            (useTest ? "true" : "false") + "}}");
    // The unload has to follow the write. Configuration that is already loaded would otherwise be
    // used again, and the later cases of a loop would see the first case's identifiers.
    RootConfig::Unload();
  }
};

TEST_F(AdServiceTest, ConstructionLogsTheSetInUseAndWhetherItIsTheSampleSet) {
  // The expected sample text is built from the settings class itself, so this test follows a
  // change of the sample identifiers. Their form is checked separately in the next test.
  const IdentifiersSet sample = GoogleAdMobSettings::AndroidIdentifiersSetTest();
  const std::string sampleLines = "Banner=[" + sample.banner + "]\nInterstitial=[" +
                                  sample.interstitial + "]\nRewarded=[" + sample.rewarded + "]\n";
  // This one is spelled out, not read from the settings, so changing the Android test device means
  // changing this line too.
  const std::string device = "33BE2250B43518CCDA7DE426D04EE231";
  // One unusable identifier replaces the whole set, not just the gap. The second case gives banner
  // "b" and an empty interstitial, yet the expected Banner line shows the sample banner. A missing
  // key, as in the third case, counts the same as an empty one, and the fourth case shows the flag
  // overriding a complete set.
  struct Case {
    std::string android;
    bool useTest;
    std::string expected;
  } cases[] = {
      {R"({"banner": "b", "interstitial": "i", "rewarded": "r"})", false,
       "Banner=[b]\nInterstitial=[i]\nRewarded=[r]\nisTest=False []"},
      {R"({"banner": "b", "interstitial": "", "rewarded": "r"})", false,
       sampleLines + "isTest=True [" + device + "]"},
      {R"({"banner": "b", "interstitial": "i"})", false,
       sampleLines + "isTest=True [" + device + "]"},
      {R"({"banner": "b", "interstitial": "i", "rewarded": "r"})", true,
       sampleLines + "isTest=True [" + device + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.android);
    services(c.android, c.useTest);
    // Clearing after services() and before the construction makes the count of one below cover the
    // constructor alone.
    log.clear();
    GoogleAdMobService service;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "GoogleAdMobService() Configure with data:\n" + c.expected);
    EXPECT_EQ(log[0].severity, engine::Severity::Info);
  }
}

TEST_F(AdServiceTest, TheSampleSetsAndTestDevicesHaveTheNetworksForms) {
  for (const IdentifiersSet& set : {GoogleAdMobSettings::AndroidIdentifiersSetTest(),
                                    GoogleAdMobSettings::IOSIdentifiersSetTest()}) {
    EXPECT_TRUE(set.IsFilled());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The identifier is streamed to show which of the six failed.
    for (const std::string& id : {set.banner, set.interstitial, set.rewarded})
      EXPECT_EQ(id.rfind("ca-app-pub-3940256099942544/", 0), 0u) << id;
  }
  GoogleAdMobSettings settings;
  auto android = settings.GetTestDeviceIdentifier(AdPlatform::Android);
  auto ios = settings.GetTestDeviceIdentifier(AdPlatform::IOS);
  // This has to be an ASSERT, because the lines below dereference both results.
  ASSERT_TRUE(android && ios);
  ASSERT_EQ(android->size(), 1u);
  ASSERT_EQ(ios->size(), 1u);
  // The letter case is part of the check: Android identifiers use upper-case hex digits and iOS
  // ones lower-case. An empty string would pass this search, which is why the length is checked as
  // well.
  EXPECT_EQ(android->front().find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(ios->front().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(android->front().size(), 32u);
  EXPECT_EQ(ios->front().size(), 32u);
  // A service built without a platform argument uses the running platform, so the tests that
  // expect the Android set from a default construction depend on this value.
  EXPECT_EQ(GoogleAdMobSettings::RunningPlatform(), AdPlatform::Android);
}

TEST_F(AdServiceTest, IOSUsesItsOwnFieldsAndAnUnknownPlatformHasNoConfiguration) {
  services(R"({"banner": "b", "interstitial": "i", "rewarded": "r"})");
  const GoogleAdMobSettings& settings =
      RootConfig::Instance().servicesSettings->googleAdMobSettings;
  ASSERT_TRUE(settings.GetIdentifiersSet(AdPlatform::IOS));
  EXPECT_EQ(settings.GetIdentifiersSet(AdPlatform::IOS)->banner, "ib");
  // The iOS set is complete and the test flag is off, so real identifiers are in use and no test
  // device is given. The default settings in the test above do give one, because there the sample
  // set stands in.
  EXPECT_FALSE(settings.GetTestDeviceIdentifier(AdPlatform::IOS));
  EXPECT_FALSE(settings.GetIdentifiersSet(AdPlatform::Other));

  log.clear();
  // The platform is passed explicitly, since the running platform is Android and would find a
  // configuration. With none to be had, the constructor logs a different line and does not throw.
  GoogleAdMobService service(AdPlatform::Other);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "GoogleAdMobService() No configure data available on this platform");
  bool shown = false;
  // The flag is read right after the call, so the callback has to run before ShowRewardedAd
  // returns.
  service.ShowRewardedAd([&](bool value) { shown = value; });
  EXPECT_TRUE(shown) << "the service stays usable";
}

TEST_F(AdServiceTest, PlaceholderLogsEachCallAndAnswersInsideIt) {
  GoogleAdMobService service;
  log.clear();
  std::vector<std::string> calls;
  // The returned callback keeps a reference to calls and a pointer to a string literal. It must
  // not be run after the test's local list is gone.
  auto note = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
  service.Initialize(note("ready"));
  service.CreateBannerAdOnTop(note("top"), note("failed"));
  service.CreateBannerAdOnBottom(note("bottom"), note("failed"));
  service.BannerShow(false);
  service.CreateInterstitialAd(note("interstitial"), note("failed"));
  service.ShowInterstitial(note("closed"));
  service.CreateRewardedAd(note("rewarded"), note("failed"));
  service.ShowRewardedAd([&](bool value) { calls.push_back(value ? "earned" : "not earned"); });
  // The two position setters and GetBannerSize leave no log line: the expected list below ends
  // with ShowRewardedAd.
  service.SetBannerPositionToTop();
  service.SetBannerPositionToBottom();
  // The values 3 and 4 are there to show that the placeholder leaves both arguments as they were.
  float w = 3, h = 4;
  service.GetBannerSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  // The list is compared whole, so it also proves that no "failed" callback ran and that each
  // answer came once, in the order of the calls.
  EXPECT_EQ(calls, (std::vector<std::string>{"ready", "top", "bottom", "interstitial", "closed",
                                             "rewarded", "earned"}));
  EXPECT_EQ(
      linesSince(0),
      (std::vector<std::string>{
          "GoogleAdMobService.Initialize()", "GoogleAdMobService.CreateBannerAdOnTop()",
          "GoogleAdMobService.CreateBannerAdOnBottom()", "GoogleAdMobService.BannerShow()",
          "GoogleAdMobService.CreateInterstitialAd()", "GoogleAdMobService.ShowInterstitial()",
          "GoogleAdMobService.CreateRewardedAd()", "GoogleAdMobService.ShowRewardedAd()"}));

  log.clear();
  // Disabling logs its own line first and then those of the two destroy methods, so one call gives
  // three lines in this order.
  service.DisableBannerAndInterstitialAd();
  EXPECT_EQ(linesSince(0),
            (std::vector<std::string>{"GoogleAdMobService.DisableBannerAndInterstitialAd()",
                                      "GoogleAdMobService.DestroyBannerAd()",
                                      "GoogleAdMobService.DestroyInterstitial()"}));
}

TEST_F(AdServiceTest, NullCallbacksAreIgnored) {
  GoogleAdMobService placeholder;
  FailingGoogleAdMobService failing;
  // The casts give both elements one type, which the braced list needs, and send the calls through
  // the interface. There are no expectations in the loop: the test passes when no call throws or
  // crashes on an empty callback.
  for (IGoogleAdMobService* service : {static_cast<IGoogleAdMobService*>(&placeholder),
                                       static_cast<IGoogleAdMobService*>(&failing)}) {
    service->Initialize(nullptr);
    service->CreateBannerAdOnTop(nullptr, nullptr);
    service->CreateBannerAdOnBottom(nullptr, nullptr);
    service->CreateInterstitialAd(nullptr, nullptr);
    service->ShowInterstitial(nullptr);
    service->CreateRewardedAd(nullptr, nullptr);
    service->ShowRewardedAd(nullptr);
  }
}

TEST_F(AdServiceTest, FailingServiceFailsBannerAndInterstitialAndPaysNoRewardedShow) {
  FailingGoogleAdMobService service;
  std::vector<std::string> calls;
  auto note = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
  service.CreateBannerAdOnTop(note("loaded"), note("banner failed"));
  service.CreateBannerAdOnBottom(note("loaded"), note("banner failed"));
  service.CreateInterstitialAd(note("loaded"), note("interstitial failed"));
  // Loading a rewarded ad succeeds even here, and the failure appears only when it is shown, as a
  // false value. Code that waits for a load failure would never see one from this service.
  service.CreateRewardedAd(note("rewarded loaded"), note("failed"));
  service.ShowRewardedAd([&](bool value) { calls.push_back(value ? "earned" : "not earned"); });
  EXPECT_EQ(calls,
            (std::vector<std::string>{"banner failed", "banner failed", "interstitial failed",
                                      "rewarded loaded", "not earned"}));
}

TEST_F(AdServiceTest, TheServiceComponentOwnsItsService) {
  // The counter lives outside the object, so it can still be read after the service has been
  // destroyed.
  struct Counted : GoogleAdMobService {
    int* destroyed;
    explicit Counted(int* counter) : destroyed(counter) {}
    ~Counted() override { ++*destroyed; }
  };
  // Declared outside the inner block because the context's destructor, at the end of that block,
  // still increments it.
  int destroyed = 0;
  {
    AdvertisementContext context;
    context.SetService(std::make_unique<Counted>(&destroyed));
    context.ReplaceService(std::make_unique<Counted>(&destroyed));
    EXPECT_EQ(destroyed, 1) << "a replaced service is freed";
    context.RemoveService();
    EXPECT_EQ(destroyed, 2) << "a removed service is freed";
    // Setting a service again after the removal gives the context something to free at the end of
    // the block, taking the count from 2 to 3.
    context.SetService(std::make_unique<Counted>(&destroyed));
  }
  EXPECT_EQ(destroyed, 3) << "the context's end frees the service it holds";
}

TEST_F(AdServiceTest, UniqueAccessorsWithoutTheirEntityRaiseAnErrorNamingThemAndTheContext) {
  AdvertisementContext context;
  // Only EcsError is turned into text. Another exception type would leave the helper and fail the
  // test, and an access that does not throw returns "no error", which matches none of the expected
  // messages.
  auto message = [](auto&& access) -> std::string {
    try {
      access();
    } catch (const ecs::EcsError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { context.service(); }),
            "service(): no entity of the Advertisement context has Service");
  EXPECT_EQ(message([&] { context.RemoveService(); }),
            "RemoveService(): no entity of the Advertisement context has Service");
  // The message names the plain accessor, rewardedAdEntity(), and not the require form that was
  // called.
  EXPECT_EQ(message([&] { context.requireRewardedAdEntity(); }),
            "rewardedAdEntity(): no entity of the Advertisement context has RewardedAd");
  // A second context shows that the context's name in the message varies with the context.
  GameContext game;
  EXPECT_EQ(message([&] { game.requireAdsRevivalRewardEntity(); }),
            "adsRevivalRewardEntity(): no entity of the Game context has AdsRevivalReward");
  EXPECT_EQ(context.rewardedAdEntity(), nullptr) << "the plain accessor still reads as none";
}

}  // namespace
}  // namespace game
