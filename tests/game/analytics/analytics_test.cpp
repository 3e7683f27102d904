// The analytics services in the schedule, the level start and finish events with their
// parameters, the focus and pause entities, the settings asset and the local event record.
#include <gtest/gtest.h>

#include <sstream>

#include "../game_fixture.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/analytics/analytic_systems.h"
#include "game/level/revival.h"
#include "game/level/shared_state.h"

namespace game {
namespace {

// Stands in for the AppMetrica SDK and remembers what it was given.
struct RecordingAppMetrica : IAppMetricaService {
  // Holds one short word for each call received, in the order received; the payloads of start and
  // finish events go to the two lists below.
  std::vector<std::string> calls;
  std::vector<EventParameterMap> starts, finishes;
  void Initialize() override { calls.push_back("initialize"); }
  void ReportPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
  void EventLevelStart(const EventLevelStartParameters& p) override {
    calls.push_back("start");
    // The map is copied, so a test can still read it after the event's entity has left its group.
    starts.push_back(p.Parameters);
  }
  void EventLevelFinish(const EventLevelFinishParameters& p) override {
    calls.push_back("finish");
    finishes.push_back(p.Parameters);
  }
};

// Returns the keys in the order the map iterates them. The order test depends on this: a map
// sorted by key would put "level_count" before "level_number".
std::vector<std::string> keys(const EventParameterMap& parameters) {
  std::vector<std::string> out;
  for (const auto& [key, value] : parameters) out.push_back(key);
  return out;
}

// Searches the parameters in sequence and returns the first match as T. The type is checked too:
// std::get throws when the parameter holds another type, so reading "level_random" as an int would
// fail the test.
template <class T>
T value(const EventParameterMap& parameters, const std::string& key) {
  for (const auto& [k, v] : parameters)
    if (k == key) return std::get<T>(v);
  // The failure has to be recorded here because the T{} returned below can equal the expected
  // value: a missing "level_loop" would come back as 0, which is what the first level expects.
  ADD_FAILURE() << "no parameter " << key;
  return T{};
}

// Joins the game fixture with two observers: the recording service, which a test must install
// through startRecording(), and the text record, which is connected for each test by the
// constructor.
struct AnalyticsTest : ::testing::Test, gametest::GameFixture {
  std::shared_ptr<RecordingAppMetrica> metrica = std::make_shared<RecordingAppMetrica>();
  std::ostringstream record;

  AnalyticsTest() {
    // The log keeps writing to this stream until told otherwise, so the destructor has to undo it.
    AnalyticsEventLog::setOutput(&record);
    // Ten templates, "Level 0" to "Level 9", the first five easy and the rest hard. The count is
    // what "level_count" reports, and it decides how often a high player level has gone round the
    // list.
    for (int i = 0; i < 10; ++i) {
      assets.write("levels/level" + std::to_string(i) + ".json",
                   "{\"name\": \"Level " + std::to_string(i) +
                       "\", \"components\": [{\"type\": \"LevelInfo\", \"levelDifficulty\": \"" +
                       (i < 5 ? "easy" : "hard") + "\"}]}");
    }
  }
  // The output is a static setting that points at a member of this fixture. It is cleared before
  // that member is destroyed, or a later event would be written to a dead stream.
  ~AnalyticsTest() override { AnalyticsEventLog::setOutput(nullptr); }

