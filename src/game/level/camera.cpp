/*
 * Holds two independent camera scripts. ChangeCamera switches once from the main and input cameras
 * to the final one when the tracked camera has travelled far enough along x, and changes the time
 * scale with it. FollowPan stores its offset from the pan at Start, then in each Update asks
 * followed() for a point and eases towards that point plus the offset.
 */
#include "game/level/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/component_type.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"
#include "game/level/motion.h"
#include "game/level/shared_state.h"

namespace game {

void registerCameraTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, ChangeCamera, ENGINE_FIELD(stopPoint), ENGINE_FIELD(main),
                   ENGINE_FIELD(input), ENGINE_FIELD(final), ENGINE_FIELD(animator),
                   ENGINE_FIELD(mainCamera));
  ENGINE_COMPONENT(registry, FollowPan, ENGINE_FIELD(pan), ENGINE_FIELD(secondPan),
                   ENGINE_FIELD(lag));
}

using engine::Vector3;
using level::kStopX;

void ChangeCamera::Start() {
  if (main) main->setEnabled(true);
  if (input) input->setEnabled(true);
  if (final) final->setEnabled(false);
  starCameraPosition = level::required(mainCamera, *this, "mainCamera").position().x;
}

void ChangeCamera::FixedUpdate() {
  if (!triggerState) return;
  float travelled =
      level::required(mainCamera, *this, "mainCamera").position().x - starCameraPosition;
  // The stop point's x, less kStopX, is held against the distance travelled since Start, not
  // against the camera's own x.
  if (level::required(stopPoint, *this, "stopPoint").position().x - kStopX > travelled) return;
  if (main) main->setEnabled(false);
  if (input) input->setEnabled(false);
  if (final) final->setEnabled(true);
  if (animator) animator->setTrigger("Final");
  engine::Time::setTimeScale(LevelTimeScale::kFinalCamera);
  triggerState = false;
}

bool FollowPan::followed(Vector3& point) {
  // The first pan counts only while it is active in the hierarchy; the second counts whenever it
  // is set.
  const engine::GameObject* first = pan && pan->activeInHierarchy() ? &*pan : nullptr;
  const engine::GameObject* second = secondPan ? &*secondPan : nullptr;
  if (!first && !second) return false;
  point = (first ? first : second)->transform().position();
  if (!second) return true;
  // A pipe level: the balls' centre, unless they ride in one of the pans. Balls fallen below
  // both pans are lost.
  float floor = second->transform().position().y - 2;
  // The lower pan sets the limit: pans at y 10 and y 4 give a floor of 2, so a ball at 1.5 is left
  // out of the centre.
  if (first) floor = std::min(floor, first->transform().position().y - 2);
  Vector3 sum = Vector3::zero();
  int count = 0;
  for (Sphere* ball : engine::Scene::current().findObjectsOfType<Sphere>()) {
    Vector3 at = ball->transform().position();
    if (at.y < floor) continue;
    sum += at;
    ++count;
  }
  // With no ball to average, the point stays at the pan chosen above, and the division below never
  // meets a zero count.
  if (count == 0) return true;
  const Vector3 centre = sum / float(count);
  point = centre;
  // Snapping to the pan keeps balls that roll about inside it from moving the camera. The first
  // pan is tried first and wins if both are close enough.
  for (const engine::GameObject* candidate : {first, second}) {
    if (!candidate) continue;
    Vector3 at = candidate->transform().position();
    constexpr float kInPanX = 4, kInPanY = 3;  // a centre this close: the balls ride in it
    if (std::abs(centre.x - at.x) < kInPanX && std::abs(centre.y - at.y) < kInPanY) {
      point = at;
      break;
    }
  }
  return true;
}

void FollowPan::Start() {
  // The offset the level's camera is authored at: from the pan it starts with.
  const engine::GameObject* start = pan ? &*pan : secondPan ? &*secondPan : nullptr;
  if (start) offset_ = transform().position() - start->transform().position();
}

void FollowPan::Update() {
  Vector3 point;
  if (!followed(point)) return;
  Vector3 at = transform().position();
  float dt = engine::Time::deltaTime();
  // The exponential makes the easing independent of frame rate. With lag 0.25 and a 0.02 step,
  // about 7.7% of the gap closes; a lag of zero or less jumps straight to the point.
  float ease = lag > 0 ? 1 - std::exp(-dt / lag) : 1;
  transform().setPosition(at + (point + offset_ - at) * ease);
}

}  // namespace game
