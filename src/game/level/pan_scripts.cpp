/*
 * Drives the pan, the rolling world and the cameras of a level, with levelPlay() carrying the
 * values the scripts share. A one-finger drag sampled each frame becomes the pan's vertical
 * velocity, which the physics step applies within the Playfield band. Once the game has started,
 * the first ball to hit a pan sets worldMove.isStartMoving, and the world rolls left until its
 * final stop point arrives and clears that flag. In the pipe motion the world waits while the
 * camera travels on to the second pan.
 */
#include "game/level/pan_scripts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/component_type.h"
#include "engine/input/input.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"
#include "game/level/sphere_scripts.h"

namespace game {

void registerPanScriptTypes(::engine::ComponentRegistry& registry) {
  // Registered under an explicit name, because the class sits in the nested namespace Main.
  ENGINE_COMPONENT_AS(registry, Main::InputSystem, "InputSystem", ENGINE_FIELD(sensitivity));
  ENGINE_COMPONENT(registry, Playfield, ENGINE_FIELD(bottom), ENGINE_FIELD(top));
  ENGINE_COMPONENT(registry, PanMove, ENGINE_FIELD(physicsBody), ENGINE_FIELD(stopPoint));
  ENGINE_COMPONENT(registry, Pan);
  ENGINE_COMPONENT(registry, PanSounds);
  ENGINE_COMPONENT(registry, WorldMove, ENGINE_FIELD(finalStopPoint),
                   ENGINE_FIELD(cameraStartMovePoint), ENGINE_FIELD(cameraStopMovePoint),
                   ENGINE_FIELD(physicsBody), ENGINE_FIELD(mainCamera), ENGINE_FIELD(newPan),
                   ENGINE_FIELD(oldPan), ENGINE_FIELD(relocateSecondPan),
                   ENGINE_FIELD(destroyPanParticle1), ENGINE_FIELD(destroyPanParticle2),
                   ENGINE_FIELD(worldSpeed), ENGINE_FIELD(simpleMove));
  ENGINE_COMPONENT(registry, WorldMoveSimple, ENGINE_FIELD(finalStopPoint),
                   ENGINE_FIELD(physicsBody), ENGINE_FIELD(worldSpeed));
  ENGINE_COMPONENT(registry, RelocateSecondPan, ENGINE_FIELD(secondPan),
                   ENGINE_FIELD(backSideOfPan));
  ENGINE_COMPONENT(registry, ChangeCamera, ENGINE_FIELD(stopPoint), ENGINE_FIELD(main),
                   ENGINE_FIELD(input), ENGINE_FIELD(final), ENGINE_FIELD(animator),
                   ENGINE_FIELD(mainCamera));
  ENGINE_COMPONENT(registry, FollowPan, ENGINE_FIELD(pan), ENGINE_FIELD(secondPan),
                   ENGINE_FIELD(lag));
}

using engine::Vector3;

namespace {

// The world stops with its final stop point this far along x (relative to the camera).
constexpr float kStopX = 17;
// The pan leaves once its stop point is within this distance ahead of it.
constexpr float kPanReach = 40;

void setVelocity(const engine::Handle<engine::RigidBody>& body, Vector3 velocity) {
  if (body) body->setVelocity(velocity);
}

Vector3 rollVelocity(float speed, float factor) {
  return Vector3::left() * (engine::Time::fixedDeltaTime() * speed * factor);
}

// The simple motion, shared by both world movers.
void rollSimple(const engine::Script& self, const engine::Handle<engine::RigidBody>& body,
                const engine::Handle<engine::Transform>& finalStopPoint, bool& isStartMoving,
                float speed) {
  // The body would keep its last velocity, so standing still means writing zero on every step.
  if (!isStartMoving) {
    setVelocity(body, Vector3::zero());
    return;
  }
  setVelocity(body, rollVelocity(speed, 100));
  // The flag is the caller's shared one; clearing it here makes the next step write the zero
  // velocity. A stop point at x 17.3 still rolls, one at 17 ends the run.
  if (level::required(finalStopPoint, self, "finalStopPoint").position().x - kStopX <= 0)
    isStartMoving = false;
}

}  // namespace

// --- drag -------------------------------------------------------------------------------

void Main::InputSystem::Update() {
  LevelPlay::Drag& drag = levelPlay().inputSystem;
  if (drag.DisallowInput) return;
  // Exactly one finger counts as a drag; with none or two, PanMove::Update falls back to zero
  // velocity.
  if (engine::Input::touchCount() != 1) {
    drag.IsMove = false;
    return;
  }
  const engine::Touch& touch = engine::Input::GetTouch(0);
  if (touch.phase != engine::TouchPhase::Moved) return;
  drag.IsMove = true;
  drag.DeltaPosition = touch.deltaPosition * sensitivity;
}

// --- pan --------------------------------------------------------------------------------

const Playfield* Playfield::of(const engine::GameObject& object) {
  return object.getComponentInParent<Playfield>();
}

float Playfield::clampVelocity(float y, float velocity, float dt) const {
  // Guards the divisions below against a zero step.
  if (dt <= 0) return velocity;
  // A pan outside the band (placed there, or pushed) may move back in but not further out;
  // it is never thrown back, which would throw its balls off.
  const float lowest = std::min((bottom - y) / dt, 0.0f);
  const float highest = std::max((top - y) / dt, 0.0f);
  // With a band of 0 to 10 and a step of 0.02, a pan at 9 may rise at 50 at most, which lands it
  // on the edge. At 11 the upper limit is 0, so it can only stay or sink.
  return std::clamp(velocity, lowest, highest);
}

void PanMove::Start() {
  restY_ = transform().position().y;
}

void PanMove::Update() {
  // Only the vertical part of the drag is used, and only after the run has started; FixedUpdate
  // applies it as a velocity.
  targetPosition = isStart && levelPlay().inputSystem.IsMove
                       ? Vector3{0, levelPlay().inputSystem.DeltaPosition.y, 0}
                       : Vector3::zero();
}

void PanMove::FixedUpdate() {
  if (stopPoint && stopPoint->position().x <= transform().position().x + kPanReach) {
    engine::destroy(gameObject());
    return;
  }
  const float y = transform().position().y;
  const float dt = engine::Time::fixedDeltaTime();
  if (!isStart) {
    // Corrects any push within one step: 0.1 below the rest height at a step of 0.02 gives 5 units
    // per second upwards.
    setVelocity(physicsBody, Vector3{0, dt > 0 ? (restY_ - y) / dt : 0, 0});
    return;
  }
  Vector3 velocity = targetPosition;
  if (const Playfield* field = Playfield::of(gameObject()))
    velocity.y = field->clampVelocity(y, velocity.y, dt);
  setVelocity(physicsBody, velocity);
}

void PanMove::OnCollisionEnter(const engine::Collision& collision) {
  // Only the first ball contact after the game has started gets through; isStart then blocks the
  // rest.
  if (isStart || !Sphere::of(collision) || !level::gameStarted()) return;
  levelPlay().worldMove.isStartMoving = true;
  isStart = true;
}

void PanSounds::Start() {
  audioSource = gameObject().getComponent<engine::AudioSource>();
}

void PanSounds::OnCollisionEnter(const engine::Collision& collision) {
  // Balls landing together give one sound: the flag stays down for 0.2 s after each play.
  if (!trigger || !Sphere::of(collision)) return;
  if (audioSource) audioSource->play();
  trigger = false;
  startRoutine(0.2f, [this] { trigger = true; });
}

// --- world ------------------------------------------------------------------------------

void WorldMove::Awake() {
  // The motion code reads the shared speed, so worldSpeed counts only as the value copied here.
  levelPlay().worldMove.speed = worldSpeed;
}

void WorldMove::Start() {
  // Baseline for the camera's travel, which the stop test and remainingTravel() subtract.
  if (mainCamera) starCameraPosition = mainCamera->transform().position().x;
}

void WorldMove::FixedUpdate() {
  if (simpleMove) {
    LevelPlay::World& world = levelPlay().worldMove;
    rollSimple(*this, physicsBody, finalStopPoint, world.isStartMoving, world.speed);
  } else {
    pipeMotion();
  }
}

void WorldMove::pipeMotion() {
  LevelPlay::World& world = levelPlay().worldMove;
  const float speed = world.speed;
  if (!world.isStartMoving) {
    setVelocity(physicsBody, Vector3::zero());
    return;
  }
  engine::RigidBody& camera = level::required(mainCamera, *this, "mainCamera");
  float cameraX = camera.transform().position().x;
  // The world rolls in two stretches: until the camera's start point has come down to x 0, and
  // again once the camera has finished its travel. Between them the camera moves instead.
  if (level::required(cameraStartMovePoint, *this, "cameraStartMovePoint").position().x > 0 ||
      isStopMoveCamera) {
    setVelocity(physicsBody, rollVelocity(speed, 100));
    camera.setVelocity(Vector3::zero());
    float travelled = cameraX - starCameraPosition;
    // The camera's travel shifts the stop: after 30 units of it, the world halts when the stop
    // point reaches x 47, which is 30 + 17.
    if (level::required(finalStopPoint, *this, "finalStopPoint").position().x - kStopX <= travelled)
      world.isStartMoving = false;
    return;
  }
  // The camera travels at one and a half times the world's rolling speed, while the world is held
  // still below.
  camera.setVelocity(Vector3::right() * (engine::Time::fixedDeltaTime() * speed * 150));
  setVelocity(physicsBody, Vector3::zero());
  // The camera phase lasts many steps, but the first pan must break only on its first one.
  if (particleTrigger) {
    breakFirstPan();
    particleTrigger = false;
  }
  if (level::required(cameraStopMovePoint, *this, "cameraStopMovePoint").position().x - cameraX <=
      0) {
    // Latches the end of the camera phase, so the next step takes the rolling branch although the
    // start point is no longer above 0. Handing over to the second pan therefore happens once.
    isStopMoveCamera = true;
    level::required(newPan, *this, "newPan").setKinematic(false);
    // Only a request: RelocateSecondPan does the reparenting in its own FixedUpdate.
    level::required(relocateSecondPan, *this, "relocateSecondPan").isRelocate = true;
    if (oldPan) engine::destroy(*oldPan);
  }
}

void WorldMove::breakFirstPan() {
  engine::GameObject& pan = level::required(oldPan, *this, "oldPan");
  if (pan.transform().childCount() == 0)
    throw std::logic_error(level::describe(*this) + ": the first pan " + pan.path() +
                           " has no child to break at");
  // The first child marks where the effects appear, so its position is read before the pan is
  // switched off.
  Vector3 at = pan.transform().child(0).position();
  for (const engine::PrefabRef* effect : {&destroyPanParticle1, &destroyPanParticle2})
    if (*effect) engine::instantiate(**effect, at, engine::Quaternion::identity());
  // Switched off rather than destroyed, since pipeMotion() still destroys it when the camera
  // arrives; meanwhile FollowPan::followed() passes over it.
  pan.setActive(false);
}

float WorldMove::remainingTravel() const {
  if (!finalStopPoint) return 0;
  float cameraTravel = mainCamera ? mainCamera->transform().position().x - starCameraPosition : 0;
  // World and camera movement both shorten the distance: a stop point at x 100 with 20 units of
  // camera travel leaves 100 - 17 - 20 = 63.
  return finalStopPoint->position().x - kStopX - (simpleMove ? 0 : cameraTravel);
}

float WorldMoveSimple::remainingTravel() const {
  return finalStopPoint ? finalStopPoint->position().x - kStopX : 0;
}

const char* levelType(const engine::GameObject& level) {
  const auto* mover = level.getComponentInChildren<WorldMove>(true);
  // A level without a WorldMove also counts as "simple".
  return mover && !mover->simpleMove ? "pipe" : "simple";
}

float remainingTravel(const engine::GameObject& level) {
  // A WorldMove takes precedence; WorldMoveSimple is asked only when there is none.
  if (const auto* mover = level.getComponentInChildren<WorldMove>(true))
    return mover->remainingTravel();
  if (const auto* mover = level.getComponentInChildren<WorldMoveSimple>(true))
    return mover->remainingTravel();
  return 0;
}

void WorldMoveSimple::Awake() {
  levelPlay().worldMoveSimple.speed = worldSpeed;
}

void WorldMoveSimple::FixedUpdate() {
  LevelPlay::World& world = levelPlay().worldMoveSimple;
  rollSimple(*this, physicsBody, finalStopPoint, world.isStartMoving, world.speed);
}

void RelocateSecondPan::FixedUpdate() {
  if (!isRelocate || trigger) return;
  // As a child of this object the pan moves along with it; the trigger flag keeps this from being
  // repeated on later steps.
  level::required(secondPan, *this, "secondPan").transform().setParent(&transform());
  if (backSideOfPan) backSideOfPan->setActive(true);
  trigger = true;
}

// --- cameras ----------------------------------------------------------------------------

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
  // The same test as the pipe motion's stop, measured from this script's own camera baseline.
  if (level::required(stopPoint, *this, "stopPoint").position().x - kStopX > travelled) return;
  if (main) main->setEnabled(false);
  if (input) input->setEnabled(false);
  if (final) final->setEnabled(true);
  if (animator) animator->setTrigger("Final");
  engine::Time::setTimeScale(LevelTimeScale::kFinalCamera);
  // Keeps the switch to one time; LevelRevival sets the flag again when it restores the play
  // cameras.
  triggerState = false;
}

