#include <gtest/gtest.h>

#include "engine/backend/headless/headless.h"
#include "engine/component_type.h"
#include "engine/input/recording.h"
#include "engine/random.h"
#include "support.h"

using namespace engine;

namespace {

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override { input.reset(); }
  const Touch& only() {
    EXPECT_EQ(input.touches().size(), 1u);
    return input.touches().front();
  }
  InputState input;
};

TEST_F(TouchTest, PhasesFollowTheFinger) {
  input.fingerDown(3, {100, 200});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Began);
  EXPECT_EQ(only().fingerId, 3);

  input.fingerMove(3, {110, 250});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Moved);
  EXPECT_EQ(only().deltaPosition, (Vector2{10, 50}));

  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Stationary);
  EXPECT_EQ(only().deltaPosition, (Vector2{0, 0}));

  input.fingerUp(3, {120, 250});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Ended);
  EXPECT_EQ(only().position, (Vector2{120, 250}));

  input.beginFrame();
  EXPECT_TRUE(input.touches().empty());
}

TEST_F(TouchTest, ATapWithinOneFrameIsSeenBeganThenEnded) {
  input.fingerDown(0, {5, 5});
  input.fingerUp(0, {5, 5});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Began);
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Ended);
}

TEST_F(TouchTest, TheMouseIsOneFingerWhileHeld) {
  input.mouseMove({1, 1});
  input.beginFrame();
  EXPECT_TRUE(input.touches().empty());
  input.mouseDown({1, 1});
  input.mouseMove({4, 5});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Began);
  EXPECT_EQ(only().fingerId, InputState::kMouseFinger);
  input.mouseMove({6, 5});
  input.beginFrame();
  EXPECT_EQ(only().deltaPosition, (Vector2{2, 0}));
}

TEST_F(TouchTest, KeysCountOnceWhenPressedAndTextCollects) {
  input.keyDown(KeyCode::Space);
  input.keyDown(KeyCode::Space);  // auto-repeat
  input.text("пр");
  input.text("!");
  input.beginFrame();
  EXPECT_TRUE(input.keyDownThisFrame(KeyCode::Space));
  EXPECT_EQ(input.textThisFrame(), "пр!");
  input.beginFrame();
  EXPECT_FALSE(input.keyDownThisFrame(KeyCode::Space));
  EXPECT_TRUE(input.keyHeld(KeyCode::Space));
  input.keyUp(KeyCode::Space);
  input.beginFrame();
  EXPECT_TRUE(input.keyUpThisFrame(KeyCode::Space));
  EXPECT_FALSE(input.keyHeld(KeyCode::Space));
}

TEST(RecordingTest, JsonLinesRoundTripEveryEventKind) {
  InputRecording r;
  r.seed = 77;
  r.scene = "scenes/game.json";
  r.drag(3, {10, 20}, {10, 320}, 3).press(5, KeyCode::BackQuote);
  r.add(6, InputEvent::flag(InputEvent::Type::Pause, true));
  r.add(7, InputEvent::finger(InputEvent::Type::FingerCancel, 2, {}));
  InputEvent text;
  text.type = InputEvent::Type::Text;
  text.text = "привет";
  r.add(8, text);
  InputRecording back = InputRecording::fromJsonLines(r.toJsonLines());
  EXPECT_EQ(back, r);
  EXPECT_EQ(back.lastFrame(), 8);
}

TEST(RecordingTest, BadLinesAreNamed) {
  std::string header = R"({"format":"panroll-input","version":1})";
  EXPECT_THROW(InputRecording::fromJsonLines(""), std::runtime_error);
  try {
    InputRecording::fromJsonLines(
        header + "\n" + R"({"frame":1,"events":[{"type":"key","key":"Nope"}]})", "run.jsonl");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "run.jsonl:2: unknown key \"Nope\"");
  }
}

// A script whose state depends on touches, keys, random numbers and routines.
struct Wanderer : Script {
  void Update() override {
    for (auto& t : Input::touches())
      if (t.phase == TouchPhase::Moved)
        transform().translate({t.deltaPosition.x * 0.01f, t.deltaPosition.y * 0.01f, 0});
    if (Input::GetKeyDown(KeyCode::B)) {
      startRoutine(0.25f, [this] {
        GameObject& spawned = gameObject().scene().createObject("spark");
        spawned.transform().setPosition(
            {Random::Range(-3.0f, 3.0f), float(Random::Range(0, 10)), 0});
      });
    }
  }
  void FixedUpdate() override { transform().translate({0, 0, Random::Range(-0.1f, 0.1f)}); }
};
void registerInputTestTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Wanderer);
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComponentRegistry::instance().include(&registerInputTestTypes);
    assets.write("scenes/play.json",
                 R"({"objects": [{"name": "wanderer", "components": [{"type": "Wanderer"}]}]})");
    script.drag(2, {100, 100}, {400, 900}, 20).press(5, KeyCode::B).press(30, KeyCode::B);
  }
  uint64_t run(const InputRecording* input, InputRecording* record = nullptr, uint32_t seed = 9) {
    HeadlessOptions options;
    options.assetsRoot = assets.root();
    options.scene = "scenes/play.json";
    options.seed = seed;
    options.input = input;
    options.record = record;
    HeadlessRunner runner(options);
    runner.start();
    runner.run(90);
    return runner.stateHash();
  }
  enginetest::TempAssets assets;
  InputRecording script;
};

TEST_F(HeadlessTest, TheSameInputFromAFreshStartGivesTheSameState) {
  script.seed = 9;
  uint64_t first = run(&script);
  EXPECT_EQ(run(&script), first);
  EXPECT_NE(run(nullptr), first);  // the input matters
  InputRecording other = script;
  other.seed = 10;
  EXPECT_NE(run(&other), first);  // and so does the seed
}

TEST_F(HeadlessTest, ARecordedRunReplaysToTheSameState) {
  script.seed = 9;
  InputRecording recorded;
  uint64_t live = run(&script, &recorded);
  auto file = assets.root() / "run.jsonl";
  recorded.save(file.string());
  InputRecording loaded = InputRecording::load(file.string());
  EXPECT_EQ(loaded, recorded);
  EXPECT_EQ(run(&loaded), live);
}

}  // namespace
