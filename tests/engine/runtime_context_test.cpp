// The runtime is the one context: two runtimes in one process share nothing, and a scoped
// guard says which one is current.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/physics_module.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/setup/modules.h"
#include "engine/time.h"
#include "support.h"

namespace {

using namespace engine;

// Stands for state that game code keeps in a runtime; its default of 0 is what a fresh runtime
// must show.
struct RunNote {
  int value = 0;
};

// Takes the numbers from the current runtime's generator and advances it, so a runtime must be
// current and equal results need equal starting points.
std::vector<float> draws(int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::Range(0.0f, 1.0f));
  return out;
}

// Everything a run can leave behind, set to something other than a fresh runtime's.
void dirty(Runtime& runtime) {
  // The physics module is added only here, so expectFresh can take its absence as proof that
  // modules do not carry over.
  runtime.addModule<PhysicsModule>();
  addPresentationModules(runtime);
  Time::setTimeScale(0.25f);
  runtime.input().setScreenSize(300, 400);
  runtime.input().fingerDown(3, {10, 20});
  Random::InitState(77);
  draws(5);
  Prefs::SetString("level", "7");
  runtime.state<RunNote>().value = 42;
  runtime.scene().createObject("Ball").addComponent<MeshRenderer>();
  runtime.scene().createObject("Camera").addComponent<Camera>();
  for (int i = 0; i < 3; ++i) runtime.frame(1.0f / 60.0f);
}

// Must be given a current runtime that has not run a frame yet, as the frame count and time are
// compared with 0. It runs one frame itself and then draws, so the expected numbers also require
// that this frame takes none from the generator.
void expectFresh(Runtime& runtime, const std::vector<float>& expectedDraws) {
  EXPECT_EQ(&Runtime::current(), &runtime);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::time(), 0);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Input::touchCount(), 0);
  runtime.frame(1.0f / 60.0f);  // a finger left pending would show up now
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(runtime.input().screenWidth(), 1080);
  EXPECT_EQ(Random::seed(), 12345u);
  EXPECT_EQ(draws(5), expectedDraws);
  EXPECT_FALSE(Prefs::HasKey("level"));
  // Asking for the state creates it with its default value when the runtime has none.
  EXPECT_EQ(runtime.state<RunNote>().value, 0);
  EXPECT_EQ(PhysicsModule::current(), nullptr);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(runtime.scene().activeList<MeshRenderer>().items().empty());
}

TEST(RuntimeContext, ASecondRuntimeStartsWithNothingOfTheFirst) {
  std::vector<float> freshDraws;
  {
    // The reference world gives the numbers an untouched runtime draws, and is gone before the
    // dirty one is made.
    enginetest::TestWorld reference;
    freshDraws = draws(5);
  }
  {
    enginetest::TestWorld first;
    dirty(*first.runtime);
    // These three checks show that the first runtime really was changed; otherwise the fresh check
    // below would prove nothing.
    EXPECT_EQ(Prefs::GetString("level"), "7");
    EXPECT_NE(PhysicsModule::current(), nullptr);
    EXPECT_NE(Camera::main(), nullptr);
  }
  EXPECT_EQ(Runtime::currentOrNull(), nullptr);
  // With no current runtime the static accessors throw instead of falling back to some default.
  EXPECT_THROW(Time::deltaTime(), std::logic_error);
  enginetest::TestWorld second;
  expectFresh(*second.runtime, freshDraws);
}

TEST(RuntimeContext, AnInnerRuntimeIsCurrentUntilItGoesThenTheOuterOneIsBack) {
  enginetest::TestWorld outer;
  Random::InitState(5);
  Prefs::SetString("who", "outer");
  Time::setTimeScale(2);
  // Held by pointer so that it can end before the outer world does, which is the nesting the
  // scopes need.
  auto inner = std::make_unique<enginetest::TestWorld>();
  EXPECT_EQ(&Runtime::current(), inner->runtime.get());
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(Prefs::HasKey("who"));
  inner.reset();
  EXPECT_EQ(&Runtime::current(), outer.runtime.get());
  // The outer values were set before the inner runtime existed, so they show that it neither
  // changed nor reset them.
  EXPECT_EQ(Time::timeScale(), 2);
  EXPECT_EQ(Prefs::GetString("who"), "outer");
  EXPECT_EQ(Random::seed(), 5u);
}

TEST(RuntimeContext, MakingARuntimeDoesNotMakeItCurrentItsFrameDoesForItsOwnSpan) {
  enginetest::TestWorld outer;
  enginetest::TempAssets assets;
  RuntimeOptions options;
  options.assetsRoot = assets.root();
  options.settings = ProjectSettings{};
  // No scope is made for this runtime, so the outer one has to stay current.
  Runtime other(options);
  EXPECT_EQ(&Runtime::current(), outer.runtime.get()) << "a new runtime took over";
  // The runtime makes itself current while its frame runs and hands back to the outer one at the
  // end.
  other.frame(1.0f / 60.0f);
  EXPECT_EQ(&Runtime::current(), outer.runtime.get());
  EXPECT_EQ(Time::frameCount(), 0) << "the other runtime's frame ran on this one's clock";
  EXPECT_EQ(other.time().frameCount, 1);
  {
    // The same static call now reads the other runtime's clock: 1 inside this block, 0 outside it.
    RuntimeScope scope(other);
    EXPECT_EQ(Time::frameCount(), 1);
  }
  EXPECT_EQ(&Runtime::current(), outer.runtime.get());
}

TEST(RuntimeContext, ARuntimeDestroyedUnderAGuardLeavesNoneCurrent) {
  enginetest::TempAssets assets;
  RuntimeOptions options;
  options.assetsRoot = assets.root();
  options.settings = ProjectSettings{};
  auto runtime = std::make_unique<Runtime>(options);
  std::optional<RuntimeScope> scope;
  scope.emplace(*runtime);
  // The runtime goes first on purpose, while the guard still refers to it.
  runtime.reset();
  EXPECT_EQ(Runtime::currentOrNull(), nullptr) << "a destroyed runtime stayed reachable";
  // Ending the guard after its runtime must work as well.
  scope.reset();
}

TEST(RuntimeContext, AGivenPreferenceStoreOutlivesTheRuntimesThatShareIt) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  // Each pass has its own runtime and folder, and only the store is shared. Pass 0 finds no key
  // and writes 1; pass 1 finds it and writes 2, which is still readable after both runtimes are
  // gone.
  for (int run = 0; run < 2; ++run) {
    enginetest::TempAssets assets;
    RuntimeOptions options;
    options.assetsRoot = assets.root();
    options.settings = ProjectSettings{};
    options.prefs = store;
    Runtime runtime(options);
    RuntimeScope current(runtime);
    EXPECT_EQ(Prefs::HasKey("runs"), run > 0);
    Prefs::SetString("runs", std::to_string(run + 1));
  }
  EXPECT_EQ(store->getString("runs"), "2");
}

}  // namespace
