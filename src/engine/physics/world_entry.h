#pragma once
// What the world keeps per body, and the bits it tags Bullet's collision objects with: shared
// by the world and the Bullet hooks (filter, dispatcher, material callback) that read them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/world.h"

namespace engine::physics {

// btCollisionObject user index bits, read by the broadphase filter.
constexpr int kTriggerFlag = 1;
constexpr int kStaticFlag = 2;   // belongs to a static body
constexpr int kDynamicFlag = 4;  // belongs to a dynamic body
constexpr int kReportFlag = 8;   // its body reports collisions

constexpr std::uint32_t kIndexBits = 20;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kCollisionPair = ~0u;

struct World::Entry : BodyProperties {
  struct Solid {
    std::uint64_t user;
    Material material;
  };
  // A solid collider as an object of its own, for a body that Bullet does not move: the
  // broadphase then sees each collider's box, not the whole body's.
  struct Part {
    std::unique_ptr<btRigidBody> body;
    btTransform local;
  };
  struct Trigger {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    btTransform local;
    std::uint64_t user;
    int layer;
    std::uint32_t serial;
  };

  BodyId id = kNoBody;
  std::uint32_t serial = 0;
  bool inWorld = false;
  bool usesParts = false;  // Bullet holds it still: its parts stand in for the body
  bool partsInWorld = false;
  std::vector<ColliderDesc> colliders;

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<Solid> solids;  // in compound child order
  std::vector<Part> parts;
  std::vector<Trigger> triggers;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;

  // Kinematic and static bodies: the pose the game gave, and the one at the last step.
  btTransform worldPose = btTransform::getIdentity();
  btTransform previousPose = btTransform::getIdentity();
  bool poseDirty = false;
  btVector3 kinematicVelocity{0, 0, 0};
  btVector3 referenceVelocity{0, 0, 0};  // a dynamic reference body's velocity

  bool dynamic() const { return kind == BodyKind::Dynamic; }
  std::uint64_t solidUser(int child) const {
    if (solids.empty()) return 0;
    return solids[child >= 0 && std::size_t(child) < solids.size() ? child : 0].user;
  }
};

struct World::Pair {
  std::uint32_t a, b, child;
  ContactEvent event;
};

}  // namespace engine::physics
