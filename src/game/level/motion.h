#pragma once
// What the pan, the world movers and the camera switch share.
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/physics/components.h"

namespace game::level {

// The world stops with its final stop point this far along x (relative to the camera).
inline constexpr float kStopX = 17;

// Sets an authored body's velocity; an unset body is left alone.
inline void setVelocity(const engine::Handle<engine::RigidBody>& body, engine::Vector3 velocity) {
  if (body) body->setVelocity(velocity);
}

}  // namespace game::level
