#pragma once
// The victory's celebration over the result screen: the reward counts up while coins fly
// from the star into the coin icon, with a star burst and confetti. Every moving piece is a
// pooled presentation effect (its prefab's root is marked "presentation"), played in real
// time, so the celebration changes nothing the game plays with or saves. The paid money is
// the level's MoneyReward; the count only shows it, and always ends on exactly that value.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/tweener.h"
#include "engine/handle.h"
#include "engine/prefab.h"
#include "engine/ui/ui.h"
#include "game/pool/pool.h"

namespace game {

// Where a UI effect sits: the centre of `anchor` (when set) plus `offset`, in canvas units,
// turned into a position below `layer`, which must be a RectTransform of the same canvas.
struct UiEffectPlace {
  engine::Handle<engine::ui::RectTransform> anchor;
  engine::Vector2 offset;
  engine::Vector2 canvasPoint() const;
};

// A pooled UI burst: canvas-space particle systems that play once where it is put, then
// the effect goes back to the pool.
class UiPooledEffect : public SceneScriptAdv {
 public:
  void Launch(engine::Transform& layer, const UiEffectPlace& place);
  void Update() override;
  bool inFlight() const { return inFlight_; }

 protected:
  // Moves the object to the place's point below its layer.
  void placeAt(engine::Vector2 canvasPoint);
  engine::Handle<engine::Transform> layer_;
  bool inFlight_ = false;

 private:
  UiEffectPlace place_;
};

// A coin that waits `delay` seconds, flies along a curve from one place to another in
// `flightSeconds`, shrinking as it lands, calls `landed` and goes back to the pool.
class UiFlyingCoin : public UiPooledEffect {
 public:
  float flightSeconds = 0.55f;
  float arc = 160;  // canvas units the curve bows out sideways, towards the target's side

  void Fly(engine::Transform& layer, const UiEffectPlace& from, const UiEffectPlace& to,
           float delay, std::function<void()> landed);
  void Update() override;

 private:
  UiEffectPlace from_, to_;
  float time_ = 0;  // seconds since Fly, the delay included
  float delay_ = 0;
  std::function<void()> landed_;
};

// Counts a shown number up to a new value while coins fly, a star pops in with a burst and
// confetti falls. The level's reward on the victory screen counts from 0 (`fromZero`); the
// purse on the main menu counts on from what it showed, with a `gain` badge saying how much
// came in. Hidden mid-count, it shows the final value at once.
class UiRewardCountUp : public engine::Script {
 public:
  engine::Handle<engine::ui::Text> valueText;
  std::string format = "+{0}";
  float seconds = 1.4f;  // real time from the first shown value to the last
  bool fromZero = true;  // a fresh count starts at 0; false: at the value shown
  // Optional looks: coins fly from `coinSource` to `coinTarget` (popping `targetPop` as each
  // lands), `starAppear` pops in with a `starBurst` at `coinSource`, and `confetti` bursts
  // at `confettiPlaces` (offsets from the layer's bottom-left corner). Effects go below
  // `effectLayer`.
  engine::Handle<engine::ui::RectTransform> coinSource;
  engine::Handle<engine::ui::RectTransform> coinTarget;
  engine::Handle<engine::Tweener> targetPop;
  engine::Handle<engine::Tweener> starAppear;
  engine::Handle<engine::Transform> effectLayer;
  engine::PrefabRef coin;
  int coins = 10;
  engine::PrefabRef starBurst;
  engine::PrefabRef confetti;
  std::vector<engine::Vector3> confettiPlaces;  // x, y offset; z the burst's tilt in degrees
  // Optional badge: shown (`gain` opacity 1) from a fresh count on, `gainText` saying what
  // this celebration adds in `gainFormat`; it fades out `gainHoldSeconds` after the count.
  engine::Handle<engine::ui::CanvasGroup> gain;
  engine::Handle<engine::ui::Text> gainText;
  std::string gainFormat = "+{0}";
  float gainHoldSeconds = 0.8f;

  // Counts from the value shown now (or from 0, see `fromZero`) up or down to `value`; a
  // fresh celebration also throws the coins, the star and the confetti.
  void CountTo(int value);
  // Shows `value` at once, with no celebration.
  void Show(int value);
  int shownValue() const { return shown_; }
  int targetValue() const { return target_; }
  bool counting() const { return elapsed_ < seconds; }
  // Still counting, or a coin still on its way: what a player waits for.
  bool celebrating() const;
  // The value shown `share` (0..1) of the way from `from` to `to`: eased, and exactly `to`
  // at the end.
  static int valueAt(int from, int to, float share);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  static constexpr float kGainFadeSeconds = 0.3f;
  void show(int value);
  void celebrate();
  // Effects of the last celebration still out go back to the pool.
  void reclaim();
  void setGainOpacity(float alpha);

  int from_ = 0, target_ = 0, shown_ = 0;
  int gainFrom_ = 0;  // the value the celebration started from
  float elapsed_ = 1e9f;
  std::vector<engine::Handle<UiPooledEffect>> out_;
};

// Registers the celebration's scripts (called by registerGameTypes).
void registerCelebrationTypes(engine::ComponentRegistry& registry);

}  // namespace game
