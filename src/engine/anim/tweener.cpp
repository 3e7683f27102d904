/*
 * Runs four independent clocks, one per effect, and derives scale, offset and flash from them
 * together in apply(). Starting an effect applies it at once, so the pose changes before the next
 * advance(). Since apply() rebuilds the whole pose from the clocks, effects can overlap and a
 * finished one leaves nothing behind.
 */
#include "engine/anim/tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

void registerTweenerTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Tweener, ENGINE_FIELD(popScale), ENGINE_FIELD(popDuration),
                   ENGINE_FIELD(appearDuration), ENGINE_FIELD(shakeDistance),
                   ENGINE_FIELD(shakeAxis), ENGINE_FIELD(shakeDuration), ENGINE_FIELD(flashColor),
                   ENGINE_FIELD(flashDuration), ENGINE_FIELD(unscaledTime));
}

namespace {
float easeOut(float x) {
  return 1 - (1 - x) * (1 - x);
}
// A little beyond 1 before settling on it.
float easeOutBack(float x) {
  // c3 = c1 + 1 makes the curve start at zero: at x = 0, u is -1 and the sum is 1 - c3 + c1.
  constexpr float c1 = 1.70158f, c3 = c1 + 1;
  const float u = x - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}
}  // namespace

void Tweener::onActiveChanged(bool active) {
  VisualPose::onActiveChanged(active);
  gameObject().scene().activeList<Tweener>().set(this, active);
  // Returns the pose to rest, so an object switched off in mid-effect does not come back enlarged
  // or displaced.
  if (!active) stop();
}

float Tweener::popShare() const {
  if (popTime_ < 0) return 0;
  if (popTime_ < kPopRise) return easeOut(popTime_ / kPopRise);
  // Down through rest into a small dip, then back.
  const float q = (popTime_ - kPopRise) / (1 - kPopRise);
  // The cosine crosses zero at q = 1/3 and the factor (1 - q) ends the dip at q = 1. At q = 2/3
  // the swing is -1/3, softened to about -0.13.
  const float swing = (1 - q) * std::cos(q * 1.5f * kPi);
  return swing < 0 ? swing * 0.4f : swing;
}

void Tweener::pop() {
  const float share = popShare();
  // Still rising, or not yet half way down: this pop goes on.
  if (popTime_ >= 0 && (popTime_ < kPopRise || share >= 0.5f)) return;
  // Inverts easeOut() so the new rise starts at the scale now shown: a share of 0.36 gives 0.3 *
  // (1 - 0.8) = 0.06. In the dip the share is negative and the rise starts from 0.
  popTime_ = share > 0 ? kPopRise * (1 - std::sqrt(std::max(0.0f, 1 - share))) : 0;
  apply();
}

void Tweener::appear() {
  appearTime_ = 0;
  apply();
}

void Tweener::shake() {
  // apply() fits four swings into the clock's run, so 0.25 is the end of the first.
  if (shakeTime_ >= 0 && shakeTime_ < 0.25f) return;
  shakeTime_ = 0;
  apply();
}

void Tweener::flash() {
  flashTime_ = 0;
  apply();
}

void Tweener::stop() {
  popTime_ = appearTime_ = shakeTime_ = flashTime_ = -1;
  apply();
}

bool Tweener::isPlaying() const {
  return popTime_ >= 0 || appearTime_ >= 0 || shakeTime_ >= 0 || flashTime_ >= 0;
}

void Tweener::advance(float dt) {
  if (!isPlaying() || dt <= 0) return;
  auto step = [dt](float& time, float duration) {
    if (time < 0) return;
    // A duration of zero or less finishes the effect in one step.
    time += duration > 0 ? dt / duration : 1;
    if (time >= 1) time = -1;
  };
  step(popTime_, popDuration);
  step(appearTime_, appearDuration);
  step(shakeTime_, shakeDuration);
  step(flashTime_, flashDuration);
  apply();
}

void Tweener::apply() {
  float scale = 1 + (popScale - 1) * popShare();
  if (appearTime_ >= 0) scale *= std::max(0.0f, easeOutBack(appearTime_));
  visualScale = scale;
  if (shakeTime_ >= 0) {
    const float decay = (1 - shakeTime_) * (1 - shakeTime_);
    visualOffset = shakeAxis * (shakeDistance * decay * std::sin(shakeTime_ * 2 * kPi * 4));
  } else {
    visualOffset = Vector3::zero();
  }
  flashAmount = flashTime_ >= 0 ? (1 - flashTime_) * (1 - flashTime_) : 0;
}

}  // namespace engine
