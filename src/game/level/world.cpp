/*
 * Moves the level towards its finish by setting velocities on physics bodies in FixedUpdate. Speed
 * and the isStartMoving switch live in the shared LevelPlay state: Awake writes the speed, the
 * fixed step reads both, and reaching the finish clears the switch. Simple levels just roll the
 * world left. Pipe levels roll the world, hold it while the camera travels, then roll it again,
 * and on the way swap the old pan for the new one.
 */
#include "game/level/world.h"

#include <stdexcept>

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/level_context.h"
#include "game/level/motion.h"
#include "game/level/shared_state.h"

namespace game {

void registerWorldTypes(::engine::ComponentRegistry& registry) {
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
}

using engine::Vector3;
using level::kStopX;
using level::setVelocity;

namespace {

// The step length is part of the velocity, so a different fixed step changes how fast the world
// rolls. Speed 12.25 with a 0.02 s step and factor 100 gives 24.5 to the left.
Vector3 rollVelocity(float speed, float factor) {
  return Vector3::left() * (engine::Time::fixedDeltaTime() * speed * factor);
}

// The simple motion, shared by both world movers.
void rollSimple(const engine::Script& self, const engine::Handle<engine::RigidBody>& body,
                const engine::Handle<engine::Transform>& finalStopPoint, bool& isStartMoving,
                float speed) {
  if (!isStartMoving) {
    setVelocity(body, Vector3::zero());
    return;
  }
  setVelocity(body, rollVelocity(speed, 100));
  // isStartMoving refers to the shared state, so clearing it here is what stops the world: the
  // velocity is zeroed on the next fixed step.
  if (level::required(finalStopPoint, self, "finalStopPoint").position().x - kStopX <= 0)
    isStartMoving = false;
}

}  // namespace

void WorldMove::Awake() {
  // The fixed step reads the shared speed, so changing worldSpeed after Awake does not affect the
  // motion.
  levelPlay().worldMove.speed = worldSpeed;
}

void WorldMove::Start() {
  // The baseline from which pipeMotion and remainingTravel measure the camera's travel.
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
  // Three phases, picked anew on each step: the world rolls until cameraStartMovePoint reaches x
  // 0, the camera then moves while the world stands, and after isStopMoveCamera is set the world
  // rolls on to the finish.
  LevelPlay::World& world = levelPlay().worldMove;
  const float speed = world.speed;
  if (!world.isStartMoving) {
    setVelocity(physicsBody, Vector3::zero());
    return;
  }
  engine::RigidBody& camera = level::required(mainCamera, *this, "mainCamera");
  float cameraX = camera.transform().position().x;
  // The start point stays at or below 0 once it has arrived there, so without isStopMoveCamera the
  // last phase could not begin.
  if (level::required(cameraStartMovePoint, *this, "cameraStartMovePoint").position().x > 0 ||
      isStopMoveCamera) {
    setVelocity(physicsBody, rollVelocity(speed, 100));
    camera.setVelocity(Vector3::zero());
    // The finish shifts with the camera: after 30 units of camera travel the world stops when
    // finalStopPoint is 30 past kStopX.
    float travelled = cameraX - starCameraPosition;
    if (level::required(finalStopPoint, *this, "finalStopPoint").position().x - kStopX <= travelled)
      world.isStartMoving = false;
    return;
  }
  camera.setVelocity(Vector3::right() * (engine::Time::fixedDeltaTime() * speed * 150));
  setVelocity(physicsBody, Vector3::zero());
  // Limits the break to the first step of the camera phase.
  if (particleTrigger) {
    breakFirstPan();
    particleTrigger = false;
  }
  // Runs once, since isStopMoveCamera sends later steps into the branch above, which also halts
  // the camera. RelocateSecondPan picks up isRelocate in its own FixedUpdate.
  if (level::required(cameraStopMovePoint, *this, "cameraStopMovePoint").position().x - cameraX <=
      0) {
    isStopMoveCamera = true;
    level::required(newPan, *this, "newPan").setKinematic(false);
    level::required(relocateSecondPan, *this, "relocateSecondPan").isRelocate = true;
    if (oldPan) engine::destroy(*oldPan);
  }
}

void WorldMove::breakFirstPan() {
  engine::GameObject& pan = level::required(oldPan, *this, "oldPan");
  if (pan.transform().childCount() == 0)
    throw std::logic_error(level::describe(*this) + ": the first pan " + pan.path() +
                           " has no child to break at");
  // The first child marks where the effects appear.
  Vector3 at = pan.transform().child(0).position();
  for (const engine::PrefabRef* effect : {&destroyPanParticle1, &destroyPanParticle2})
    if (*effect) engine::instantiate(**effect, at, engine::Quaternion::identity());
  pan.setActive(false);
}

// Follows the stop tests of the two motions. With finalStopPoint 80 past kStopX and 30 of camera
// travel, a pipe level has 50 left and a simple one 80.
float WorldMove::remainingTravel() const {
  if (!finalStopPoint) return 0;
  float cameraTravel = mainCamera ? mainCamera->transform().position().x - starCameraPosition : 0;
  return finalStopPoint->position().x - kStopX - (simpleMove ? 0 : cameraTravel);
}

float WorldMoveSimple::remainingTravel() const {
  return finalStopPoint ? finalStopPoint->position().x - kStopX : 0;
}

const char* levelType(const engine::GameObject& level) {
  const auto* mover = level.getComponentInChildren<WorldMove>(true);
  return mover && !mover->simpleMove ? "pipe" : "simple";
}

float remainingTravel(const engine::GameObject& level) {
  // A WorldMove takes precedence when the level holds both kinds of mover.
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
  // trigger makes this a one-time step: the second pan is attached to this object and stays there.
  if (!isRelocate || trigger) return;
  level::required(secondPan, *this, "secondPan").transform().setParent(&transform());
  if (backSideOfPan) backSideOfPan->setActive(true);
  trigger = true;
}

}  // namespace game
