#pragma once
// Scene scripts: game behaviour attached to scene objects, driven by the runtime.
//
// Callback order for one script:
//   Awake        once, when created (its object first active, authored fields set)
//   OnEnable     each time it becomes active and enabled (first time right after Awake)
//   Start        once, before its first FixedUpdate or Update
//   FixedUpdate  every physics step, before the world steps
//   Update       every frame, in script creation order
//   OnTriggerEnter / OnTriggerExit / OnCollisionEnter   after the physics step that saw them
//   OnDisable    each time it stops being active and enabled
//   OnDestroy    once, before it is deleted (only after Awake ran)
//   OnApplicationFocus / OnApplicationPause   when the platform reports them
// FixedUpdate and Update run only while active and enabled; contact callbacks reach every
// created script of an active object (a disabled script can react by enabling itself).
// An exception from a callback is logged with the script and object named, and the frame
// goes on.
#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {

class Collider;   // src/engine/physics
class RigidBody;  // src/engine/physics

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // pointing from the other collider towards the receiver
};

// What a script learns of a collision: the other side.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidBody = nullptr;  // the other collider's body (null for static geometry)
  GameObject* gameObject = nullptr;
  Vector3 relativeVelocity;
  std::vector<ContactPoint> contacts;
};

class Script : public Component {
 public:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationPause(bool paused) {}

  RoutineId startRoutine(float seconds, std::function<void()> then);
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  bool started() const { return started_; }

 protected:
  void onCreated() override;
  void onActiveChanged(bool active) override;
  void onDestroyed() override;

 private:
  friend class Scene;
  bool started_ = false;
  size_t sceneIndex_ = static_cast<size_t>(-1);
};

// Called by the physics module after a step, once per event and receiving object.
// Every created script of `receiver` (if active) gets the callback.
void sendTriggerEnter(GameObject& receiver, Collider& other);
void sendTriggerExit(GameObject& receiver, Collider& other);
void sendCollisionEnter(GameObject& receiver, const Collision& collision);

}  // namespace engine
