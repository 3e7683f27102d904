/*
 * Shows a reward as a number that counts to its value while pooled effects (a burst, confetti,
 * coins on a curve) play over the canvas. CountTo starts or redirects a count; a fresh one calls
 * celebrate, which takes pieces from the pool, keeps them in out_ and sends them off with Launch
 * or Fly. From then on a piece moves in its own Update and returns itself to the pool when done,
 * while reclaim takes back those cut short. Count and coins run side by side on unscaled time, so
 * the number never waits for a landing.
 */
#include "game/ui/celebration.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/particles.h"
#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace game {

void registerCelebrationTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT_EXTENDS(registry, UiPooledEffect, SceneScriptAdv);
  ENGINE_COMPONENT_EXTENDS(registry, UiFlyingCoin, UiPooledEffect, ENGINE_FIELD(flightSeconds),
                           ENGINE_FIELD(arc));
  ENGINE_COMPONENT(registry, UiRewardCountUp, ENGINE_FIELD(valueText), ENGINE_FIELD(format),
                   ENGINE_FIELD(seconds), ENGINE_FIELD(fromZero), ENGINE_FIELD(coinSource),
                   ENGINE_FIELD(coinTarget), ENGINE_FIELD(targetPop), ENGINE_FIELD(starAppear),
                   ENGINE_FIELD(effectLayer), ENGINE_FIELD(coin), ENGINE_FIELD(coins),
                   ENGINE_FIELD(starBurst), ENGINE_FIELD(confetti), ENGINE_FIELD(confettiPlaces),
                   ENGINE_FIELD(gain), ENGINE_FIELD(gainText), ENGINE_FIELD(gainFormat),
                   ENGINE_FIELD(gainHoldSeconds));
}

using engine::Vector2;

engine::Vector2 UiEffectPlace::canvasPoint() const {
  if (!anchor) return offset;
  const engine::ui::CanvasRect& r = anchor->rect();
  return {r.x + r.width / 2 + offset.x, r.y + r.height / 2 + offset.y};
}

// --- pooled UI effects ------------------------------------------------------------------

void UiPooledEffect::placeAt(Vector2 canvasPoint) {
  auto* rect = gameObject().getComponent<engine::ui::RectTransform>();
  if (!rect || !layer_) return;
  const engine::ui::CanvasRect origin =
      layer_->gameObject().getComponent<engine::ui::RectTransform>()
          ? layer_->gameObject().getComponent<engine::ui::RectTransform>()->rect()
          : engine::ui::CanvasRect{};
  // Anchored at the layer's bottom-left corner: the position is the point's offset from it.
  rect->anchorMin = rect->anchorMax = {0, 0};
  // A point at (500, 300) below a layer whose corner is at (100, 50) gets the position (400, 250).
  rect->anchoredPosition = {canvasPoint.x - origin.x, canvasPoint.y - origin.y};
}

// Undoes what the last use left on a pooled object: a coin ends its flight at half size, so the
// scale goes back to one, and the particle systems are cleared before they play again.
void UiPooledEffect::Launch(engine::Transform& layer, const UiEffectPlace& place) {
  layer_ = &layer;
  place_ = place;
  inFlight_ = true;
  transform().setParent(&layer, false);
  transform().setLocalScale(engine::Vector3::one());
  placeAt(place_.canvasPoint());
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>()) {
    particles->clear();
    particles->play();
  }
}

// The effect lasts as long as one of its particle systems is alive; with none at all it goes back
// on its first Update. inFlight_ is cleared before the return so that reclaim does not return the
// same piece twice.
void UiPooledEffect::Update() {
  if (!inFlight_) return;
  placeAt(place_.canvasPoint());  // the anchor is laid out anew each frame
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>())
    if (particles->isAlive()) return;
  inFlight_ = false;
  GamePoolService::Instance().ReturnToPool(*this);
}

