#pragma once
// The ball, and the physics layers the pieces move balls to.
#include "engine/physics/components.h"
#include "engine/script.h"

namespace game {

// Physics layers the pieces move balls to (the collision matrix lives in project.json).
struct BallLayers {
  static constexpr int kApart = 6;       // balls that pass through one another
  static constexpr int kColliding = 17;  // balls that collide with everything
};

class Sphere : public engine::Script {
 public:
  bool isReadyToMultiply = true;  // false during the cool-down after a gate
  bool isTouchWall = false;       // hit a wall or block: no wall counts it, blocks ignore it
  bool isDelete = false;          // taken by a removal zone

  void FixedUpdate() override;

  // The ball behind a collider, or null when the collider is not a ball.
  static Sphere* of(const engine::Collider& collider);
  static Sphere* of(const engine::Collision& collision);
  engine::RigidBody* body() const;
};

// Registers this file's scripts (called by registerGameTypes).
void registerBallTypes(engine::ComponentRegistry& registry);

}  // namespace game