  AnalyticContext& analytic() { return contexts().analytic; }
  // The schedule with the recording SDK in place of the stand-in, through the first frame.
  void startRecording() {
    // start() has to come before the swap: the schedule makes its own services when it is built,
    // so there is nothing to replace earlier.
    start();
    analytic().ReplaceAppMetricaService(metrica);
    frame();
  }
  // Plays one level from its start to a win or a loss. The start gets a frame of its own, then 150
  // more pass, so 151 frames lie between the two transitions; the expected "time" is worked out
  // from that number.
  void playAndEnd(bool win, int balls = 7) {
    app().transitionGame(true);
    frame();
    for (int i = 0; i < 150; ++i) frame();  // 2.5 s of real time
    // Set after the played frames, so the level ends with this score whatever happened during
    // play.
    levelPlay().scoreCounter.score = balls;
    (win ? app().transitionVictory(true) : app().transitionDefeat(true));
    // The events are sent while a frame runs, so without this one the finish would not have been
    // reported when the helper returns.
    frame();
  }
  // Counts the log entries that match the whole line, colour tag included, at Info severity. A
  // line with another level number or severity adds 0, so the result shows both a missing line and
  // a doubled one.
  int orangeLines(const std::string& event, int level) {
    const std::string line = "<color=orange>FirebaseAnalyticEvents.Event [" + event +
                             "] Parameter Game_Level=[" + std::to_string(level) + "]</color>";
    int n = 0;
    for (auto& m : log) n += m.text == line && m.severity == engine::Severity::Info;
    return n;
  }
};

TEST_F(AnalyticsTest, TheServicesAreMadeWithTheScheduleAndReadyAfterItsInitialize) {
  build();
  // An ASSERT, because the lines below dereference the services.
  ASSERT_TRUE(analytic().hasAppMetricaService() && analytic().hasFacebookService() &&
              analytic().hasFirebaseService());
  // Making the service and making its event sender are two steps: after build() the service exists
  // but has no sender, and the entity's flag is still false. Both change in initialize().
  EXPECT_EQ(analytic().firebaseService().value->firebaseAnalyticEvents(), nullptr);
  EXPECT_FALSE(analytic().firebaseServiceEntity()->isFirebaseServiceInitialized());
  systems->initialize();
  EXPECT_NE(analytic().firebaseService().value->firebaseAnalyticEvents(), nullptr);
  EXPECT_TRUE(analytic().firebaseServiceEntity()->isFirebaseServiceInitialized());
  // The cast gives null if the service in the context is of another type, hence the ASSERT before
  // its settings are read.
  auto* stand_in = dynamic_cast<AppMetricaService*>(analytic().appMetricaService().value.get());
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->settings().SessionTimeoutSec(), 10u);  // no settings asset: defaults
}

TEST_F(AnalyticsTest, ALevelStartEventIsSentOnceAndTwoAreSentInTheirOrder) {
  startRecording();
  // Each event gets an entity of its own, so two can wait in the same frame.
  auto make = [&](int number) {
    analytic().createEntity()->AddAppMetricaLevelStartEvent(
        EventLevelStartParameters(number, "L", 1, "easy", 0, false, "simple", "classic"));
  };
  make(4);
  make(5);
  frame();
  ASSERT_EQ(metrica->starts.size(), 2u);
  EXPECT_EQ(value<int>(metrica->starts[0], "level_number"), 4);
  EXPECT_EQ(value<int>(metrica->starts[1], "level_number"), 5);
  // The event component is gone once it has been sent. That is why the second frame below adds
  // nothing to the two starts.
  EXPECT_TRUE(analytic().getGroup(AnalyticMatcher::AppMetricaLevelStartEvent()).count() == 0);
  frame();
  EXPECT_EQ(metrica->starts.size(), 2u);
}

TEST_F(AnalyticsTest, TheFinishParametersHoldTwelveKeysTheStartKeysFirst) {
  // The values matter little here; the order of the keys is what is compared.
  EventLevelFinishParameters finish(3, "Level03", 13, "easy", 0, false, "pipe", "classic", "win",
                                    14, 100, 0);
  EXPECT_EQ(keys(finish.Parameters),
            (std::vector<std::string>{"level_number", "level_name", "level_count", "level_diff",
                                      "level_loop", "level_random", "level_type", "game_mode",
                                      "result", "time", "progress", "continue"}));
  EventLevelStartParameters start(3, "Level03", 13, "easy", 0, false, "pipe", "classic");
  const std::vector<std::string> finishKeys = keys(finish.Parameters);
  // The first eight finish keys, "level_number" to "game_mode", must be the start keys in the same
  // order; the last four exist only for a finish.
  EXPECT_EQ(keys(start.Parameters),
            std::vector<std::string>(finishKeys.begin(), finishKeys.begin() + 8));
}

TEST_F(AnalyticsTest, AWonAndALostLevelAreReportedWithTheirParameters) {
  startRecording();
  playAndEnd(true, 7);
  ASSERT_EQ(metrica->starts.size(), 1u);
  ASSERT_EQ(metrica->finishes.size(), 1u);
  const auto& s = metrica->starts[0];
  // The reported number counts from 1 while the template names count from 0, so number 1 goes with
  // "Level 0".
  EXPECT_EQ(value<int>(s, "level_number"), 1);
  EXPECT_EQ(value<std::string>(s, "level_name"), "Level 0");
  EXPECT_EQ(value<int>(s, "level_count"), 10);
  EXPECT_EQ(value<std::string>(s, "level_diff"), "easy");
  EXPECT_EQ(value<int>(s, "level_loop"), 0);
  EXPECT_FALSE(value<bool>(s, "level_random"));
  EXPECT_EQ(value<std::string>(s, "level_type"), "simple");
  EXPECT_EQ(value<std::string>(s, "game_mode"), "classic");
  const auto& f = metrica->finishes[0];
  EXPECT_EQ(value<int>(f, "level_number"), 1);  // not the level the victory raised
  EXPECT_EQ(value<std::string>(f, "result"), "win");
  // 151 / 60 * 2.2 is about 5.54, and the fraction is dropped; rounding to the nearest second
  // would give 6.
  EXPECT_EQ(value<int>(f, "time"), 5);  // 151 frames of 1/60 s at the play speed of 2.2
  EXPECT_EQ(value<int>(f, "continue"), 0);
  EXPECT_EQ(orangeLines("Game_Start", 1), 1);
  EXPECT_EQ(orangeLines("Game_End", 1), 1);

  // The defeat of the next level: level 2 in the player's count, reported as lost.
  playAndEnd(false);
  // The recorder keeps what it had from the won level, so the second finish is at index 1.
  ASSERT_EQ(metrica->finishes.size(), 2u);
  EXPECT_EQ(value<int>(metrica->finishes[1], "level_number"), 2);
  EXPECT_EQ(value<std::string>(metrica->finishes[1], "result"), "lose");
  EXPECT_EQ(orangeLines("Game_End", 2), 1);
}

// The defeat has already closed the level. With no revival in between, the victory that follows
// must add neither a finish event nor a Game_End line.
TEST_F(AnalyticsTest, AVictoryAfterADefeatOfTheSameLevelEndsItOnce) {
  startRecording();
  playAndEnd(false);
  app().transitionVictory(true);
  frame();
  EXPECT_EQ(metrica->finishes.size(), 1u);
  EXPECT_EQ(orangeLines("Game_End", 1), 1);
}

// A revived level ends once more: the lost attempt reports "lose" with no continue, and the
// win after the revival sends its own finish and Game_End, counting the revival.
TEST_F(AnalyticsTest, AWinAfterARevivalSendsItsFinishWithTheRevivalsAsContinues) {
  // The revival count is reached through levelPlay() and must not leak into another test. A
  // destructor resets it even when an ASSERT leaves the test early.
  struct Forget {
    ~Forget() { levelPlay().levelRevival.count = 0; }
  } forget;
  startRecording();
  playAndEnd(false);
  levelPlay().levelRevival.count = 1;  // as the revival reward does; the level goes on
  // One more second of play after the revival.
  for (int i = 0; i < 60; ++i) frame();
  levelPlay().scoreCounter.score = 10;
  app().transitionVictory(true);
  frame();
  ASSERT_EQ(metrica->finishes.size(), 2u);
  EXPECT_EQ(metrica->starts.size(), 1u) << "a revival starts no level";
  EXPECT_EQ(value<std::string>(metrica->finishes[0], "result"), "lose");
  EXPECT_EQ(value<int>(metrica->finishes[0], "continue"), 0);
  const auto& won = metrica->finishes[1];
  EXPECT_EQ(value<std::string>(won, "result"), "win");
  EXPECT_EQ(value<int>(won, "continue"), 1);
  EXPECT_EQ(value<int>(won, "level_number"), 1);
  // Not less than the time of the lost attempt: the clock goes on from there and does not begin
  // again at the revival.
  EXPECT_GE(value<int>(won, "time"), value<int>(metrica->finishes[0], "time"));
  EXPECT_EQ(orangeLines("Game_End", 1), 2);
  // The count is still 1 and that revival has been used up by the win, so another ending is not
  // reported.
  app().transitionDefeat(true);  // no revival since: the level has ended
  frame();
  EXPECT_EQ(metrica->finishes.size(), 2u);
}

TEST_F(AnalyticsTest, PastTheEndOfTheListTheLoopAndTheRandomDrawAreReported) {
  startRecording();
  // The stored level counts from 0, so 21 is reported as number 22, and 21 / 10 gives loop 2.
  player().ReplacePlayerGameLevel(21);  // 10 templates: past the end twice
  // Changing the number alone loads nothing; the request makes the next frame load the level for
  // it.
  level().AddLevelLoadRequest(true);
  frame();
  playAndEnd(false);
  ASSERT_EQ(metrica->starts.size(), 1u);
  EXPECT_EQ(value<int>(metrica->starts[0], "level_number"), 22);
  EXPECT_EQ(value<int>(metrica->starts[0], "level_loop"), 2);
  EXPECT_TRUE(value<bool>(metrica->starts[0], "level_random"));
  // A restart reloads the same drawn template, still reported as drawn at random.
  app().transitionRestartLevel(true);
  frame();
  frame();
  playAndEnd(true);
  // A restart counts as a new start, unlike a revival, which adds none.
  ASSERT_EQ(metrica->starts.size(), 2u);
  EXPECT_TRUE(value<bool>(metrica->starts[1], "level_random"));
  // Equal names show that the draw was kept. A fresh draw from ten templates would usually give
  // another one.
  EXPECT_EQ(value<std::string>(metrica->starts[1], "level_name"),
            value<std::string>(metrica->starts[0], "level_name"));
}

TEST_F(AnalyticsTest, ThreeFocusChangesLeaveThreeEntities) {
  // The driver itself, as the scene has it: it builds the schedule and records the changes.
  engine::Scene::current().createObject("GameCore").addComponent<GameCore>();
  // The first frame lets the driver build the schedule, which must be there before focus and pause
  // changes can be recorded.
  runtime->frame(1.0f / 60.0f);
  // The first and third change carry the same value, so a count of 3 also shows that equal changes
  // are not merged into one entity.
  runtime->setFocus(false);
  runtime->setFocus(true);
  runtime->setFocus(false);
  runtime->setPaused(true);
  runtime->frame(1.0f / 60.0f);
  runtime->frame(1.0f / 60.0f);
  // Counted two frames later: these entities stay, while a level start event is taken away once
  // sent.
  EXPECT_EQ(analytic().getGroup(AnalyticMatcher::ApplicationFocusEvent()).count(), 3u);
  EXPECT_EQ(analytic().getGroup(AnalyticMatcher::ApplicationPauseEvent()).count(), 1u);
  // The recording service is not installed here, so the schedule's own service handles the pause
  // and writes it to the event record.
  EXPECT_NE(
      record.str().find(R"({"service":"AppMetrica","event":"pause","parameters":{"paused":true}})"),
      std::string::npos)
      << record.str();
}

TEST_F(AnalyticsTest, ThePauseSystemReportsEachChange) {
  startRecording();
  analytic().createEntity()->AddApplicationPauseEvent(true);
  analytic().createEntity()->AddApplicationPauseEvent(false);
  frame();
  // The comparison covers the whole list, so it also shows that "initialize" did not reach the
  // recorder, which is installed after that step.
  EXPECT_EQ(metrica->calls, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_EQ(analytic().getGroup(AnalyticMatcher::ApplicationPauseEvent()).count(), 2u);
}

TEST_F(AnalyticsTest, TheEventRecordHasOneJsonLinePerEventInOrder) {
  // start() is used and not startRecording(), because the recording service writes nothing to the
  // record.
  start();
  frame();
  playAndEnd(true);
  std::istringstream in(record.str());
  std::vector<nlohmann::json> lines;
  // parse() throws on a line that is not complete JSON, which fails the test by itself.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // Two services, each with a start and an end.
  ASSERT_EQ(lines.size(), 4u);
  // Firebase sends at the transition; AppMetrica's events wait for its listener, later in
  // the same frame.
  EXPECT_EQ(lines[0]["service"], "Firebase");
  EXPECT_EQ(lines[0]["event"], "Game_Start");
  EXPECT_EQ(lines[0]["parameters"]["Game_Level"], 1);
  EXPECT_EQ(lines[1]["service"], "AppMetrica");
  EXPECT_EQ(lines[1]["event"], "level_start");
  EXPECT_EQ(lines[1]["parameters"].size(), 8u);
  EXPECT_EQ(lines[2]["event"], "Game_End");
  EXPECT_EQ(lines[3]["event"], "level_finish");
  EXPECT_EQ(lines[3]["parameters"].size(), 12u);
  EXPECT_EQ(lines[3]["parameters"]["result"], "win");
}

TEST_F(AnalyticsTest, TheSettingsAssetFillsItsDefaultsAndNamesABadField) {
  // Two fields are given and the others are left out, so the checks below tell values read from
  // the file apart from defaults.
  assets.write("config/app_metrica_settings.json",
               R"({"apiKey": "k", "statisticsSending": false})");
  auto settings = runtime->resources().load<AppMetricaSettings>(AppMetricaSettings::kAssetPath);
  EXPECT_EQ(settings->ApiKey(), "k");
  EXPECT_TRUE(settings->ExceptionsReporting());
  EXPECT_EQ(settings->SessionTimeoutSec(), 10u);
  EXPECT_TRUE(settings->LocationTracking());
  EXPECT_TRUE(settings->Logs());
  EXPECT_FALSE(settings->HandleFirstActivationAsUpdate());
  EXPECT_FALSE(settings->StatisticsSending());
  // With statistics sending off the stand-in records nothing.
  AppMetricaService(*settings).EventLevelStart({});
  // An empty record, although the fixture's stream is connected and an event was passed in.
  EXPECT_EQ(record.str(), "");

  assets.write("config/bad.json", R"({"sessionTimeoutSec": -1})");
  try {
    runtime->resources().load<AppMetricaSettings>("config/bad.json");
    // Reached only if the load did not throw. FAIL records the failure and returns, so the handler
    // below does not swallow it.
    FAIL() << "a negative timeout was taken";
  } catch (const std::exception& e) {
    // The message must name both the file and the field, so that somebody editing the asset can
    // find the value.
    EXPECT_NE(std::string(e.what()).find("config/bad.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("sessionTimeoutSec"), std::string::npos) << e.what();
  }
}

TEST(LogColours, TheNamedColourOrangeRendersAsAnsiAsHexTagsDo) {
  // Orange is 255, 165, 0, which is FFA500 in hex; the next check compares the two spellings.
  EXPECT_EQ(engine::renderColorTags("<color=orange>a</color>", true),
            "\x1b[38;2;255;165;0ma\x1b[0m");
  EXPECT_EQ(engine::renderColorTags("<color=#FFA500>a</color>", true),
            engine::renderColorTags("<color=orange>a</color>", true));
  EXPECT_EQ(engine::renderColorTags("<color=orange>a</color>", false), "a");
  // A name that is not known leaves the text as it was, tag included, even with colours on.
  EXPECT_EQ(engine::renderColorTags("<color=nosuch>a", true), "<color=nosuch>a");
}

}  // namespace
}  // namespace game