void UiFlyingCoin::Fly(engine::Transform& layer, const UiEffectPlace& from, const UiEffectPlace& to,
                       float delay, std::function<void()> landed) {
  // Launch has to come first: it sets the scale to one, which the last line here overrides with
  // zero.
  Launch(layer, from);
  from_ = from;
  to_ = to;
  delay_ = delay;
  time_ = 0;
  landed_ = std::move(landed);
  transform().setLocalScale(engine::Vector3::zero());  // hidden until it leaves
}

void UiFlyingCoin::Update() {
  if (!inFlight_) return;
  time_ += engine::Time::unscaledDeltaTime();
  // The lower bound keeps a flightSeconds of zero from dividing by zero; such a coin lands almost
  // as soon as its delay is over.
  const float t = std::clamp((time_ - delay_) / std::max(flightSeconds, 1e-3f), 0.0f, 1.0f);
  if (time_ < delay_) return;
  const Vector2 a = from_.canvasPoint(), b = to_.canvasPoint();
  // A quadratic curve bowed out towards the target's side (round what lies between), eased
  // in: slow off the star, fast into the icon.
  const float e = t * t;
  const Vector2 mid = (a + b) * 0.5f + Vector2(b.x < a.x ? -arc : arc, arc * 0.5f);
  // Halfway through the flight t is 0.5 and e is 0.25, so a, mid and b weigh 0.5625, 0.375 and
  // 0.0625: the coin is still close to its start. Both ends are read again each frame, so the
  // curve follows anchors that move.
  const Vector2 p = a * ((1 - e) * (1 - e)) + mid * (2 * (1 - e) * e) + b * (e * e);
  placeAt(p);
  const float grow = std::min(1.0f, t * 5);                 // out of the star quickly...
  const float land = t > 0.8f ? 1 - (t - 0.8f) * 2.5f : 1;  // ...into the icon smaller
  // Full size is reached at t = 0.2 and kept until 0.8; at t = 1 the coin is down to half.
  const float s = grow * land;
  transform().setLocalScale({s, s, 1});
  if (t < 1) return;
  inFlight_ = false;
  if (landed_) landed_();
  landed_ = nullptr;
  GamePoolService::Instance().ReturnToPool(*this);
}

// --- the count-up -----------------------------------------------------------------------

int UiRewardCountUp::valueAt(int from, int to, float share) {
  if (!(share < 1)) return to;
  const double eased = 1 - std::pow(1 - double(std::max(share, 0.0f)), 3);
  return from + int(std::floor((double(to) - double(from)) * eased));
}

void UiRewardCountUp::show(int value) {
  shown_ = value;
  if (valueText) valueText->setText(fmt::format(fmt::runtime(format), value));
}

void UiRewardCountUp::setGainOpacity(float alpha) {
  if (gain) gain->alpha = alpha;
}

void UiRewardCountUp::CountTo(int value) {
  // A call during a running count only redirects it: the number goes on from shown_, no new
  // effects are thrown, and gainFrom_ stays. With fromZero off, a count from 100 to 150 that is
  // sent on to 170 shows a gain of 70, not the last step alone. A fromZero count still showing 0
  // is treated as fresh.
  const bool fresh = !counting() || (fromZero && shown_ == 0);
  from_ = fresh && fromZero ? 0 : shown_;
  if (fresh) gainFrom_ = from_;
  target_ = value;
  elapsed_ = 0;
  show(from_);
  if (gainText) {
    // Widened before the subtraction, as the difference of two ints may not fit an int.
    const long long gained = (long long)target_ - gainFrom_;
    gainText->setText(fmt::format(fmt::runtime(gainFormat), gained));
  }
  setGainOpacity(1);
  if (fresh) celebrate();
  if (seconds <= 0) show(target_);
}

void UiRewardCountUp::Show(int value) {
  from_ = target_ = value;
  // Far beyond any count: counting() turns false, and Update takes values above 1e8 to mean that
  // no badge is waiting to fade.
  elapsed_ = 1e9f;
  show(value);
  setGainOpacity(0);
}

// The burst and the confetti are left out, so a caller waits only for the number and the coins.
bool UiRewardCountUp::celebrating() const {
  if (counting()) return true;
  for (const auto& effect : out_)
    if (effect && effect->inFlight() && dynamic_cast<const UiFlyingCoin*>(effect.get()))
      return true;
  return false;
}

