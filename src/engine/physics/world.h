#pragma once
// One Bullet discrete dynamics world with the engine's notions on top: bodies made of box,
// sphere and capsule colliders, triggers, layers, kinematic switching, and trigger/collision
// events worked out by comparing this step's contact pairs with the last step's.
//
// Poses and velocities are always in the game's world frame. With Settings::referenceFrame and
// a reference body set, Bullet simulates in that body's (translating) frame instead: the body
// stays still in Bullet and the rest moves by minus its motion, which is cheaper and steadier
// for a pile of balls on a moving tray. The conversion is hidden behind this interface.
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/settings.h"

namespace engine::physics {

using BodyId = std::uint32_t;
constexpr BodyId kNoBody = ~BodyId(0);

enum class BodyKind { Static, Dynamic, Kinematic };
enum class ShapeKind { Box, Sphere, Capsule };

// Friction and restitution; a contact multiplies the two sides' values.
struct Material {
  float friction = 0.6f;
  float restitution = 0.0f;
  bool operator==(const Material&) const = default;
};

struct ColliderDesc {
  ShapeKind shape = ShapeKind::Box;
  btVector3 size{1, 1, 1};                         // box: full extents
  btScalar radius = 0.5f;                          // sphere and capsule
  btScalar height = 2.0f;                          // capsule: full length, caps included
  int direction = 1;                               // capsule axis: 0 x, 1 y, 2 z
  btTransform local = btTransform::getIdentity();  // pose in the body's frame
  bool isTrigger = false;
  int layer = 0;  // triggers only; solid colliders share the body's layer
  Material material;
  std::uint64_t user = 0;  // handed back in events
};

// Axis bits for freezing: x = 1, y = 2, z = 4.
enum Axis : unsigned { kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisAll = 7 };

struct BodyProperties {
  BodyKind kind = BodyKind::Static;
  btScalar mass = 1;
  bool useGravity = true;
  unsigned freezePosition = 0;
  unsigned freezeRotation = 0;
  int layer = 0;
  // Track collision enter for this body's contacts (contacts between two bodies that both
  // say no are skipped: the cost of 1000 balls touching each other adds up).
  bool reportCollisions = true;
};

struct BodyDesc : BodyProperties {
  btTransform pose = btTransform::getIdentity();
  std::vector<ColliderDesc> colliders;
};

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

// Trigger events: `self` is the trigger collider, `other` the collider that entered or left.
// Collision enter: `self` and `other` are the touching colliders of the two bodies, `point`
// the first contact in world space and `normal` its direction from `other` towards `self`.
struct ContactEvent {
  EventKind kind;
  std::uint64_t self;
  std::uint64_t other;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

class World {
 public:
  // What the axis-sweep broadphases hold (colliders and bodies); a level must fit in it.
  static constexpr int kMostObjects = 16384 - 2;

  explicit World(const Settings& settings = Settings::tuned());
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const Settings& settings() const { return settings_; }
  // Replaces the layer matrix and re-filters every body.
  void setLayerMatrix(const LayerMatrix& layers);

  BodyId add(const BodyDesc& desc);
  // Leaves the world at once. Its pairs vanish without exit events.
  void remove(BodyId id);
  bool contains(BodyId id) const;
  std::size_t size() const { return live_; }

  // Rebuilds the shape; the new colliders' pairs start afresh (no exits for the old ones).
  void setColliders(BodyId id, const std::vector<ColliderDesc>& colliders);
  // Dynamic <-> kinematic. Either way the motion stops and the pose stays.
  void setKind(BodyId id, BodyKind kind);
  BodyKind kind(BodyId id) const;
  void setLayer(BodyId id, int layer);
  void setTriggerLayer(BodyId id, std::uint64_t colliderUser, int layer);
  int layer(BodyId id) const;
  void setMass(BodyId id, btScalar mass);
  void setUseGravity(BodyId id, bool useGravity);
  void setFreeze(BodyId id, unsigned freezePosition, unsigned freezeRotation);
  void setReportCollisions(BodyId id, bool report);

  // A dynamic body is teleported; a kinematic one moves there during the next step; a static
  // one is simply put there.
  void setPose(BodyId id, const btTransform& pose);
  btTransform pose(BodyId id) const;
  // Frozen axes read and stay zero. Kinematic and static bodies ignore the call.
  void setVelocity(BodyId id, const btVector3& velocity);
  btVector3 velocity(BodyId id) const;
  void setAngularVelocity(BodyId id, const btVector3& velocity);
  btVector3 angularVelocity(BodyId id) const;

  // The body whose frame Bullet simulates in (Settings::referenceFrame only; otherwise it is
  // remembered and changes nothing). It translates only: its rotation is held, and to the rest
  // of the world it is as heavy as a kinematic body while it is dynamic.
  void setReferenceBody(BodyId id);
  BodyId referenceBody() const { return reference_; }
  // Where the Bullet frame's origin is in the world (zero unless simulating in a frame).
  btVector3 frameOrigin() const { return frameOrigin_; }

  // One fixed step, then the events of that step.
  void step(btScalar dt);
  const std::vector<ContactEvent>& events() const { return events_; }

  btDiscreteDynamicsWorld& bullet();

  struct Entry;
  struct Pair;

 private:
  Entry& entry(BodyId id, const char* where) const;
  bool frameMode() const;
  void build(Entry& e);
  void insert(Entry& e);
  void extract(Entry& e);
  void configure(Entry& e);
  void placeAttached(Entry& e);
  void updateAabbs(Entry& e);
  void syncPoses(btScalar dt);
  void collectEvents();
  void forgetPairs(const Entry& e);
  btTransform toBullet(const btTransform& world) const;
  btTransform toWorld(const btTransform& bullet) const;
  btVector3 mask(const Entry& e, const btVector3& v) const;

  Settings settings_;
  struct Bullet;
  std::unique_ptr<Bullet> bt_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint32_t nextSerial_ = 1;

  BodyId reference_ = kNoBody;
  btVector3 frameOrigin_{0, 0, 0};
  btVector3 frameVelocity_{0, 0, 0};  // velocity of the frame Bullet simulates in now
  bool originJumped_ = false;

  std::vector<Pair> pairs_;  // touching pairs of the last step, in the order found
  std::vector<ContactEvent> events_;
};

}  // namespace engine::physics