bool FollowPan::followed(Vector3& point) {
  // An inactive first pan is ignored, so the camera turns to the second as soon as the first is
  // broken.
  const engine::GameObject* first = pan && pan->activeInHierarchy() ? &*pan : nullptr;
  const engine::GameObject* second = secondPan ? &*secondPan : nullptr;
  if (!first && !second) return false;
  point = (first ? first : second)->transform().position();
  // With a single pan the balls are never consulted.
  if (!second) return true;
  // A pipe level: the balls' centre, unless they ride in one of the pans. Balls fallen below
  // both pans are lost.
  float floor = second->transform().position().y - 2;
  if (first) floor = std::min(floor, first->transform().position().y - 2);
  Vector3 sum = Vector3::zero();
  int count = 0;
  for (Sphere* ball : engine::Scene::current().findObjectsOfType<Sphere>()) {
    Vector3 at = ball->transform().position();
    // Lost balls would drag the centre down. With pans at y 0 and -30 the floor is -32; once the
    // first is gone, only the second sets it.
    if (at.y < floor) continue;
    sum += at;
    ++count;
  }
  // No ball left to average: the point stays on the pan chosen above, and the division by zero is
  // avoided.
  if (count == 0) return true;
  const Vector3 centre = sum / float(count);
  point = centre;
  for (const engine::GameObject* candidate : {first, second}) {
    if (!candidate) continue;
    Vector3 at = candidate->transform().position();
    constexpr float kInPanX = 4, kInPanY = 3;  // a centre this close: the balls ride in it
    if (std::abs(centre.x - at.x) < kInPanX && std::abs(centre.y - at.y) < kInPanY) {
      // Snapping to the pan keeps the camera steady while the balls shift about inside it.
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
  // The exponential makes the easing independent of frame rate: with lag 0.25, a frame of 0.025 s
  // closes about 9.5% of the gap. A lag of 0 or less jumps straight to the target.
  float ease = lag > 0 ? 1 - std::exp(-dt / lag) : 1;
  transform().setPosition(at + (point + offset_ - at) * ease);
}

}  // namespace game
