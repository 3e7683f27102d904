/*
 * Connects the authored physics components to the current PhysicsModule. Setters for mass, gravity
 * and kinematic state store the field first and then update the live body through withBody, so the
 * value is kept even when no body exists yet. Changes of constraints, activity, hierarchy or layer
 * just mark the component dirty for the module, and destruction tells it to forget the component.
 * With no current module, these notifications do nothing.
 */
#include "engine/physics/components.h"

#include <fmt/format.h>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/physics/physics_module.h"
#include "engine/resources.h"

ENGINE_ENUM(engine::RigidbodyConstraint, "FreezePositionX", "FreezePositionY", "FreezePositionZ",
            "FreezeRotationX", "FreezeRotationY", "FreezeRotationZ", "FreezePosition",
            "FreezeRotation", "FreezeAll");

namespace engine {

void registerPhysicsTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, RigidBody, ENGINE_FIELD(mass), ENGINE_FIELD(useGravity),
                   ENGINE_FIELD(isKinematic), ENGINE_FIELD(constraints),
                   ENGINE_FIELD(isReferenceFrame), ENGINE_FIELD(reportCollisions));
  ENGINE_COMPONENT(registry, Collider, ENGINE_FIELD(isTrigger), ENGINE_FIELD(center),
                   ENGINE_FIELD(material));
  ENGINE_COMPONENT_EXTENDS(registry, BoxCollider, Collider, ENGINE_FIELD(size));
  ENGINE_COMPONENT_EXTENDS(registry, SphereCollider, Collider, ENGINE_FIELD(radius));
  ENGINE_COMPONENT_EXTENDS(registry, CapsuleCollider, Collider, ENGINE_FIELD(radius),
                           ENGINE_FIELD(height), ENGINE_FIELD(direction));
}

// --- RigidBody ------------------------------------------------------------------------------

namespace {

// Calls f with the world and body id, or returns an empty value of f's result type when there is
// no module or no body: a zero vector for the getters. The setters' lambdas return 0 because
// `return {}` would not compile for void.
template <class F>
auto withBody(const RigidBody& body, F&& f) -> decltype(f(std::declval<physics::World&>(), 0u)) {
  PhysicsModule* module = PhysicsModule::current();
  if (!module) return {};
  physics::BodyId id = module->bodyOf(const_cast<RigidBody&>(body));
  if (id == physics::kNoBody) return {};
  return f(module->world(), id);
}

// Bullet's scalar can be built as float or double, and the casts keep the braces from rejecting a
// narrowing conversion.
Vector3 toVector(const btVector3& v) {
  return {float(v.x()), float(v.y()), float(v.z())};
}
btVector3 toBt(Vector3 v) {
  return {v.x, v.y, v.z};
}

}  // namespace

Vector3 RigidBody::velocity() const {
  return withBody(*this,
                  [](physics::World& w, physics::BodyId id) { return toVector(w.velocity(id)); });
}

// No field keeps the velocity, so a call made while the body is not in the world has no effect
// later.
void RigidBody::setVelocity(Vector3 v) {
  withBody(*this, [v](physics::World& w, physics::BodyId id) {
    w.setVelocity(id, toBt(v));
    return 0;
  });
}

Vector3 RigidBody::angularVelocity() const {
  return withBody(
      *this, [](physics::World& w, physics::BodyId id) { return toVector(w.angularVelocity(id)); });
}

void RigidBody::setAngularVelocity(Vector3 v) {
  withBody(*this, [v](physics::World& w, physics::BodyId id) {
    w.setAngularVelocity(id, toBt(v));
    return 0;
  });
}

void RigidBody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  withBody(*this, [kinematic](physics::World& w, physics::BodyId id) {
    w.setKind(id, kinematic ? physics::BodyKind::Kinematic : physics::BodyKind::Dynamic);
    return 0;
  });
  // The module is told even if withBody found no body, since this flag belongs to the component
  // and not to the live body.
  if (isReferenceFrame)
    if (PhysicsModule* module = PhysicsModule::current()) module->kinematicChanged();
}

void RigidBody::setUseGravity(bool enabled) {
  useGravity = enabled;
  withBody(*this, [enabled](physics::World& w, physics::BodyId id) {
    w.setUseGravity(id, enabled);
    return 0;
  });
}

void RigidBody::setMass(float m) {
  // Written as !(m > 0) so that NaN is refused too; m <= 0 would let it through. The throw comes
  // before the assignment, so mass keeps its old value.
  if (!(m > 0))
    throw std::invalid_argument(
        fmt::format("{}: RigidBody mass {} must be positive", gameObject().path(), m));
  mass = m;
  withBody(*this, [m](physics::World& w, physics::BodyId id) {
    w.setMass(id, m);
    return 0;
  });
}

void RigidBody::setConstraints(std::vector<RigidbodyConstraint> list) {
  constraints = std::move(list);
  // Unlike the setters above, this does not touch the body directly but leaves the new list to the
  // module.
  if (PhysicsModule* module = PhysicsModule::current()) module->markDirty(*this);
}

Vector3 RigidBody::position() const {
  // Read from the transform, not from Bullet, so it works without a body as well.
  return transform().position();
}

// The flag is ignored because switching on and switching off both need the same dirty mark; the
// two hooks below reuse this path.
void RigidBody::onActiveChanged(bool) {
  if (PhysicsModule* module = PhysicsModule::current()) module->markDirty(*this);
}
void RigidBody::onHierarchyChanged() {
  onActiveChanged(isActiveAndEnabled());
}
void RigidBody::onLayerChanged() {
  onActiveChanged(isActiveAndEnabled());
}
void RigidBody::onDestroyed() {
  if (PhysicsModule* module = PhysicsModule::current()) module->forget(*this);
}

// --- Colliders ------------------------------------------------------------------------------

RigidBody* Collider::attachedRigidbody() const {
  return record_ ? record_->rigidBody : nullptr;
}

void Collider::changed() {
  if (PhysicsModule* module = PhysicsModule::current()) module->markDirty(*this);
}
void Collider::onActiveChanged(bool) {
  changed();
}
void Collider::onHierarchyChanged() {
  changed();
}
void Collider::onLayerChanged() {
  changed();
}
void Collider::onDestroyed() {
  if (PhysicsModule* module = PhysicsModule::current()) module->forget(*this);
}

Collider::Shape BoxCollider::shape() const {
  return {int(physics::ShapeKind::Box), size};
}
Collider::Shape SphereCollider::shape() const {
  // The initialiser is positional: the empty braces hold the place of size so that the next value
  // lands in radius.
  return {int(physics::ShapeKind::Sphere), {}, radius};
}
Collider::Shape CapsuleCollider::shape() const {
  return {int(physics::ShapeKind::Capsule), {}, radius, height, direction};
}

}  // namespace engine
