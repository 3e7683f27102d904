/*
 * Mirrors the scene's active colliders and rigid bodies into a physics world and carries poses and
 * events back. Components report changes through markDirty, which only queues the owning object;
 * flush then refreshes the queued owners, so that several edits cost one update. Each record ties
 * one owner to its world body, its rigid body if there is one, and its colliders, and the pointers
 * on both sides must be cleared together. A fixed step runs in order: flush, syncTransforms, the
 * world's step, writeBack, dispatch.
 */
#include "engine/physics/physics_module.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/object.h"
#include "engine/physics/components.h"
#include "engine/physics/slots.h"
#include "engine/script.h"

namespace engine {

void FieldCodec<physics::LayerPair>::read(physics::LayerPair& out, const Json& v, FieldContext&) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
    throw FieldError("expected [layer, layer], got " + describeJson(v));
  const int a = v[0].get<int>(), b = v[1].get<int>();
  if (a < 0 || a >= physics::kLayerCount || b < 0 || b >= physics::kLayerCount)
    throw FieldError(fmt::format("layers are 0..{}, got [{}, {}]", physics::kLayerCount - 1, a, b));
  out = {a, b};
}

namespace {

btVector3 toBt(Vector3 v) {
  return {v.x, v.y, v.z};
}
btQuaternion toBt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
Vector3 toVector(const btVector3& v) {
  return {float(v.x()), float(v.y()), float(v.z())};
}
Quaternion toQuaternion(const btQuaternion& q) {
  return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

// Position and rotation axes each constraint freezes, in the enum's order.
struct FrozenAxes {
  unsigned position, rotation;
};
constexpr FrozenAxes kFrozen[] = {
    {physics::kAxisX, 0},   {physics::kAxisY, 0},   {physics::kAxisZ, 0},
    {0, physics::kAxisX},   {0, physics::kAxisY},   {0, physics::kAxisZ},
    {physics::kAxisAll, 0}, {0, physics::kAxisAll}, {physics::kAxisAll, physics::kAxisAll}};

// Stops the build when a constraint is added up to FreezeAll without a row here, since freezeBits
// indexes the table without a check.
static_assert(std::size(kFrozen) == static_cast<size_t>(RigidbodyConstraint::FreezeAll) + 1);

unsigned freezeBits(const std::vector<RigidbodyConstraint>& list, bool rotation) {
  unsigned bits = 0;
  for (RigidbodyConstraint c : list) {
    const FrozenAxes& f = kFrozen[static_cast<int>(c)];
    // Repeats do no harm. The entries at index 0 and 4 together give kAxisX for position and
    // kAxisY for rotation.
    bits |= rotation ? f.rotation : f.position;
  }
  return bits;
}

bool sameDesc(const physics::ColliderDesc& a, const physics::ColliderDesc& b) {
  return a.shape == b.shape && a.size == b.size && a.radius == b.radius && a.height == b.height &&
         a.direction == b.direction && a.local == b.local && a.isTrigger == b.isTrigger &&
         a.material == b.material && a.user == b.user;
}

// Layers are left out: a layer change re-filters without a rebuild, so pairs carry on.
bool sameDescs(const std::vector<physics::ColliderDesc>& a,
               const std::vector<physics::ColliderDesc>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameDesc);
}

// Objects on their way out count as gone: their hooks run while they still look active,
// and a record made for them then would outlive them.
bool leaving(const GameObject& object) {
  return object.destroyRequested();
}

RigidBody* activeBody(const GameObject& object) {
  if (leaving(object)) return nullptr;
  RigidBody* rb = object.getComponent<RigidBody>();
  return rb && rb->isActiveAndEnabled() ? rb : nullptr;
}

// The object whose body a collider is part of: the nearest active rigid body's, or its own.
GameObject& ownerOf(const Collider& collider) {
  // The walk starts at the collider's own object. A disabled body is passed over, so its colliders
  // join an active body higher up.
  for (Transform* t = &collider.transform(); t; t = t->parent())
    if (activeBody(t->gameObject())) return t->gameObject();
  return collider.gameObject();
}

int depthOf(const GameObject& object) {
  int depth = 0;
  for (Transform* t = object.transform().parent(); t; t = t->parent()) ++depth;
  return depth;
}

}  // namespace

