/*
 * Turns what the camera shows into the touch events of one finger. Each frame first records newly
 * visible pieces, then, when the choice interval has passed, picks a lane from the pieces already
 * known and plans a stroke towards it, and last moves the finger along that stroke. The three
 * steps share the aim, the stroke and the finger, and their order matters: a choice must see this
 * frame's pieces, and a move must see this frame's choice. All timing is on the unscaled clock, so
 * the game's time scale does not change the reactions.
 */
#include "game/autopilot/casual.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/object.h"
#include "engine/render/components.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/autopilot.h"
#include "game/level/pan.h"
#include "game/level/playfield.h"

namespace game {

CasualDice::CasualDice(uint32_t seed) : generator_(seed ^ 0x63617375u) {}

double CasualDice::uniform(double low, double high) {
  // 24 bits of the generator, spread by hand: the standard distributions differ between
  // standard libraries, and a run must draw the same numbers on every one.
  const double unit = double(generator_() >> 8) / double(1u << 24);
  // The unit value is below 1, so `high` itself is not drawn.
  return low + (high - low) * unit;
}

// Only the first sight draws a delay: a piece seen at 10.0 with a draw of 0.3 is known from 10.3,
// however often it is seen again. Drawing each time would push that moment back every frame.
void Noticing::see(const void* piece, double now, CasualDice& dice) {
  if (knownFrom_.count(piece)) return;
  knownFrom_[piece] = now + dice.uniform(model_.reactionMin, model_.reactionMax);
}

bool Noticing::knows(const void* piece, double now) const {
  auto it = knownFrom_.find(piece);
  return it != knownFrom_.end() && it->second <= now;
}

void Noticing::keepOnly(const std::vector<const void*>& pieces) {
  std::erase_if(knownFrom_, [&](const auto& entry) {
    return std::find(pieces.begin(), pieces.end(), entry.first) == pieces.end();
  });
}

// With the default 1500 pixels per second, 750 pixels need 1.875 * 750 / 1500 = 0.94 s, while 100
// pixels need 0.125 s and are stretched to the shortest time of 0.4 s.
Stroke Stroke::plan(float pixels, float maxSpeed, double shortest) {
  // A minimum-jerk stroke peaks at 1.875 times its mean speed.
  const double needed = maxSpeed > 0 ? 1.875 * std::abs(pixels) / maxSpeed : shortest;
  return {pixels, std::max(shortest, needed)};
}

float Stroke::offsetAt(double t) const {
  const double s = seconds > 0 ? std::clamp(t / seconds, 0.0, 1.0) : 1.0;
  return pixels * float(s * s * s * (10 - 15 * s + 6 * s * s));
}

CasualPlayer::CasualPlayer(uint32_t seed, CasualModel model)
    : model_(model), dice_(seed), noticing_(model_) {}

// The three bits of `corner` pick the low or high bound on each axis. Corners outside the clip
// planes are skipped, and the rest span a screen rectangle that must touch the screen. The fade is
// judged at the box's centre, where at least half must remain.
bool CasualPlayer::shows(const engine::Camera& camera, const Box& box, float width, float height) {
  float left = std::numeric_limits<float>::max(), right = -left, bottom = left, top = -left;
  bool inFront = false;
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vector3 world{corner & 1 ? box.maxX : box.minX, corner & 2 ? box.maxY : box.minY,
                                corner & 4 ? box.maxZ : box.minZ};
    const engine::Vector3 screen = camera.worldToScreenPoint(world, width, height);
    if (screen.z <= camera.nearClipPlane || screen.z >= camera.farClipPlane) continue;
    inFront = true;
    left = std::min(left, screen.x);
    right = std::max(right, screen.x);
    bottom = std::min(bottom, screen.y);
    top = std::max(top, screen.y);
  }
  if (!inFront || right < 0 || left > width || top < 0 || bottom > height) return false;
  const engine::Vector3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2,
                               (box.minZ + box.maxZ) / 2};
  engine::render::CameraView fade;
  fade.nearFadeStart = camera.nearFadeStart;
  fade.nearFadeEnd = camera.nearFadeEnd;
  return fade.nearFadeAt(engine::Vector3::distance(centre, camera.transform().position())) >= 0.5f;
}

// Pieces off the camera are listed too, so one that was noticed stays known after it leaves the
// view, until it leaves the scene.
void CasualPlayer::look(engine::Scene& scene, const engine::InputState& input, double now) {
  const engine::Camera* camera = engine::Camera::main();
  std::vector<const void*> present;
  for (const Piece& piece : piecesOfLevel(scene)) {
    present.push_back(piece.object);
    if (camera &&
        shows(*camera, piece.box, float(input.screenWidth()), float(input.screenHeight())))
      noticing_.see(piece.object, now, dice_);
  }
  noticing_.keepOnly(present);
}