// Left mid-count (its screen closed): the count ends on its value at once.
void UiRewardCountUp::OnDisable() {
  if (counting()) show(target_);
  elapsed_ = 1e9f;
  setGainOpacity(0);
}

// What an interrupted celebration left out goes back before the screen shows again.
void UiRewardCountUp::OnEnable() {
  reclaim();
}

void UiRewardCountUp::Update() {
  const float share = seconds > 0 ? elapsed_ / seconds : 1;
  if (share < 1) {
    elapsed_ += engine::Time::unscaledDeltaTime();
    show(valueAt(from_, target_, seconds > 0 ? elapsed_ / seconds : 1));
    return;
  }
  if (!gain || gain->alpha <= 0 || elapsed_ > 1e8f) return;
  // The badge stays a moment after the count, then fades.
  elapsed_ += engine::Time::unscaledDeltaTime();
  // With seconds at 1.4 and the hold at 0.8, the badge is opaque until 2.2, half faded at 2.35 and
  // gone at 2.5. elapsed_ therefore has to run on after the count has ended.
  const float faded = (elapsed_ - std::max(seconds, 0.0f) - gainHoldSeconds) / kGainFadeSeconds;
  setGainOpacity(std::clamp(1 - faded, 0.0f, 1.0f));
}

void UiRewardCountUp::reclaim() {
  if (out_.empty()) return;
  // Pieces that finished have already returned themselves, hence the inFlight check.
  for (auto& effect : out_)
    if (effect && effect->inFlight()) GamePoolService::Instance().ReturnToPool(*effect);
  out_.clear();
}

void UiRewardCountUp::celebrate() {
  reclaim();
  if (!effectLayer) return;
  GamePoolService& pool = GamePoolService::Instance();
  // Gives null for an unset prefab, so each look is optional, but throws when the prefab's root is
  // of the wrong type. Each spawned piece enters out_ here, which is how reclaim and celebrating
  // find it.
  auto spawn = [&](const engine::PrefabRef& prefab) -> UiPooledEffect* {
    if (!prefab) return nullptr;
    auto* effect = dynamic_cast<UiPooledEffect*>(&pool.SpawnObject(prefab, ""));
    if (!effect) throw std::invalid_argument(prefab->path() + ": its root is no UiPooledEffect");
    out_.emplace_back(effect);
    return effect;
  };
  if (starAppear) starAppear->appear();
  if (UiPooledEffect* burst = spawn(starBurst)) burst->Launch(*effectLayer, {coinSource, {}});
  for (const engine::Vector3& place : confettiPlaces) {
    if (UiPooledEffect* piece = spawn(confetti)) {
      // Launch sets position and scale but not rotation, so the tilt given here survives it.
      piece->transform().setLocalRotation(engine::Quaternion::euler(0, 0, place.z));
      piece->Launch(*effectLayer, {{}, {place.x, place.y}});
    }
  }
  // The coins leave over the first 60% of the count and land by its end.
  for (int i = 0; i < coins; ++i) {
    auto* flying = dynamic_cast<UiFlyingCoin*>(spawn(coin));
    if (!flying) continue;
    // With 1.4 seconds and 10 coins they leave 0.084 s apart; the last one goes at 0.756 and,
    // flying 0.55, lands at about 1.31.
    const float delay = std::max(0.0f, seconds * 0.6f) * float(i) / float(std::max(coins, 1));
    // Each leaves from a slightly different point of the star.
    const float angle = float(i) * 2.39996f;  // the golden angle spreads them evenly
    const Vector2 jitter(std::cos(angle) * 40, std::sin(angle) * 40);
    // The callback holds its own copy of the handle instead of `this`, and tests it when the coin
    // lands.
    flying->Fly(*effectLayer, {coinSource, jitter}, {coinTarget, {}}, delay, [pop = targetPop] {
      if (pop) pop->pop();
    });
  }
}

}  // namespace game
