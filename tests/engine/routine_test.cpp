/*
 * Steps routines through a test runtime one frame at a time and checks when they resume and what
 * ends them. A test takes a Waiter from make(), starts a delayed callback or the coroutine
 * countTwice on it, then advances the world in frames of 1/60 s. Outcomes are read from the
 * Waiter's counters and from the runtime's number of active routines.
 */
#include <gtest/gtest.h>

#include "engine/scene.h"
#include "support.h"

using namespace engine;

namespace {

struct Waiter : Script {
  int fired = 0;
  int steps = 0;
  Routine countTwice(float seconds) {
    co_await WaitForSeconds{seconds};
    ++steps;
    co_await WaitForSeconds{seconds};
    ++steps;
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  Waiter& make() { return world.scene().createObject("waiter").addComponent<Waiter>(); }
  enginetest::TestWorld world;
};

TEST_F(RoutineTest, WaitsInScaledTime) {
  Waiter& w = make();
  w.startRoutine(0.5f, [&] { ++w.fired; });
  // At scale 2 a frame is worth 1/30 s, so the 0.5 s wait ends on frame 15 instead of 30.
  Time::setTimeScale(2.0f);
  world.frames(14);  // 0.467 s of game time
  EXPECT_EQ(w.fired, 0);
  world.frames(1);  // 0.5 s
  EXPECT_EQ(w.fired, 1);
  world.frames(30);
  EXPECT_EQ(w.fired, 1);
}

TEST_F(RoutineTest, ATimeScaleOfZeroHoldsThem) {
  Waiter& w = make();
  w.startRoutine(0.1f, [&] { ++w.fired; });
  Time::setTimeScale(0.0f);
  world.frames(600);
  EXPECT_EQ(w.fired, 0);
  // Held, not dropped: the routine still has its whole 0.1 s, 6 frames, to run.
  EXPECT_EQ(world.runtime->routines().activeCount(), 1u);
  Time::setTimeScale(1.0f);
  world.frames(6);
  EXPECT_EQ(w.fired, 1);
}

TEST_F(RoutineTest, CoroutinesResumeAfterEachWait) {
  Waiter& w = make();
  w.startRoutine(w.countTwice(0.1f));
  world.frames(6);
  EXPECT_EQ(w.steps, 1);
  world.frames(6);
  EXPECT_EQ(w.steps, 2);
  EXPECT_EQ(world.runtime->routines().activeCount(), 0u);
}

TEST_F(RoutineTest, StopWhenTheObjectIsDestroyed) {
  Waiter& w = make();
  w.startRoutine(0.1f, [&] { ++w.fired; });
  w.startRoutine(w.countTwice(0.1f));
  world.scene().destroy(w.gameObject());
  world.frames(1);
  EXPECT_EQ(world.runtime->routines().activeCount(), 0u);
  // Runs past both delays without reading w, whose object may be gone by now.
  world.frames(30);
}

TEST_F(RoutineTest, StopWhenTheObjectIsDeactivatedAndDoNotComeBack) {
  Waiter& w = make();
  w.startRoutine(0.1f, [&] { ++w.fired; });
  w.startRoutine(w.countTwice(0.1f));
  w.gameObject().setActive(false);
  w.gameObject().setActive(true);
  world.frames(30);
  EXPECT_EQ(w.fired, 0);
  EXPECT_EQ(w.steps, 0);
}

TEST_F(RoutineTest, DisablingTheScriptAloneKeepsThemRunning) {
  Waiter& w = make();
  w.startRoutine(0.1f, [&] { ++w.fired; });
  w.setEnabled(false);
  world.frames(10);
  EXPECT_EQ(w.fired, 1);
}

TEST_F(RoutineTest, ARoutineMayStartAnotherAndStopItself) {
  Waiter& w = make();
  // Captured by reference, because the id exists only once startRoutine has returned.
  RoutineId self = 0;
  self = w.startRoutine(0.05f, [&] {
    w.startRoutine(0.05f, [&] { ++w.fired; });
    w.stopRoutine(self);
  });
  world.frames(12);
  EXPECT_EQ(w.fired, 1);
}

}  // namespace
