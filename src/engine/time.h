#pragma once
// Game time. A frame's deltaTime is the real frame time, capped at maximumDeltaTime, times
// timeScale; inside FixedUpdate (and the physics step) deltaTime is fixedDeltaTime and
// time() is the fixed-step clock. Each runtime owns its clock; Time reads the current one's.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static double time();          // scaled seconds since start (fixed clock inside a step)
  static double unscaledTime();  // real seconds since start, as the frames reported them
  static double fixedTime();
  static double realtimeSinceStartup() { return unscaledTime(); }
  static float fixedDeltaTime();
  static void setFixedDeltaTime(float seconds);  // throws std::invalid_argument unless > 0
  static float maximumDeltaTime();
  static void setMaximumDeltaTime(float seconds);
  static float timeScale();
  static void setTimeScale(float scale);  // throws std::invalid_argument when negative
  static int targetFrameRate();           // -1: as fast as the platform goes
  static void setTargetFrameRate(int fps);
  static int64_t frameCount();  // frames begun since start
  static bool inFixedStep();
};

// The state behind Time; the runtime drives it.
struct TimeState {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double time = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  double accumulator = 0;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 0.3333333f;
  float timeScale = 1;
  int targetFrameRate = -1;
  int64_t frameCount = 0;
  bool inFixedStep = false;

  static TimeState& current();  // the current runtime's (see Runtime::current)
  void reset(float fixedStep, float maximumStep);
};

}  // namespace engine