// A new aim, with a new error, is drawn only when the best lane moves by more than the slack from
// the last one chosen. With a best of 2 and an aim of 2.6, a later best of 2.3 keeps 2.6, so the
// hand does not jitter.
void CasualPlayer::choose(const engine::InputState& input, const PanMove& pan, double now) {
  LaneChoice lane;
  lane.sees = [&](const engine::GameObject& piece) { return noticing_.knows(&piece, now); };
  lane.adderCap = model_.adderCap;
  lane.middle = model_.middleReach;
  const float best = Autopilot::targetLane(pan.gameObject(), lane);
  const float y = pan.transform().position().y;
  bool newAim = false;
  if (std::abs(best - y) <= model_.slack) {  // nothing worth moving for
    best_ = best;
    if (!aim_) aim_ = y;
  } else if (!best_ || std::abs(best - *best_) > model_.slack) {
    best_ = best;
    aim_ = best + float(dice_.uniform(-model_.aimError, model_.aimError));
    if (const Playfield* field = Playfield::of(pan.gameObject()))
      aim_ = std::clamp(*aim_, field->bottom, field->top);
    newAim = true;
  }
  // Without a stroke, an old aim can still start one, which makes up for a drag that fell short.
  if (stroke_ && !newAim) return;  // the stroke under way carries on to the aim
  const float miss = *aim_ - y;
  // A pixel moves the pan by the sensitivity times the frame time. At a frame time of zero there
  // is nothing to divide by, so no stroke is planned.
  const float unitsPerPixel = dragSensitivity(pan.gameObject().scene()) * engine::Time::deltaTime();
  if (std::abs(miss) <= model_.slack || unitsPerPixel <= 0) return;

  const float height = float(input.screenHeight());
  const float longest = model_.longestStroke * height;
  float pixels = std::clamp(miss / unitsPerPixel, -longest, longest);
  if (finger_) {  // a change of mind mid-stroke: on from where the finger is
    // The end point is clamped and the length taken from it: on a 1280 screen, a finger at 1000
    // asked for 400 stops at 1216 and drags 216.
    pixels = std::clamp(finger_->y + pixels, 0.05f * height, 0.95f * height) - finger_->y;
    strokeFrom_ = finger_->y;
  } else {  // a new touch, placed so that the whole stroke stays on the screen
    // On a 1280 screen a 600 pixel stroke runs from 340 to 940. The longest, 0.8 of the height,
    // just fits between the two margins; a larger `longestStroke` would cross the clamp's bounds,
    // which std::clamp does not allow.
    const float margin = 0.1f * height;
    strokeFrom_ = std::clamp(height / 2 - pixels / 2, margin + std::max(0.0f, -pixels),
                             height - margin - std::max(0.0f, pixels));
  }
  const float speed = model_.fingerSpeed * height / model_.referenceHeight;
  stroke_ = Stroke::plan(pixels, speed, model_.shortestStroke);
  strokeStart_ = now;
}

void CasualPlayer::move(engine::InputState& input, double now) {
  if (!stroke_) {  // the stroke is over: the finger comes off and the pan stops
    liftFinger(input);
    return;
  }
  // The touch takes a frame of its own, and the stroke's clock restarts with it so that the first
  // move does not jump.
  if (!finger_) {
    finger_ = engine::Vector2{float(input.screenWidth()) / 2, strokeFrom_};
    input.fingerDown(0, *finger_);
    strokeStart_ = now;
    return;
  }
  const double t = now - strokeStart_;
  finger_->y = strokeFrom_ + stroke_->offsetAt(t);
  input.fingerMove(0, *finger_);
  // The finger stays down at the end point until the next call, so a choice made in between drags
  // on from there without a new touch.
  if (t >= stroke_->seconds) stroke_.reset();
}

// Does nothing to the input when no finger is down, so it can be called every frame.
void CasualPlayer::liftFinger(engine::InputState& input) {
  if (finger_) input.fingerUp(0, *finger_);
  finger_.reset();
  stroke_.reset();
}

void CasualPlayer::steer(engine::InputState& input) {
  engine::Scene& scene = engine::Scene::current();
  const double now = engine::Time::unscaledTime();
  // Looking comes before the pan is checked, so reaction times already run while there is nothing
  // to steer.
  look(scene, input, now);
  PanMove* pan = panInPlay(scene);
  if (!pan || !pan->isStart) {  // steering starts with the first ball on the pan
    liftFinger(input);
    best_.reset();
    aim_.reset();
    return;
  }
  if (now - lastChoice_ >= model_.choiceInterval) {
    lastChoice_ = now;
    choose(input, *pan, now);
  }
  move(input, now);
}

}  // namespace game