// The world waits for onInstall, where the project's settings are known: building one is
// costly (the broadphase's handle arrays), and a run builds one per level validated.
PhysicsModule::PhysicsModule() : settings_(physics::Settings::tuned()), fromProject_(true) {}

PhysicsModule::PhysicsModule(const physics::Settings& settings)
    : settings_(settings), world_(std::make_unique<physics::World>(settings)) {}

PhysicsModule::~PhysicsModule() = default;

PhysicsModule* PhysicsModule::current() {
  Runtime* runtime = Runtime::currentOrNull();
  return runtime ? runtime->module<PhysicsModule>() : nullptr;
}

physics::Settings PhysicsModule::settingsFrom(const Json& section, const std::string& file) {
  if (section.is_null()) return physics::Settings::tuned();
  PhysicsSettingsSection read;
  readJsonRecord(read, section, file, nullptr, "/physics");
  physics::Settings s = read.solver == PhysicsSolver::Tuned ? physics::Settings::tuned()
                                                            : physics::Settings::bulletDefault();
  s.gravity = toBt(read.gravity);
  for (const physics::LayerPair& pair : read.ignoreLayerCollisions)
    s.layers.set(pair.a, pair.b, false);
  return s;
}

void PhysicsModule::onInstall(Runtime& runtime) {
  if (fromProject_)
    settings_ = settingsFrom(runtime.settings().section("physics"), ProjectSettings::kAssetPath);
  if (!world_) world_ = std::make_unique<physics::World>(settings_);
}

void PhysicsModule::onSceneUnloading() {
  // A fresh world for the next scene: Bullet repeats itself only when built in the same order.
  for (auto& r : records_) {
    // Components hold raw pointers to their records, so cut these before the records are freed.
    if (r->rigidBody) r->rigidBody->record_ = nullptr;
    for (Collider* c : r->colliders) c->record_ = nullptr;
  }
  // Collider slots are left alone; forget gives each back when its collider goes.
  records_.clear();
  byOwner_.clear();
  dirtyOwners_.clear();
  reference_.reset();
  candidates_.clear();
  // No next scene when the runtime ends: building a world costs milliseconds at every exit.
  if (!runtime().ending()) world_ = std::make_unique<physics::World>(settings_);
}

void PhysicsModule::setReferenceBody(RigidBody* body) {
  reference_ = Handle<RigidBody>(body);
  // A body just created has no record until flush. Choosing again afterwards is needed because
  // flush does nothing when no owner is queued.
  flush();
  chooseReference();
}

// The frame to simulate in: the one set explicitly, else the first moving body marked
// isReferenceFrame (a pan waiting kinematic for its turn yields to the one in play).
void PhysicsModule::chooseReference() {
  RigidBody* pick = reference_.get() && reference_->record_ ? reference_.get() : nullptr;
  if (!pick) {
    std::erase_if(candidates_, [](const Handle<RigidBody>& h) { return !h; });
    for (const auto& h : candidates_) {
      if (!h->record_ || !h->isReferenceFrame) continue;
      // The first candidate wins unless it is kinematic and a later one is not: kinematic A,
      // dynamic B, dynamic C gives B.
      if (!pick || (pick->isKinematic && !h->isKinematic)) pick = h.get();
    }
  }
  physics::BodyId id = pick ? pick->record_->id : physics::kNoBody;
  if (world_->referenceBody() != id) world_->setReferenceBody(id);
}

// --- bookkeeping ----------------------------------------------------------------------------

