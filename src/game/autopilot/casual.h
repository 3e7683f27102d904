#pragma once
// A person-like player, the casual player of `validate-levels` and `--player casual`. It
// sees only what the play camera shows, acts on a piece a reaction time after it first saw
// it, chooses where to go at most twice a second, aims roughly, and drags its one finger
// at a person's speed in bell-shaped strokes, lifting it when a stroke ends (the pan stops).
// Every draw comes from the run's seed, never from the game's random source. docs/levels.md
// gives the model and its numbers.
#include <cstdint>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "game/autopilot/pieces.h"

namespace engine {
class Camera;
class InputState;
}  // namespace engine

namespace game {

struct CasualModel {
  double reactionMin = 0.20;  // real seconds from the first sight of a piece to knowing it
  double reactionMax = 0.45;
  float fingerSpeed = 1500;      // pixels per real second at most, on a screen this high
  float referenceHeight = 1280;  // (other screens scale the pixels with their height)
  float aimError = 1;            // world units at most, either way: a quarter of a lane
  float middleReach = 2;         // aims at the middle of an opening, up to half a lane in
  double choiceInterval = 0.5;   // real seconds between two choices of where to go at least
  double shortestStroke = 0.4;   // real seconds an ordinary drag takes at least
  float longestStroke = 0.8f;    // of the screen's height
  float slack = 0.5f;            // world units: a pan this close to the aim is left alone
  float adderCap = 0.5f;         // an adder gate's worth per ball: below any multiplier's
};

// The casual player's own random draws, from the run's seed; the same on every platform.
class CasualDice {
 public:
  explicit CasualDice(uint32_t seed);
  double uniform(double low, double high);

 private:
  std::mt19937 generator_;
};

// When the player knows a piece: a reaction time, drawn per piece, after it first saw it.
class Noticing {
 public:
  explicit Noticing(const CasualModel& model) : model_(model) {}
  void see(const void* piece, double now, CasualDice& dice);
  bool knows(const void* piece, double now) const;
  // Forgets every piece not listed (gone from the scene: its address may come back).
  void keepOnly(const std::vector<const void*>& pieces);

 private:
  const CasualModel& model_;
  std::unordered_map<const void*, double> knownFrom_;
};

// A drag of `pixels` (y up) whose speed rises and falls as a person's does (minimum jerk),
// long enough for its peak to stay within `maxSpeed` pixels per second.
struct Stroke {
  float pixels = 0;
  double seconds = 0;

  static Stroke plan(float pixels, float maxSpeed, double shortest);
  float offsetAt(double t) const;  // from the start, `t` seconds in
};

class CasualPlayer {
 public:
  explicit CasualPlayer(uint32_t seed, CasualModel model = {});

  // During play, before the frame: look, perhaps choose, and move the finger.
  void steer(engine::InputState& input);
  void liftFinger(engine::InputState& input);

  // Whether a piece with these bounds shows through `camera` on a screen of this size:
  // inside its view and not faded out near it.
  static bool shows(const engine::Camera& camera, const Box& box, float width, float height);

 private:
  void look(engine::Scene& scene, const engine::InputState& input, double now);
  void choose(const engine::InputState& input, const PanMove& pan, double now);
  void move(engine::InputState& input, double now);

  CasualModel model_;
  CasualDice dice_;
  Noticing noticing_;
  double lastChoice_ = -1e9;
  std::optional<float> best_;  // the height last chosen, before the aim's error
  std::optional<float> aim_;   // where the player means the pan to be
  std::optional<Stroke> stroke_;
  double strokeStart_ = 0;
  float strokeFrom_ = 0;  // the finger's y where the stroke began
  std::optional<engine::Vector2> finger_;
};

}  // namespace game
