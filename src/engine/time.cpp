/*
 * Reads and edits the clock of whichever runtime is current. The accessors go through st() at call
 * time and keep no reference, so a switch of runtime takes effect on the next call. Setters with a
 * limit check their argument before writing, so a throw leaves the clock as it was.
 */
#include "engine/time.h"

#include <stdexcept>
#include <string>

namespace engine {

void TimeState::reset(float fixedStep, float maximumStep) {
  *this = TimeState{};
  // Set after the wipe, which would otherwise put the default steps back; the time scale and
  // target frame rate do return to their defaults.
  fixedDeltaTime = fixedStep;
  maximumDeltaTime = maximumStep;
}

namespace {
TimeState& st() {
  return TimeState::current();
}
}  // namespace

float Time::deltaTime() {
  return st().inFixedStep ? st().fixedDeltaTime : st().deltaTime;
}
float Time::unscaledDeltaTime() {
  return st().unscaledDeltaTime;
}
double Time::time() {
  return st().inFixedStep ? st().fixedTime : st().time;
}
double Time::unscaledTime() {
  return st().unscaledTime;
}
double Time::fixedTime() {
  return st().fixedTime;
}
float Time::fixedDeltaTime() {
  return st().fixedDeltaTime;
}
void Time::setFixedDeltaTime(float seconds) {
  // Written as a negation so that NaN is rejected too.
  if (!(seconds > 0))
    throw std::invalid_argument("the fixed step must be positive, not " + std::to_string(seconds));
  st().fixedDeltaTime = seconds;
}
float Time::maximumDeltaTime() {
  return st().maximumDeltaTime;
}
void Time::setMaximumDeltaTime(float seconds) {
  if (!(seconds > 0))
    throw std::invalid_argument("the frame time cap must be positive, not " +
                                std::to_string(seconds));
  st().maximumDeltaTime = seconds;
}
float Time::timeScale() {
  return st().timeScale;
}
void Time::setTimeScale(float scale) {
  // Zero passes; NaN does not.
  if (!(scale >= 0))
    throw std::invalid_argument("the time scale cannot be negative (" + std::to_string(scale) +
                                ")");
  st().timeScale = scale;
}
int Time::targetFrameRate() {
  return st().targetFrameRate;
}
void Time::setTargetFrameRate(int fps) {
  st().targetFrameRate = fps;
}
int64_t Time::frameCount() {
  return st().frameCount;
}
bool Time::inFixedStep() {
  return st().inFixedStep;
}

}  // namespace engine