std::uint64_t PhysicsModule::slotFor(Collider& collider) {
  if (collider.slot_) return collider.slot_;
  std::uint32_t index = physics::takeSlot(freeSlots_, slots_);
  Slot& slot = slots_[index];
  slot.collider = Handle<Collider>(&collider);
  // The id packs the generation above the index plus one, so 0 can mean no collider. Index 4 in
  // generation 3 becomes 0x0000000300000005. Raising the generation makes ids from the slot's
  // earlier use stale.
  collider.slot_ = (std::uint64_t(++slot.generation) << 32) | (index + 1u);
  return collider.slot_;
}

Collider* PhysicsModule::colliderFromUser(std::uint64_t user) const {
  std::uint32_t index = std::uint32_t(user & 0xffffffffu);
  if (index == 0 || index > slots_.size()) return nullptr;
  --index;
  // The slot has been handed to another collider since this id was made.
  if (slots_[index].generation != std::uint32_t(std::uint64_t(user) >> 32)) return nullptr;
  return slots_[index].collider.get();
}

void PhysicsModule::markOwnerDirty(GameObject& owner) {
  // Raw pointers are queued, so owners must be settled before they are destroyed, which is why
  // both forget methods flush.
  dirtyOwners_.push_back(&owner);
}

void PhysicsModule::markDirty(Collider& collider) {
  // Both sides are queued: the record that has the collider now and the owner it should have.
  // After a move from body A to body B, A drops the shape and B takes it.
  if (collider.record_) markOwnerDirty(*collider.record_->owner);
  markOwnerDirty(ownerOf(collider));
}

void PhysicsModule::markDirty(RigidBody& body) {
  markOwnerDirty(body.gameObject());
  // Switching a body on or off changes the owner of colliders below it, inactive ones included, so
  // each is queued.
  for (Collider* c : body.gameObject().getComponentsInChildren<Collider>(true)) markDirty(*c);
}

void PhysicsModule::forget(Collider& collider) {
  if (collider.record_) {
    PhysicsBodyRecord& r = *collider.record_;
    r.colliders.erase(std::remove(r.colliders.begin(), r.colliders.end(), &collider),
                      r.colliders.end());
    collider.record_ = nullptr;
    markOwnerDirty(*r.owner);
  }
  if (collider.slot_) {
    std::uint32_t index = std::uint32_t(collider.slot_ & 0xffffffffu) - 1;
    slots_[index].collider.reset();
    freeSlots_.push_back(index);
    collider.slot_ = 0;
  }
  // Objects being destroyed: settle now, while their pointers are still good.
  flush();
}

void PhysicsModule::forget(RigidBody& body) {
  if (body.record_) {
    PhysicsBodyRecord& r = *body.record_;
    body.record_ = nullptr;
    r.rigidBody = nullptr;
    removeRecord(r);
  }
  // The record's colliders have lost their owner; queue them so that they join a body higher up or
  // stand on their own.
  for (Collider* c : body.gameObject().getComponentsInChildren<Collider>(true)) markDirty(*c);
  flush();
}

void PhysicsModule::removeRecord(PhysicsBodyRecord& record) {
  // A record whose add failed has no body in the world yet.
  if (record.id != physics::kNoBody && world_->contains(record.id)) world_->remove(record.id);
  for (Collider* c : record.colliders)
    if (c->record_ == &record) c->record_ = nullptr;
  if (record.rigidBody && record.rigidBody->record_ == &record) record.rigidBody->record_ = nullptr;
  byOwner_.erase(record.owner);
  auto it = std::find_if(records_.begin(), records_.end(),
                         [&](const auto& r) { return r.get() == &record; });
  // This frees the record, so it comes last and the caller's reference is dead afterwards.
  if (it != records_.end()) records_.erase(it);
}

physics::BodyId PhysicsModule::bodyOf(RigidBody& body) {
  // Settles queued changes first, so that a body added this frame already has an id.
  flush();
  return body.record_ ? body.record_->id : physics::kNoBody;
}

