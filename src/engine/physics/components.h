#pragma once
// Rigid bodies, colliders and physics materials as scene components. They only describe;
// the PhysicsModule (physics_module.h) keeps the Bullet world in step with them.
//
// A collider belongs to the nearest active RigidBody on its object or an ancestor, and
// moves with it; a collider with none is static geometry. Authored fields are read when the
// component comes to life; change them afterwards through the setters.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/json_asset.h"
#include "engine/math.h"

namespace engine {

class Resources;
class PhysicsModule;
struct PhysicsBodyRecord;

// Friction and restitution of a surface; a contact multiplies the two sides' values.
// Asset JSON: {"friction": 0.6, "restitution": 0.0}.
struct PhysicsMaterial : JsonAsset<PhysicsMaterial> {
  float friction = 0.6f;
  float restitution = 0.0f;
  ENGINE_RECORD(PhysicsMaterial, kOnlyDeclaredFields, ENGINE_FIELD(friction).atLeast(0),
                ENGINE_FIELD(restitution).atLeast(0));
};

enum class RigidbodyConstraint {
  FreezePositionX,
  FreezePositionY,
  FreezePositionZ,
  FreezeRotationX,
  FreezeRotationY,
  FreezeRotationZ,
  FreezePosition,
  FreezeRotation,
  FreezeAll
};

class RigidBody final : public Component {
 public:
  // Authored.
  float mass = 1;
  bool useGravity = true;
  bool isKinematic = false;
  std::vector<RigidbodyConstraint> constraints;
  // Bullet simulates in this body's frame (one per scene; see physics::World). Meant for the
  // tray the balls lie on: it moves by translation only and nothing can push it.
  bool isReferenceFrame = false;
  // Track collision enter for this body's contacts. Contacts between two bodies that both
  // say no are skipped: a pile of balls that nobody listens to costs a fifth more with it.
  bool reportCollisions = true;

  Vector3 velocity() const;
  // Kinematic bodies ignore it; frozen axes stay zero.
  void setVelocity(Vector3 velocity);
  Vector3 angularVelocity() const;
  void setAngularVelocity(Vector3 velocity);
  // Either way the body stops and keeps its pose.
  void setKinematic(bool kinematic);
  void setUseGravity(bool enabled);
  void setMass(float mass);
  void setConstraints(std::vector<RigidbodyConstraint> list);
  Vector3 position() const;

 protected:
  void onActiveChanged(bool active) override;
  void onHierarchyChanged() override;
  void onLayerChanged() override;
  void onDestroyed() override;

 private:
  friend class PhysicsModule;
  PhysicsBodyRecord* record_ = nullptr;
};

class Collider : public Component {
 public:
  // Authored.
  bool isTrigger = false;
  Vector3 center;
  AssetRef<PhysicsMaterial> material;

  // The body it moves with (null for static geometry or while not in the world).
  RigidBody* attachedRigidbody() const;

 protected:
  friend class PhysicsModule;
  void onActiveChanged(bool active) override;
  void onHierarchyChanged() override;
  void onLayerChanged() override;
  void onDestroyed() override;
  // Shape and size in the collider object's own frame, unscaled.
  struct Shape {
    int kind;  // physics::ShapeKind
    Vector3 size;
    float radius = 0, height = 0;
    int direction = 1;
  };
  virtual Shape shape() const = 0;
  void changed();

 private:
  PhysicsBodyRecord* record_ = nullptr;
  std::uint64_t slot_ = 0;  // the module's handle for events; 0 when none
};

class BoxCollider final : public Collider {
 public:
  Vector3 size = Vector3::one();

 protected:
  Shape shape() const override;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

 protected:
  Shape shape() const override;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 x, 1 y, 2 z

 protected:
  Shape shape() const override;
};

// Registers the rigid body and the colliders (called by registerEngineTypes).
void registerPhysicsTypes(ComponentRegistry& registry);

}  // namespace engine
