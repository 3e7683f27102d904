/*
 * Pins down what one runtime frame does and in which order: script callbacks, fixed steps,
 * deferred destruction, failing scripts and modules, scene reloads and application events. Small
 * scripts and modules record what is called on them, in a shared journal or in their own counters.
 * The tests run frames of a chosen length and compare the record with the exact sequence or count
 * expected. A frame of 0 seconds is used where fixed steps would only clutter the result. Objects
 * due to be destroyed are watched through handles, because a plain reference dangles once the
 * frame has ended.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "param_name.h"
#include "support.h"

using namespace engine;

namespace {

// One list for all Journal scripts, so the order between objects shows and entries outlive the
// script that wrote them. It also outlives each test, which is why the fixture clears it.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Writes every callback as "<object>.<callback>".
struct Journal : Script {
  void note(const char* what) { journal().push_back(gameObject().name() + "." + what); }
  void Awake() override { note("Awake"); }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"); }
  void FixedUpdate() override { note("FixedUpdate"); }
  void Update() override { note("Update"); }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }
};

// Counts the two kinds of update apart, since a frame may hold no fixed step or several but always
// one Update.
struct FixedCounter : Script {
  int fixed = 0;
  int frames = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++frames; }
};

// Each test gets a new world, while the journal is static. Clearing it in SetUp also drops
// whatever the previous world wrote as it was torn down.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  enginetest::TestWorld world;
};

// Awake and OnEnable run inside addComponent, before any frame. Within the frame each phase
// finishes for all objects before the next begins, so b has started before a gets its first
// FixedUpdate.
TEST_F(FrameTest, CreatedThenStartedBeforeTheFirstUpdateInCreationOrder) {
  GameObject& a = world.scene().createObject("a");
  a.addComponent<Journal>();
  GameObject& b = world.scene().createObject("b");
  b.addComponent<Journal>();
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  journal().clear();
  world.frames(1, 0.02f);  // exactly one fixed step
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate",
                                                 "b.FixedUpdate", "a.Update", "b.Update"}));
}

TEST_F(FrameTest, AnInactiveObjectIsCreatedOnItsFirstActivation) {
  GameObject& parent = world.scene().createObject("parent");
  parent.setActive(false);
  GameObject& child = world.scene().createObject("child", &parent.transform());
  child.addComponent<Journal>();
  world.frames(2);
  EXPECT_TRUE(journal().empty());
  parent.setActive(true);
  // No time passes, so no FixedUpdate appears among the callbacks. Start still waits for this
  // frame, although Awake and OnEnable belong to the activation.
  world.frames(1, 0.0f);
  EXPECT_EQ(journal(), (std::vector<std::string>{"child.Awake", "child.OnEnable", "child.Start",
                                                 "child.Update"}));
  journal().clear();
  // OnDisable reaches the child during the call itself; no frame is run before the check.
  parent.setActive(false);
  EXPECT_EQ(journal(), (std::vector<std::string>{"child.OnDisable"}));
}

// One row of the fixed-step table. The frame time is in real seconds, before scaling, and the
// expected steps are the total over all frames.
struct StepCase {
  const char* name;
  float frameTime;
  float timeScale;
  int frames;
  int expectedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, StepsFollowTheScaledCappedFrameTime) {
  enginetest::TestWorld world;
  const StepCase& c = GetParam();
  auto& counter = world.scene().createObject("counter").addComponent<FixedCounter>();
  Time::setTimeScale(c.timeScale);
  world.frames(c.frames, c.frameTime);
  EXPECT_EQ(counter.fixed, c.expectedSteps);
  // Update runs once a frame whatever the number of steps, also when time is frozen or a long
  // frame is cut.
  EXPECT_EQ(counter.frames, c.frames);
}

// The remainder of a frame carries over: 0.05 s holds 2 steps and leaves 0.01, so the second frame
// has 0.06 and runs 3, 5 in all. The capped frame holds 0.333 / 0.02 = 16 whole steps. At scale
// 2.2 one real second is 2.2 s of game time, or 110 steps. Three frames of 0.005 reach 0.015,
// short of a step.
INSTANTIATE_TEST_SUITE_P(
    FrameTimes, FixedStepTest,
    ::testing::Values(StepCase{"OneSecondAt60Fps", 1.0f / 60, 1.0f, 60, 50},  // 50 steps of 0.02
                      StepCase{"OneStepPerFrame", 0.02f, 1.0f, 10, 10},
                      StepCase{"HalfStepsCarryOver", 0.05f, 1.0f, 2, 5},  // 2.5 steps a frame
                      StepCase{"LongFrameCapped", 1.0f, 1.0f, 1, 16},     // capped at 0.333 s
                      StepCase{"LevelPlayAtScale2_2", 1.0f / 60, 2.2f, 60, 110},
                      StepCase{"Frozen", 1.0f / 60, 0.0f, 30, 0},
                      StepCase{"NotAWholeStepYet", 0.005f, 1.0f, 3, 0}),
    testnames::ByName());

TEST_F(FrameTest, DestructionWaitsForTheEndOfTheFrameAndTakesChildren) {
  GameObject& parent = world.scene().createObject("parent");
  parent.addComponent<Journal>();
  GameObject& child = world.scene().createObject("child", &parent.transform());
  auto& childScript = child.addComponent<Journal>();
  Handle<GameObject> parentHandle(parent), childHandle(child);
  Handle<Journal> scriptHandle(childScript);
  // Gets Awake, OnEnable and Start out of the way, so that the journal below holds the destruction
  // frame alone.
  world.frames(1);
  journal().clear();

  world.scene().destroy(parent);
  EXPECT_TRUE(parentHandle);  // still there until the frame ends
  EXPECT_TRUE(parent.destroyRequested());
  // Both scripts still get their Update in this frame. Then the whole tree is disabled, parent
  // first, before anything in it gets OnDestroy. After this line parent, child and childScript
  // must not be used.
  world.frames(1, 0.0f);
  EXPECT_FALSE(parentHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(scriptHandle);
  EXPECT_EQ(world.scene().objectCount(), 0u);
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"parent.Update", "child.Update", "parent.OnDisable",
                                      "child.OnDisable", "parent.OnDestroy", "child.OnDestroy"}));
}

TEST_F(FrameTest, DelayedDestructionRunsInScaledTime) {
  GameObject& o = world.scene().createObject("o");
  Handle<GameObject> h(o);
  world.scene().destroy(o, 1.0f);
  // Set after the request, yet it counts: at 2 / 60 s of game time a frame, the delay of 1 s is
  // reached on the 30th frame rather than the 60th.
  Time::setTimeScale(2.0f);
  world.frames(29);  // 0.967 s of game time
  EXPECT_TRUE(h);
  world.frames(1);
  EXPECT_FALSE(h);
}

TEST_F(FrameTest, ARemovedComponentLeavesItsObject) {
  GameObject& o = world.scene().createObject("o");
  auto& j = o.addComponent<Journal>();
  Handle<Journal> h(j);
  world.frames(1);
  journal().clear();
  // Destroying a component is deferred like destroying an object: it gets one more Update, and the
  // object itself stays.
  world.scene().destroy(j);
  world.frames(1, 0.0f);
  EXPECT_FALSE(h);
  EXPECT_EQ(o.getComponent<Journal>(), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"o.Update", "o.OnDisable", "o.OnDestroy"}));
  // The transform cannot be removed on its own, so the request is refused at once with an
  // exception instead of at the end of the frame.
  EXPECT_THROW(world.scene().destroy(o.transform()), std::invalid_argument);
}

struct Thrower : Script {
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(FrameTest, AFailingScriptIsLoggedAndTheFrameGoesOn) {
  std::vector<std::string> errors;
  // The callback holds a reference to the local vector, so it has to be unsubscribed before the
  // test returns.
  auto id = Log::instance().subscribe([&](const LogMessage& m) {
    if (m.severity == Severity::Error) errors.push_back(m.text);
  });
  // Created before the counter, so its exception comes first in each frame and would cost the
  // counter its Update if it escaped.
  world.scene().createObject("bad").addComponent<Thrower>();
  auto& counter = world.scene().createObject("good").addComponent<FixedCounter>();
  world.frames(2);
  EXPECT_EQ(counter.frames, 2);
  ASSERT_EQ(errors.size(), 1u) << "the same error again is counted, not logged";
  EXPECT_NE(errors[0].find("\"bad\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Update: boom"), std::string::npos) << errors[0];
  world.runtime->hookErrors().flush();  // as the scene's unloading does
  Log::instance().unsubscribe(id);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], errors[0] + " (repeated 1 more time)");
}

// A module that fails in its step and its render: logged by name, the later modules and the
// next frames still run.
struct FailingModule : EngineModule {
  void onFixedStep(float) override { throw std::runtime_error("step broke"); }
  void onRender() override { throw std::runtime_error("render broke"); }
};
// Added after the failing module, so it counts a step or a render only if the exception before it
// was contained.
struct CountingModule : EngineModule {
  int steps = 0, renders = 0;
  void onFixedStep(float) override { ++steps; }
  void onRender() override { ++renders; }
};

TEST_F(FrameTest, AFailingModuleIsLoggedAndTheFrameGoesOn) {
  std::vector<std::string> errors;
  auto id = Log::instance().subscribe([&](const LogMessage& m) {
    if (m.severity == Severity::Error) errors.push_back(m.text);
  });
  world.runtime->addModule<FailingModule>();
  auto& counting = world.runtime->addModule<CountingModule>();
  auto& counter = world.scene().createObject("good").addComponent<FixedCounter>();
  // Each frame of 0.02 s holds one fixed step, so both hooks fail three times. The first failure
  // of each is logged and the other two are counted, which gives the two errors here and the two
  // repeat messages after the flush.
  EXPECT_NO_THROW(world.frames(3, 0.02f));
  Log::instance().unsubscribe(id);
  EXPECT_EQ(counting.steps, 3);
  EXPECT_EQ(counting.renders, 3);
  EXPECT_EQ(counter.frames, 3);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("FailingModule::onFixedStep failed: step broke"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("FailingModule::onRender failed: render broke"), std::string::npos)
      << errors[1];
  errors.clear();
  // Takes messages of any severity this time, so the count of two also shows that the flush logs
  // nothing else.
  id = Log::instance().subscribe([&](const LogMessage& m) { errors.push_back(m.text); });
  world.runtime->hookErrors().flush();
  Log::instance().unsubscribe(id);
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string& e : errors)
    EXPECT_NE(e.find(" (repeated 2 more times)"), std::string::npos) << e;
}

struct Reloader : Script {
  // Static because the reload replaces the script instance; a member would start again at 0.
  static inline int awakes = 0;
  void Awake() override { ++awakes; }
  void Update() override {
    // Asks for the reload in the second frame, while this script is still running, so the scene
    // cannot be replaced on the spot.
    if (Time::frameCount() == 2) SceneManager::LoadScene(0);
  }
};
// Makes the type known to the registry by name, so that the scene's JSON can create it.
void registerFrameTestTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Reloader);
}

TEST(SceneReloadTest, LoadSceneRebuildsTheFirstSceneAtTheEndOfTheFrame) {
  ComponentRegistry::instance().include(&registerFrameTestTypes);
  enginetest::TempAssets assets;
  assets.write("scenes/main.json",
               R"({"objects": [{"name": "driver", "components": [{"type": "Reloader"}]}]})");
  ProjectSettings settings;
  settings.scenes = {"scenes/main.json"};
  RuntimeOptions options;
  options.assetsRoot = assets.root();
  options.settings = settings;
  Runtime runtime(options);
  RuntimeScope current(runtime);
  // The counter lasts as long as the process, so a repeated run of the test needs it back at 0.
  Reloader::awakes = 0;
  runtime.loadScene(0);
  Handle<GameObject> first(runtime.scene().find("driver"));
  runtime.frame(1.0f / 60);
  runtime.frame(1.0f / 60);
  EXPECT_FALSE(first);
  // One Awake from loadScene and one from the reload, which is complete when the second frame
  // returns. The object count of 1 shows that the old driver was replaced, not joined by a new
  // one.
  EXPECT_EQ(Reloader::awakes, 2);
  EXPECT_EQ(runtime.scene().objectCount(), 1u);
}

}  // namespace

namespace {

struct AppWatcher : Script {
  std::vector<std::string> seen;
  void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
  void FixedUpdate() override {
    // Recorded just once, while the list is empty, so further steps do not add entries. It shows
    // the delta time that scripts see inside a fixed step: 0.02, not the 0.05 of the frame.
    if (seen.empty()) seen.push_back("fixed dt " + std::to_string(Time::deltaTime()));
  }
};

TEST(ApplicationEventsTest, FocusAndPauseReachScriptsOnceEachChange) {
  enginetest::TestWorld world;
  auto& w = world.scene().createObject("w").addComponent<AppWatcher>();
  world.frames(1, 0.05f);  // 60 fps frames would not hold a step yet
  auto& input = world.runtime->input();
  input.push(InputEvent::flag(InputEvent::Type::Focus, false));
  // The focus is already lost, so this second event must not reach the script: the expected list
  // has a single blur.
  input.push(InputEvent::flag(InputEvent::Type::Focus, false));
  input.push(InputEvent::flag(InputEvent::Type::Pause, true));
  world.frames(1, 0.0f);
  // Called directly on the runtime instead of through the input queue; the script is told at once,
  // without another frame.
  world.runtime->setPaused(false);
  world.runtime->setFocus(true);
  EXPECT_EQ(w.seen,
            (std::vector<std::string>{"fixed dt 0.020000", "blur", "pause", "resume", "focus"}));
}

}  // namespace