physics::ColliderDesc PhysicsModule::describe(const Collider& collider,
                                              const GameObject& owner) const {
  Collider::Shape shape = collider.shape();
  const Transform& ct = collider.transform();
  const Transform& ot = owner.transform();
  Vector3 s = ct.lossyScale();
  s = {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
  physics::ColliderDesc d;
  d.shape = physics::ShapeKind(shape.kind);
  d.size = toBt(Vector3::scale(shape.size, s));
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
  d.radius = shape.radius * std::max({s.x, s.y, s.z});
  d.direction = shape.direction;
  if (d.shape == physics::ShapeKind::Capsule && shape.direction >= 0 && shape.direction <= 2) {
    float axis[3] = {s.x, s.y, s.z};
    // Across the capsule only the other two axes count. With direction 1, radius 0.5, height 2 and
    // scale (1, 4, 2), the radius becomes 0.5 * 2 = 1 and the height 2 * 4 = 8.
    float across = std::max(axis[(shape.direction + 1) % 3], axis[(shape.direction + 2) % 3]);
    d.radius = shape.radius * across;
    d.height = shape.height * axis[shape.direction];
  }
  // The pose is relative to the owner's position and rotation but not its scale, which is already
  // in the sizes. With an unrotated owner at (10, 0, 0), a centre at (12, 1, 0) becomes (2, 1, 0).
  Quaternion inverse = ot.rotation().inverse();
  Vector3 center = ct.transformPoint(collider.center);
  d.local = btTransform(toBt(inverse * ct.rotation()), toBt(inverse * (center - ot.position())));
  d.isTrigger = collider.isTrigger;
  d.layer = collider.gameObject().layer();
  if (collider.material) d.material = {collider.material->friction, collider.material->restitution};
  // slotFor may hand out a slot on first use, hence the casts in a const method.
  d.user = const_cast<PhysicsModule*>(this)->slotFor(const_cast<Collider&>(collider));
  return d;
}

physics::BodyDesc PhysicsModule::describeBody(const PhysicsBodyRecord& record) const {
  physics::BodyDesc b;
  const Transform& t = record.owner->transform();
  b.pose = btTransform(toBt(t.rotation()), toBt(t.position()));
  b.layer = record.owner->layer();
  b.colliders = record.descs;
  if (RigidBody* rb = record.rigidBody) {
    b.kind = rb->isKinematic ? physics::BodyKind::Kinematic : physics::BodyKind::Dynamic;
    b.mass = rb->mass;
    b.useGravity = rb->useGravity;
    b.freezePosition = freezeBits(rb->constraints, false);
    b.freezeRotation = freezeBits(rb->constraints, true);
    b.reportCollisions = rb->reportCollisions;
  }
  return b;
}

void PhysicsModule::flush() {
  // Owners may repeat; refresh is idempotent and cheap when nothing changed.
  while (!dirtyOwners_.empty()) {
    std::vector<GameObject*> owners;
    // Swapping first lets owners queued during a refresh land in a fresh list, which the loop
    // picks up next round.
    owners.swap(dirtyOwners_);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    // Refresh in creation order so that the world is built the same way every run.
    std::sort(owners.begin(), owners.end(),
              [](GameObject* a, GameObject* b) { return a->creationIndex() < b->creationIndex(); });
    for (GameObject* o : owners) refresh(*o);
    chooseReference();
  }
}

void PhysicsModule::refresh(GameObject& owner) {
  auto found = byOwner_.find(&owner);
  PhysicsBodyRecord* record = found == byOwner_.end() ? nullptr : found->second;
  RigidBody* rb = activeBody(owner);
  std::vector<Collider*> colliders;
  auto consider = [&](Collider* c) {
    // ownerOf settles disputes: a collider under a nested active body belongs to that body, not to
    // this one.
    if (c->isActiveAndEnabled() && !leaving(c->gameObject()) && &ownerOf(*c) == &owner) {
      colliders.push_back(c);
    }
  };
  if (rb) {
    for (Collider* c : owner.getComponentsInChildren<Collider>()) consider(c);
  } else {
    for (Collider* c : owner.getComponents<Collider>()) consider(c);
  }
  if (!rb && colliders.empty()) {
    if (record) removeRecord(*record);
    return;
  }
  std::vector<physics::ColliderDesc> descs;
  for (Collider* c : colliders) descs.push_back(describe(*c, owner));

  try {
    // A body gained, lost or replaced needs a new record, because the kind of world body depends
    // on it.
    if (record && record->rigidBody != rb) {
      removeRecord(*record);
      record = nullptr;
    }
    if (!record) {
      records_.push_back(std::make_unique<PhysicsBodyRecord>());
      record = records_.back().get();
      record->owner = &owner;
      record->rigidBody = rb;
      record->descs = std::move(descs);
      record->depth = depthOf(owner);
      // describeBody reads the owner, rigid body and descs from the record, so these are filled in
      // first. If add throws, the id is still kNoBody and the catch below drops the record.
      record->id = world_->add(describeBody(*record));
      byOwner_[&owner] = record;
      sorted_ = false;
    } else {
      if (!sameDescs(descs, record->descs)) {
        record->descs = std::move(descs);
        world_->setColliders(record->id, record->descs);
      } else {
        // Compare layers before the stored descs are overwritten; both lists match in number and
        // order here, so the index pairs them.
        for (size_t i = 0; i < descs.size(); ++i)
          if (descs[i].isTrigger && descs[i].layer != record->descs[i].layer)
            world_->setTriggerLayer(record->id, descs[i].user, descs[i].layer);
        record->descs = std::move(descs);
      }
      world_->setLayer(record->id, owner.layer());
    }
  } catch (const std::invalid_argument& e) {
    if (record && record->id == physics::kNoBody) removeRecord(*record);
    throw std::invalid_argument(fmt::format("{}: {}", owner.path(), e.what()));
  }
  // Release the old colliders before claiming the new ones, so that one that left ends up with no
  // record. One already claimed by another record is skipped.
  for (Collider* c : record->colliders)
    if (c->record_ == record) c->record_ = nullptr;
  record->colliders = colliders;
  for (Collider* c : colliders) c->record_ = record;
  if (rb) {
    rb->record_ = record;
    world_->setFreeze(record->id, freezeBits(rb->constraints, false),
                      freezeBits(rb->constraints, true));
    if (rb->isReferenceFrame && std::find(candidates_.begin(), candidates_.end(),
                                          Handle<RigidBody>(rb)) == candidates_.end())
      candidates_.push_back(Handle<RigidBody>(rb));
  }
  // An owner can be carried along by an active body above it; syncTransforms then compares its
  // pose even when its own transform reports no change.
  record->followsBody = false;
  for (Transform* t = owner.transform().parent(); t && !record->followsBody; t = t->parent())
    if (activeBody(t->gameObject())) record->followsBody = true;
  record->syncedPosition = owner.transform().position();
  record->syncedRotation = owner.transform().rotation();
  owner.transform().setHasChanged(false);
}

// --- the step -------------------------------------------------------------------------------

void PhysicsModule::syncTransforms() {
  for (auto& r : records_) {
    Transform& t = r->owner->transform();
    bool moved = t.hasChanged();
    if (!moved && !r->followsBody) continue;
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    // The flag alone does not prove a move, so an equal pose is not sent to the world.
    if (p == r->syncedPosition && q == r->syncedRotation) {
      t.setHasChanged(false);
      continue;
    }
    world_->setPose(r->id, btTransform(toBt(q), toBt(p)));
    r->syncedPosition = p;
    r->syncedRotation = q;
    t.setHasChanged(false);
  }
}

void PhysicsModule::writeBack() {
  if (!sorted_) {
    // Parents come before children, because a child's local pose is worked out from its parent's
    // new world pose. The stable sort keeps the existing order among equals.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const auto& a, const auto& b) { return a->depth < b->depth; });
    sorted_ = true;
  }
  // Balls share their parent: invert its matrix once, not once per ball.
  const Transform* parent = nullptr;
  Matrix4 toParent;
  Quaternion parentRotation;
  for (auto& r : records_) {
    // Kinematic bodies follow their transforms instead, so the world has nothing to tell about
    // them.
    if (!r->rigidBody || world_->kind(r->id) != physics::BodyKind::Dynamic) continue;
    btTransform pose = world_->pose(r->id);
    Vector3 p = toVector(pose.getOrigin());
    Quaternion q = toQuaternion(pose.getRotation());
    Transform& t = r->owner->transform();
    if (!t.parent()) {
      t.setLocalPose(p, q, false);
    } else {
      // The kept inverse stays right because shallower records come first: the shared parent has
      // already been given its pose for this step.
      if (t.parent() != parent) {
        parent = t.parent();
        toParent = parent->worldToLocal();
        parentRotation = parent->rotation().inverse();
      }
      t.setLocalPose(toParent.multiplyPoint(p), (parentRotation * q).normalized(), false);
    }
    r->syncedPosition = p;
    r->syncedRotation = q;
  }
}

// Moves made by the game must reach the world before it steps, and new poses must reach the
// transforms before dispatch, so that event hooks see where things ended up.
void PhysicsModule::onFixedStep(float dt) {
  flush();
  syncTransforms();
  world_->step(dt);
  writeBack();
  dispatch();
}

void PhysicsModule::dispatch() {
  const std::vector<physics::ContactEvent>& events = world_->events();
  for (const physics::ContactEvent& e : events) {
    // Looked up per event, since a hook called for an earlier one may have removed or disabled
    // either collider.
    Collider* self = colliderFromUser(e.self);
    Collider* other = colliderFromUser(e.other);
    if (!self || !other || !self->isActiveAndEnabled() || !other->isActiveAndEnabled()) continue;
    // The collider's object, and its body's object when that is another one.
    auto receivers = [](Collider& c) {
      // A collider on a child of the body's object tells both objects; one on the body's own
      // object tells it once.
      std::vector<GameObject*> out{&c.gameObject()};
      if (RigidBody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
        out.push_back(&rb->gameObject());
      return out;
    };
    switch (e.kind) {
      case physics::EventKind::TriggerEnter:
        for (GameObject* o : receivers(*self)) sendTriggerEnter(*o, *other);
        for (GameObject* o : receivers(*other)) sendTriggerEnter(*o, *self);
        break;
      case physics::EventKind::TriggerExit:
        for (GameObject* o : receivers(*self)) sendTriggerExit(*o, *other);
        for (GameObject* o : receivers(*other)) sendTriggerExit(*o, *self);
        break;
      case physics::EventKind::CollisionEnter: {
        auto velocityOf = [this](Collider& c) {
          RigidBody* rb = c.attachedRigidbody();
          return rb && rb->record_ ? toVector(world_->velocity(rb->record_->id)) : Vector3{};
        };
        auto send = [&](Collider& receiver, Collider& from, Vector3 normal) {
          Collision collision;
          collision.collider = &from;
          collision.rigidBody = from.attachedRigidbody();
          collision.gameObject = &from.gameObject();
          // Seen from the receiver: moving at (3, 0, 0) towards a wall at rest, it gets (-3, 0,
          // 0), while the wall gets (3, 0, 0).
          collision.relativeVelocity = velocityOf(from) - velocityOf(receiver);
          collision.contacts.push_back({toVector(e.point), normal});
          for (GameObject* o : receivers(receiver)) sendCollisionEnter(*o, collision);
        };
        Vector3 normal = toVector(e.normal);
        send(*self, *other, normal);
        // The first hooks may have disabled either side, so check again. The second receiver gets
        // the normal reversed.
        if (self->isActiveAndEnabled() && other->isActiveAndEnabled()) send(*other, *self, -normal);
        break;
      }
    }
  }
}

void PhysicsModule::hashState(StateHasher& hasher) const {
  for (const auto& r : records_) {
    // Records without a rigid body have no motion of their own to add.
    if (!r->rigidBody) continue;
    hasher.add(toVector(world_->velocity(r->id)));
    hasher.add(toVector(world_->angularVelocity(r->id)));
  }
}

}  // namespace engine
