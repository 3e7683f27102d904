/*
 * Checks input at three levels: the touches, keys and text a frame sees, the JSON-lines form of a
 * recording, and whole headless runs driven by a recording. Events given to InputState become
 * visible at the next beginFrame, so the touch tests alternate between the two. The recording
 * tests write and parse text and check that bad input is refused. The headless tests compare state
 * hashes of separate runs, which match only if input, seed and random draws repeat exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
  // Gives the single touch of the current frame. The tests call it again after each beginFrame,
  // since phase and delta belong to one frame.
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

  // The delta is the way since the last frame: 110 - 100 = 10 and 250 - 200 = 50.
  input.fingerMove(3, {110, 250});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Moved);
  EXPECT_EQ(only().deltaPosition, (Vector2{10, 50}));

  // A frame without events for a held finger keeps the touch but sets its delta back to zero.
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Stationary);
  EXPECT_EQ(only().deltaPosition, (Vector2{0, 0}));

  // The lifted finger stays listed for one more frame, as Ended at the position where it was
  // lifted, and is gone in the frame after.
  input.fingerUp(3, {120, 250});
  input.beginFrame();
  EXPECT_EQ(only().phase, TouchPhase::Ended);
  EXPECT_EQ(only().position, (Vector2{120, 250}));

  input.beginFrame();
  EXPECT_TRUE(input.touches().empty());
}

TEST_F(TouchTest, ATapWithinOneFrameIsSeenBeganThenEnded) {
  // Both events arrive before one beginFrame. The lift is held over to the next frame, otherwise
  // the script would miss one of the two phases.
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
  // Moving in the frame of the press leaves the phase at Began but does update the position. The
  // next delta is therefore measured from {4, 5}, giving {2, 0}, and not from the press at {1, 1},
  // which would give {5, 4}.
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
  // The press lasts one frame while held stays true until keyUp, although no new key event came
  // in.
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
  // Seed and scene are set so that the round trip covers the header as well as the events.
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

// Each bad value is refused with the file and the line, never cast out of range or run.
TEST(RecordingTest, OutOfRangeValuesAreRefusedWithTheFileAndLine) {
  const std::string header = R"({"format":"panroll-input","version":1})";
  const std::string down = R"({"frame":2,"events":[{"type":"down","id":0,"x":1,"y":2}]})";
  struct Case {
    std::string text;
    std::string message;  // after "run.jsonl:<line>: "
    int line;
  } cases[] = {
      {R"({"format":"panroll-input","version":1e100})", "only version 1", 1},
      {R"({"format":"panroll-input","version":"1"})", "only version 1", 1},
      {R"({"format":"panroll-input","version":1,"seed":1e100})", "\"seed\" must be", 1},
      {R"({"format":"panroll-input","version":1,"seed":-1})", "\"seed\" must be", 1},
      {R"({"format":"panroll-input","version":1,"frameTime":"x"})", "\"frameTime\"", 1},
      {R"({"format":"panroll-input","version":1,"frames":0})", "\"frames\" must be", 1},
      {header + "\n" + R"({"frame":1000000000,"events":[]})", "\"frame\" must be", 2},
      {header + "\n" + R"({"frame":9223372036854775807,"events":[]})", "\"frame\" must be", 2},
      {header + "\n" + R"({"frame":18446744073709551615,"events":[]})", "\"frame\" must be", 2},
      {header + "\n" + R"({"frame":-1,"events":[]})", "\"frame\" must be", 2},
      {header + "\n" + R"({"frame":2.5,"events":[]})", "\"frame\" must be", 2},
      {header + "\n" + down + "\n" + R"({"frame":2,"events":[]})", "frame 2 comes after frame 2",
       3},
      {header + "\n" + down + "\n\n" + R"({"frame":1,"events":[]})", "comes after frame 2 (line 2)",
       4},
      {R"({"format":"panroll-input","version":1,"frames":5})"
       "\n"
       R"({"frame":6,"events":[]})",
       "past the recorded length of 5 frames", 2},
      {header + "\n" + R"({"frame":1,"events":[{"type":"down","id":1e10,"x":1,"y":2}]})",
       "\"id\" must be a whole number", 2},
      {header + "\n" + R"({"frame":1,"events":[{"type":"cancel","id":-3}]})",
       "\"id\" must be a whole number", 2},
      {header + "\n" + R"({"frame":1,"events":[{"type":"move","id":0,"x":1e39,"y":2}]})",
       "\"x\" is out of range", 2},
      {header + "\n" + std::string(100000, '[') + std::string(100000, ']'),
       "not a JSON line: nested deeper than", 2},
  };
  for (const Case& c : cases) {
    try {
      InputRecording::fromJsonLines(c.text, "run.jsonl");
      // The text is cut because the nesting case is 200,000 brackets long.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 100);
    } catch (const std::runtime_error& e) {
      std::string prefix = "run.jsonl:" + std::to_string(c.line) + ": ";
      // rfind from position 0 can match at the very start alone, so the message has to begin with
      // file and line.
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RecordingTest, TheLengthOfTheRunIsStoredAndReplayed) {
  InputRecording r;
  r.tap(3, {5, 5});
  EXPECT_EQ(r.replayFrames(), 4) << "without a stored length: up to the last event";
  // A stored length takes precedence over the one derived from the events, which keeps the quiet
  // frames after the last touch. It also gives a recording without any events a length.
  r.frameCount = 600;
  InputRecording back = InputRecording::fromJsonLines(r.toJsonLines());
  EXPECT_EQ(back.frameCount, 600);
  EXPECT_EQ(back.replayFrames(), 600);
  InputRecording none;
  none.frameCount = 90;
  EXPECT_EQ(InputRecording::fromJsonLines(none.toJsonLines()).replayFrames(), 90);
}

TEST(RecordingTest, ANonFinitePositionIsNotRecorded) {
  InputRecording r;
  const float inf = std::numeric_limits<float>::infinity();
  // JSON has no infinity or NaN, so such a value is refused when it is added rather than when it
  // is saved. The throw comes before anything is stored, which is why the recording is still
  // empty.
  EXPECT_THROW(r.touchMove(4, {inf, 1}), std::invalid_argument);
  EXPECT_THROW(r.add(4, std::vector{InputEvent::finger(InputEvent::Type::FingerDown, 0,
                                                       {1, std::nanf("")})}),
               std::invalid_argument);
  EXPECT_TRUE(r.empty());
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
        // The braces matter: a braced list is evaluated left to right, so the two random draws
        // have a fixed order. As plain function arguments they could be drawn in either order, and
        // the state would depend on the compiler.
        spawned.transform().setPosition(
            {Random::Range(-3.0f, 3.0f), float(Random::Range(0, 10)), 0});
      });
    }
  }
  // Draws a random number in each fixed step, so the state depends on the seed even without input,
  // and a different number of steps shifts the later draws.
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
    // The first key press falls inside the drag and the second after it, so movement and spawning
    // are tested both together and apart.
    script.drag(2, {100, 100}, {400, 900}, 20).press(5, KeyCode::B).press(30, KeyCode::B);
  }
  // Plays the scene for 90 frames with a new runner and returns the hash of the final state. A
  // null `input` means no events; a given `record` is filled during the run and must know its
  // length afterwards.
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
    if (record) {
      EXPECT_EQ(record->frameCount, 90);
    }
    return runner.stateHash();
  }
  enginetest::TempAssets assets;
  InputRecording script;
};

TEST_F(HeadlessTest, TheSameInputFromAFreshStartGivesTheSameState) {
  script.seed = 9;
  uint64_t first = run(&script);
  // Runs in the same process must not affect each other: anything left over from the first, such
  // as random state, would change this hash.
  EXPECT_EQ(run(&script), first);
  EXPECT_NE(run(nullptr), first);  // the input matters
  InputRecording other = script;
  // options.seed stays 9 here, so the different hash shows that the recording's own seed is the
  // one in use.
  other.seed = 10;
  EXPECT_NE(run(&other), first);  // and so does the seed
}

TEST_F(HeadlessTest, ARecordedRunReplaysToTheSameState) {
  script.seed = 9;
  InputRecording recorded;
  // Records while the script plays, then replays the saved file in place of the script. The
  // comparison of loaded with recorded tells a loss in the file from a fault in the replay.
  uint64_t live = run(&script, &recorded);
  auto file = assets.root() / "run.jsonl";
  recorded.save(file.string());
  InputRecording loaded = InputRecording::load(file.string());
  EXPECT_EQ(loaded, recorded);
  EXPECT_EQ(run(&loaded), live);
}

}  // namespace
