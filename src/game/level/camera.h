#pragma once
// The level's cameras: the switch near the finish and the camera that follows the pan.
#include "engine/anim/animator.h"
#include "engine/render/components.h"
#include "engine/script.h"

namespace game {

class ChangeCamera : public engine::Script {
 public:
  engine::Handle<engine::Transform> stopPoint;
  engine::Handle<engine::Camera> main;
  engine::Handle<engine::Camera> input;
  engine::Handle<engine::Camera> final;
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::Transform> mainCamera;
  bool triggerState = true;
  float starCameraPosition = 0;

  void Start() override;
  void FixedUpdate() override;
};

// Keeps its camera where it starts relative to the pan in play, easing after it: the pan,
// its balls and the lanes beside it fill the screen wherever the pan goes. In a pipe level it
// follows the balls' centre whenever they are in neither pan (down the chute).
class FollowPan : public engine::Script {
 public:
  engine::Handle<engine::GameObject> pan;
  engine::Handle<engine::GameObject> secondPan;
  float lag = 0.25f;  // game seconds for the camera to close about 63% of the gap

  void Start() override;
  void Update() override;

 private:
  // The point the camera keeps its offset from, or false when there is none.
  bool followed(engine::Vector3& point);
  engine::Vector3 offset_;
};

// Registers this file's scripts (called by registerGameTypes).
void registerCameraTypes(engine::ComponentRegistry& registry);

}  // namespace game
