#pragma once
// Short presentation-only animations of an object and everything below it: a pop (scale up
// and back), an appearance (from nothing to rest, overshooting a little), a shake (to and
// fro along an axis, dying away) and a flash (towards a colour and back). They play on the
// object's VisualPose, never on its transform, so the game and the state hash never see
// them. Advanced by the animation module after the scripts' Update.
#include "engine/render/components.h"

namespace engine {

class Tweener : public VisualPose {
 public:
  float popScale = 1.3f;     // the peak of a pop
  float popDuration = 0.3f;  // seconds, up and back
  float appearDuration = 0.45f;
  float shakeDistance = 0.2f;  // world units (canvas units on a UI object)
  Vector3 shakeAxis{0, 0, 1};
  float shakeDuration = 0.35f;
  float flashDuration = 0.3f;
  bool unscaledTime = false;  // real time: for UI that moves while the game stands still

  // A pop that is half way back down rises again from the scale it shows; one still rising
  // or nearer its peak goes on, so a stream of calls keeps the object pulsing instead of
  // frozen large.
  void pop();
  void appear();
  // A shake past its first swing starts again.
  void shake();
  void flash();
  void stop();  // at rest now
  bool isPlaying() const;

  void advance(float dt);

 protected:
  void onActiveChanged(bool active) override;

 private:
  static constexpr float kPopRise = 0.3f;  // share of a pop spent rising to its peak
  float popShare() const;                  // 0 at rest, 1 at the peak, below 0 undershooting
  void apply();

  float popTime_ = -1;  // normalised progress of each effect; below 0 while idle
  float appearTime_ = -1;
  float shakeTime_ = -1;
  float flashTime_ = -1;
};

// Registers Tweener (called by registerEngineTypes).
void registerTweenerTypes(ComponentRegistry& registry);

}  // namespace engine
