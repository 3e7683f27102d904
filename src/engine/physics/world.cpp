/*
 * Keeps the game's bodies as entries and mirrors them in a Bullet world. build makes an entry's
 * shapes and objects, configure derives their Bullet state, and insert and extract put them in and
 * take them out, which is how a changed layer or collider reaches the broadphase. frameOrigin_ and
 * frameVelocity_ link the two frames: a world position is Bullet's plus the origin, a world
 * velocity Bullet's plus the frame's. step places the held bodies, runs Bullet, advances the
 * origin and then collects events, in that order.
 */
#include "engine/physics/world.h"

// The world as the game sees it: bodies, poses and velocities in the world frame, simulated
// in the reference body's moving frame when one is set, and the events of each step.
#include <algorithm>
#include <stdexcept>
#include <string>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <fmt/format.h>

#include "engine/physics/ball_compound.h"
#include "engine/physics/contact_solver.h"
#include "engine/physics/dispatcher.h"
#include "engine/physics/grid_broadphase.h"
#include "engine/physics/pair_filter.h"
#include "engine/physics/pair_set.h"
#include "engine/physics/slots.h"
#include "engine/physics/sphere_sphere.h"
#include "engine/physics/stepped_world.h"
#include "engine/physics/world_entry.h"

namespace engine::physics {

namespace {

// Gives 0 on a frozen axis and 1 on a free one: kAxisY alone gives (1, 0, 1).
btVector3 axisFactor(unsigned frozen) {
  return {frozen & kAxisX ? btScalar(0) : btScalar(1), frozen & kAxisY ? btScalar(0) : btScalar(1),
          frozen & kAxisZ ? btScalar(0) : btScalar(1)};
}

std::unique_ptr<btCollisionShape> makeShape(const ColliderDesc& c) {
  switch (c.shape) {
    case ShapeKind::Box: {
      // Sizes are full lengths and may be negative: (-2, 1, 4) gives half extents of 1, 0.5 and 2.
      btVector3 half = c.size.absolute() * btScalar(0.5);
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; a thin box needs a thinner one.
      btScalar smallest = std::max(half[half.minAxis()], btScalar(1e-4));
      // A half thickness of 0.02 caps the margin at 0.01.
      box->setMargin(std::min(box->getMargin(), smallest * btScalar(0.5)));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(std::max(c.radius, btScalar(1e-4)));
    case ShapeKind::Capsule: {
      btScalar r = std::max(c.radius, btScalar(1e-4));
      // The height counts both caps, while Bullet wants only the stretch between their centres:
      // height 2 and radius 0.5 give 1. A capsule shorter than its diameter becomes a ball.
      btScalar h = std::max(c.height - 2 * r, btScalar(0));
      if (c.direction == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (c.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
  }
  throw std::invalid_argument("physics: unknown collider shape");
}

// The key leaves out the event, so a pair is known again next step even though its contact point
// has moved.
PairSet::Key keyOf(const World::Pair& p) {
  return {p.a, p.b, p.child};
}

// Per-collider materials inside one compound body.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
  // Looks up the material of the touched child. An index outside the solids, such as -1, falls
  // back to the body's own friction and restitution.
  auto material = [](const btCollisionObjectWrapper* w, int index) {
    const btCollisionObject* o = w->getCollisionObject();
    if (o->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) {
      auto* e = static_cast<const World::Entry*>(o->getUserPointer());
      if (index >= 0 && std::size_t(index) < e->solids.size()) return e->solids[index].material;
    }
    return Material{float(o->getFriction()), float(o->getRestitution())};
  };
  Material m0 = material(w0, index0), m1 = material(w1, index1);
  // Factors multiply: 0.5 against 0.8 gives 0.4.
  cp.m_combinedFriction = m0.friction * m1.friction;
  cp.m_combinedRestitution = m0.restitution * m1.restitution;
  return true;
}

}  // namespace

// Members are destroyed in reverse order, so the world goes before the solver, broadphase and
// dispatcher it points to. Keep it declared after them.
struct World::Bullet {
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  std::unique_ptr<btBroadphaseInterface> broadphase;
  ContactSolver solver;
  std::unique_ptr<SteppedWorld> world;
  PairFilter filter;
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
  SphereSphere::CreateFunc sphereSphere;
  BallCompound::CreateFunc compoundBall{dispatcher.compoundFrames, false},
      ballCompound{dispatcher.compoundFrames, true};
  // Keys of the pairs touching after the last step and in the one being collected; collectEvents
  // swaps them.
  PairSet previous, current;
  int objects = 0;
  // Zero means no limit.
  int maxObjects = 0;
};

World::World(const Settings& settings) : settings_(settings), bt_(std::make_unique<Bullet>()) {
  btVector3 half(settings_.worldHalfExtent, settings_.worldHalfExtent, settings_.worldHalfExtent);
  if (settings_.broadphase == Broadphase::AxisSweep) {
    constexpr unsigned short kMaxHandles = 16384;
    bt_->broadphase = std::make_unique<btAxisSweep3>(-half, half, kMaxHandles, nullptr, true);
    bt_->maxObjects = kMostObjects;
    // insert refuses objects beyond kMostObjects, and this ties that limit to the handle count:
    // 16384 - 2 = 16382.
    static_assert(kMostObjects == kMaxHandles - 2);
  } else if (settings_.broadphase == Broadphase::AxisSweep32) {
    constexpr unsigned kMaxHandles = 16384;  // a level peaks at about 1,400 objects
    bt_->broadphase = std::make_unique<bt32BitAxisSweep3>(-half, half, kMaxHandles, nullptr, true);
    bt_->maxObjects = kMostObjects;
    static_assert(kMostObjects == kMaxHandles - 2);
  } else if (settings_.broadphase == Broadphase::Grid) {
    // As the sweep's; a level peaks at about 1,400 objects.
    bt_->broadphase = std::make_unique<GridBroadphase>(settings_.gridCell, kMostObjects);
    bt_->maxObjects = kMostObjects;
  } else {
    bt_->broadphase = std::make_unique<btDbvtBroadphase>();
  }
  if (settings_.sphereBoxAlgorithm) {
    // A pair can arrive with either shape first, so box before sphere gets its own creator, told
    // to swap the two.
    bt_->boxSphere.m_swapped = true;
    bt_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                                &bt_->sphereBox);
    bt_->dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                &bt_->boxSphere);
  }
  if (settings_.leanSphereSphere) {
    bt_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                &bt_->sphereSphere);
    bt_->dispatcher.leanSpheres = true;
  }
  if (settings_.leanCompounds) {
    bt_->dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                &bt_->compoundBall);
    bt_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                                &bt_->ballCompound);
    bt_->dispatcher.leanCompounds = true;
  }
  // The world takes the broadphase as a plain pointer, so the broadphase has to be made by now.
  bt_->world = std::make_unique<SteppedWorld>(&bt_->dispatcher, bt_->broadphase.get(), &bt_->solver,
                                              &bt_->config);
  auto& w = *bt_->world;
  bt_->dispatcher.setNearCallback(Dispatcher::nearCallback);
  bt_->dispatcher.pairs = &w.getPairCache()->getOverlappingPairArray();
  w.split = settings_.splitIslands;
  w.predict = settings_.sweptAabbs || settings_.motionStates;
  w.aabbSlack = settings_.aabbSlack;
  // Only unsplit solving reads the touching list; with another broadphase the solver takes all the
  // dispatcher's manifolds.
  if (settings_.broadphase == Broadphase::Grid && !settings_.splitIslands) {
    bt_->dispatcher.collectTouching = true;
    w.touching = &bt_->dispatcher.touching;
  }
  w.getSimulationIslandManager()->setSplitIslands(settings_.splitIslands);
  w.setForceUpdateAllAabbs(settings_.forceUpdateAllAabbs);
  // This flag also switches off the slack in SteppedWorld::updateAabbs, so aabbSlack has an effect
  // only when sweptAabbs is false.
  w.getDispatchInfo().m_useContinuous = settings_.sweptAabbs;
  w.setGravity(settings_.gravity);
  w.getSolverInfo().m_numIterations = settings_.solverIterations;
  w.getSolverInfo().m_solverMode = settings_.solverMode;
  bt_->solver.simdRows = settings_.simdRows;
  bt_->solver.leanSetup = settings_.leanSetup;
  bt_->solver.reserveContactRows(settings_.reservedContactRows);
  w.getPairCache()->setOverlapFilterCallback(&bt_->filter);
  // Bullet has one contact callback for the process: set it once, also when worlds are made
  // on several threads at a time.
  static const bool callbackInstalled = (gContactAddedCallback = combineMaterials, true);
  (void)callbackInstalled;
}

World::~World() {
  // Bodies leave while both they and the Bullet world exist; otherwise one would be destroyed
  // holding pointers to the other.
  for (auto& e : entries_)
    if (e && e->inWorld) extract(*e);
}

btDiscreteDynamicsWorld& World::bullet() {
  return *bt_->world;
}

bool World::frameMode() const {
  // Without the referenceFrame setting a reference body is merely remembered, and the frame stays
  // still.
  return settings_.referenceFrame && reference_ != kNoBody;
}

World::Entry& World::entry(BodyId id, const char* where) const {
  std::uint32_t index = id & kIndexMask;
  // The whole id is compared, not just its index, so an id kept after its body was removed fails
  // even when the slot is in use again.
  if (id == kNoBody || index >= entries_.size() || !entries_[index] || entries_[index]->id != id)
    throw std::invalid_argument(fmt::format("physics: {}: no body {}", where, id));
  // Entries live on the heap, so this reference survives growth of entries_ but not the body's
  // removal.
  return *entries_[index];
}

bool World::contains(BodyId id) const {
  std::uint32_t index = id & kIndexMask;
  return id != kNoBody && index < entries_.size() && entries_[index] && entries_[index]->id == id;
}

btTransform World::toBullet(const btTransform& world) const {
  // The frame shifts but never turns: with its origin at x = 100, world x = 103 is 3 in Bullet.
  // Rotations and spins are therefore the same in both frames.
  return btTransform(world.getBasis(), world.getOrigin() - frameOrigin_);
}

btTransform World::toWorld(const btTransform& bullet) const {
  return btTransform(bullet.getBasis(), bullet.getOrigin() + frameOrigin_);
}

btVector3 World::mask(const Entry& e, const btVector3& v) const {
  return v * axisFactor(e.freezePosition);
}

BodyId World::add(const BodyDesc& desc) {
  checkLayer(desc.layer, "physics body");
  // Written as a negation so that a NaN mass is refused as well.
  if (desc.kind == BodyKind::Dynamic && !(desc.mass > 0))
    throw std::invalid_argument(fmt::format("physics body: mass {} must be positive", desc.mass));
  // An index above kIndexMask would spill into the generation bits of the id.
  if (free_.empty() && entries_.size() > kIndexMask)
    throw std::runtime_error("physics: too many bodies");
  std::uint32_t index = takeSlot(free_, entries_);
  // The high bits tell a reused slot's new body from the old one.
  std::uint32_t generation = nextSerial_ & ((1u << (32 - kIndexBits)) - 1);
  // The one combination that means no body must not be handed out.
  if ((generation << kIndexBits | index) == kNoBody) generation = 1;

  auto e = std::make_unique<Entry>();
  e->id = generation << kIndexBits | index;
  // Bodies and triggers draw serials from one counter, so a serial in a pair key does not confuse
  // a body with a trigger.
  e->serial = nextSerial_++;
  static_cast<BodyProperties&>(*e) = desc;
  e->freezePosition &= kAxisAll;
  e->freezeRotation &= kAxisAll;
  e->colliders = desc.colliders;
  // Equal poses give the body no velocity from its placement in the first step.
  e->worldPose = e->previousPose = desc.pose;
  build(*e);
  // The pose must be set before insert, which places the parts and triggers by it and gives Bullet
  // its first bounding boxes.
  e->body->setWorldTransform(toBullet(desc.pose));
  e->body->setInterpolationWorldTransform(e->body->getWorldTransform());
  if (e->motion) e->motion->setWorldTransform(e->body->getWorldTransform());
  configure(*e);
  insert(*e);
  entries_[index] = std::move(e);
  ++live_;
  return entries_[index]->id;
}

void World::remove(BodyId id) {
  Entry& e = entry(id, "remove");
  // Must come first: letting go of the reference looks the body up by id and takes it out and back
  // in.
  if (id == reference_) setReferenceBody(kNoBody);
  // Dropping the pairs means that removing a body sends no exit events for it.
  forgetPairs(e);
  extract(e);
  std::uint32_t index = id & kIndexMask;
  entries_[index].reset();
  free_.push_back(index);
  --live_;
}

// Makes the shapes, the rigid body and the trigger objects from the colliders.
void World::build(Entry& e) {
  // Checked before anything is cleared, so that these errors leave the entry's shapes as they
  // were.
  for (const auto& c : e.colliders) {
    if (c.isTrigger) checkLayer(c.layer, "trigger collider");
    if (c.shape == ShapeKind::Capsule && (c.direction < 0 || c.direction > 2))
      throw std::invalid_argument(
          fmt::format("capsule collider: direction {} is not 0, 1 or 2", c.direction));
  }
  // From here until the new shape is set, an existing body points at a destroyed one, so the entry
  // must already be out of the world.
  e.shapes.clear();
  e.solids.clear();
  e.triggers.clear();
  std::vector<const ColliderDesc*> solid;
  for (const auto& c : e.colliders) {
    if (!c.isTrigger) {
      solid.push_back(&c);
      continue;
    }
    Entry::Trigger t;
    t.shape = makeShape(c);
    t.object = std::make_unique<btCollisionObject>();
    t.object->setCollisionShape(t.shape.get());
    t.object->setUserPointer(&e);
    // The second user index tells collectEvents what an object is: 0 and up is a trigger's place
    // in the list, -1 the body itself, -2 and down a part.
    t.object->setUserIndex2(int(e.triggers.size()));
    // The solver skips contact points beyond this: a trigger's never reach it, even when
    // unsplit islands hand it every manifold.
    t.object->setContactProcessingThreshold(-BT_LARGE_FLOAT);
    t.local = c.local;
    t.user = c.user;
    t.layer = c.layer;
    t.serial = nextSerial_++;
    e.triggers.push_back(std::move(t));
  }
  btCollisionShape* shape;
  if (solid.empty()) {
    // A body of triggers only still needs a shape to move; its filter group keeps it apart.
    e.shapes.push_back(std::make_unique<btSphereShape>(btScalar(0.01)));
    shape = e.shapes.back().get();
  } else if (solid.size() == 1 && solid[0]->local == btTransform::getIdentity()) {
    // Using a lone centred collider directly keeps its own shape type. A ball wrapped in a
    // compound would miss the sphere algorithms and the gyroscopic shortcut in configure.
    e.shapes.push_back(makeShape(*solid[0]));
    shape = e.shapes.back().get();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(solid.size()));
    for (const ColliderDesc* c : solid) {
      e.shapes.push_back(makeShape(*c));
      compound->addChildShape(c->local, e.shapes.back().get());
    }
    shape = compound.get();
    // The compound goes in last, so that shapes[i] is still the shape of solid i, as the parts
    // below rely on. Its children keep that order too, which lets a child index select a material.
    e.shapes.push_back(std::move(compound));
  }
  for (const ColliderDesc* c : solid) e.solids.push_back({c->user, c->material});
  e.parts.clear();
  // Parts are one massless body for each solid collider. They enter the world in place of the
  // whole body when it is not simulated (see usesParts).
  for (std::size_t i = 0; i < solid.size(); ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shapes[i].get());
    Entry::Part part{std::make_unique<btRigidBody>(info), solid[i]->local};
    part.body->setUserPointer(&e);
    // Part 3 gets -5, and -2 - (-5) gives 3 back.
    part.body->setUserIndex2(-2 - int(i));
    e.parts.push_back(std::move(part));
  }

  if (!e.body) {
    if (settings_.motionStates) e.motion = std::make_unique<btDefaultMotionState>();
    btRigidBody::btRigidBodyConstructionInfo info(0, e.motion.get(), shape);
    e.body = std::make_unique<btRigidBody>(info);
    e.body->setUserPointer(&e);
    e.body->setUserIndex2(-1);
  } else {
    // New colliders keep the same rigid body, so its pose and velocity carry on.
    e.body->setCollisionShape(shape);
  }
}

// Collision flags, mass, gravity, axis locks, materials and filter bits from the entry's state.
void World::configure(Entry& e) {
  btRigidBody& b = *e.body;
  // Bullet holds the reference body still and the rest of the world moves past it, so even a
  // dynamic one is configured as kinematic.
  const bool isReference = settings_.referenceFrame && e.id == reference_;
  // With a reference frame, static bodies move through Bullet's space as well and have to be
  // kinematic.
  const bool kinematic = e.kind == BodyKind::Kinematic ||
                         (e.kind != BodyKind::Dynamic && settings_.referenceFrame) || isReference;
  const bool dynamic = e.dynamic() && !isReference;

  // Clears just the bits decided here and leaves Bullet's others alone.
  int flags = b.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  if (kinematic)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else if (!dynamic)
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  // The material callback is needed only when colliders differ; otherwise the body's own values
  // serve for all of them.
  bool mixed = std::any_of(e.solids.begin(), e.solids.end(), [&](const Entry::Solid& s) {
    return !(s.material == e.solids.front().material);
  });
  if (mixed) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  b.setCollisionFlags(flags);
  Material m = e.solids.empty() ? Material{} : e.solids.front().material;
  b.setFriction(m.friction);
  b.setRestitution(m.restitution);

  if (dynamic) {
    btVector3 inertia(0, 0, 0);
    b.getCollisionShape()->calculateLocalInertia(e.mass, inertia);
    b.setMassProps(e.mass, inertia);
  } else {
    b.setMassProps(0, btVector3(0, 0, 0));
  }
  b.updateInertiaTensor();
  b.setLinearFactor(dynamic ? axisFactor(e.freezePosition) : btVector3(1, 1, 1));
  b.setAngularFactor(dynamic ? axisFactor(e.freezeRotation) : btVector3(1, 1, 1));
  // Adding a body to the world gives it the world's gravity unless this flag is set, so a body
  // without gravity needs the flag as well as the zero below.
  int bodyFlags = e.useGravity && dynamic ? b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                          : b.getFlags() | BT_DISABLE_WORLD_GRAVITY;
  // A sphere's inertia is the same about every axis: no gyroscopic term to work out.
  if (!settings_.gyroscopicSpheres &&
      b.getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    bodyFlags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
  b.setFlags(bodyFlags);
  // Bullet stores gravity as a force, worked out from the mass, so this must follow setMassProps.
  b.setGravity(e.useGravity && dynamic ? settings_.gravity : btVector3(0, 0, 0));
  // Forced, because the ordinary setter does not take a body out of DISABLE_DEACTIVATION.
  if (kinematic || (dynamic && !settings_.deactivation))
    b.forceActivationState(DISABLE_DEACTIVATION);
  else if (dynamic)
    b.forceActivationState(ACTIVE_TAG);
  else
    b.forceActivationState(ISLAND_SLEEPING);
  if (!dynamic) {
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
  }

  // These bits follow the kind the game gave the body: a static one keeps kStaticFlag even where
  // Bullet holds it as kinematic.
  int ownerFlags = e.kind == BodyKind::Static    ? kStaticFlag
                   : e.kind == BodyKind::Dynamic ? kDynamicFlag
                                                 : 0;
  int solidFlags = ownerFlags | (e.reportCollisions ? kReportFlag : 0);
  b.setUserIndex(solidFlags);
  for (std::size_t i = 0; i < e.parts.size(); ++i) {
    btRigidBody& p = *e.parts[i].body;
    p.setCollisionFlags(kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                  : btCollisionObject::CF_STATIC_OBJECT);
    p.setFriction(e.solids[i].material.friction);
    p.setRestitution(e.solids[i].material.restitution);
    p.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    p.setUserIndex(solidFlags);
  }
  // Only a decision: the objects in the world change at the next extract and insert.
  e.usesParts = !dynamic && !e.parts.empty();
  for (auto& t : e.triggers) {
    // A trigger on a moving body must stay awake, since the box update may pass over sleeping
    // objects.
    bool moving = kinematic || dynamic;
    t.object->setCollisionFlags(
        btCollisionObject::CF_NO_CONTACT_RESPONSE |
        (moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    t.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    t.object->setUserIndex((ownerFlags & kStaticFlag) | kTriggerFlag);
  }
}

void World::insert(Entry& e) {
  // A static body with three solid colliders and a trigger needs 3 + 1 = 4 places; a dynamic one
  // needs 1 + 1 = 2, its solids sharing one body.
  int needed = (e.usesParts ? int(e.parts.size()) : 1) + int(e.triggers.size());
  // Checked before anything is added, so a refusal leaves no half-inserted body.
  if (bt_->maxObjects && bt_->objects + needed > bt_->maxObjects)
    throw std::runtime_error(
        fmt::format("physics: the broadphase holds at most {} objects (colliders and bodies)",
                    bt_->maxObjects));
  auto& w = *bt_->world;
  // Layer 3 becomes group bit 8. A body of triggers alone gets no group and no mask.
  int group = e.solids.empty() ? 0 : int(1u << e.layer);
  int mask = e.solids.empty() ? 0 : int(settings_.layers.mask(e.layer));
  // Adding an object computes its box from its transform, so parts and triggers must be in place
  // first.
  placeAttached(e);
  if (e.usesParts) {
    for (auto& p : e.parts) w.addRigidBody(p.body.get(), group, mask);
  } else {
    w.addRigidBody(e.body.get(), group, mask);
  }
  for (auto& t : e.triggers)
    w.addCollisionObject(t.object.get(), int(1u << t.layer), int(settings_.layers.mask(t.layer)));
  bt_->objects += needed;
  e.inWorld = true;
  // Remembers which objects went in, so that extract takes out those same ones.
  e.partsInWorld = e.usesParts;
}

void World::extract(Entry& e) {
  if (!e.inWorld) return;
  auto& w = *bt_->world;
  for (auto& t : e.triggers) w.removeCollisionObject(t.object.get());
  if (e.partsInWorld) {
    for (auto& p : e.parts) w.removeRigidBody(p.body.get());
  } else {
    w.removeRigidBody(e.body.get());
  }
  bt_->objects -= (e.partsInWorld ? int(e.parts.size()) : 1) + int(e.triggers.size());
  e.inWorld = false;
}

// Forgets the pairs of a body and its triggers without exit events. If the body stays and still
// touches something, the next step reports an enter again.
void World::forgetPairs(const Entry& e) {
  auto mine = [&e](std::uint32_t serial) {
    if (serial == e.serial) return true;
    for (const auto& t : e.triggers)
      if (t.serial == serial) return true;
    return false;
  };
  auto gone = [&](const Pair& p) { return mine(p.a) || mine(p.b); };
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), gone), pairs_.end());
  // previous must hold the same keys as pairs_, so it is built anew from what is left.
  bt_->previous.clear();
  for (const Pair& p : pairs_) bt_->previous.insert(keyOf(p));
}

void World::setLayerMatrix(const LayerMatrix& layers) {
  settings_.layers = layers;
  for (auto& e : entries_)
    if (e) {
      // Bullet fixes an object's group and mask when it is added, so a new matrix takes effect
      // only by adding it again. The pair lists stay, so contacts that last send no second enter.
      extract(*e);
      insert(*e);
    }
}

void World::setColliders(BodyId id, const std::vector<ColliderDesc>& colliders) {
  Entry& e = entry(id, "setColliders");
  // Has to precede build, which replaces the triggers and with them the serials that find their
  // pairs.
  forgetPairs(e);
  extract(e);
  e.colliders = colliders;
  build(e);
  configure(e);
  insert(e);
}

void World::setKind(BodyId id, BodyKind kind) {
  Entry& e = entry(id, "setKind");
  if (e.kind == kind) return;
  if (kind == BodyKind::Dynamic && !(e.mass > 0))
    throw std::invalid_argument(fmt::format("physics: setKind: mass {} must be positive", e.mass));
  // Read before the kind changes, because pose picks its source by kind.
  btTransform now = pose(id);
  btVector3 frameVelocity = frameVelocity_;
  extract(e);
  e.kind = kind;
  // With both poses equal, the next syncPoses finds no motion to turn into velocity.
  e.worldPose = e.previousPose = now;
  e.poseDirty = false;
  e.referenceVelocity = btVector3(0, 0, 0);
  configure(e);
  e.body->clearForces();
  e.body->setLinearVelocity(btVector3(0, 0, 0));
  e.body->setAngularVelocity(btVector3(0, 0, 0));
  // With the frame moving at 5 m/s, a body at rest in the world moves at -5 in Bullet. The
  // reference body is left out, as Bullet holds it still.
  if (e.dynamic() && !(frameMode() && id == reference_))
    e.body->setLinearVelocity(-frameVelocity);  // standing still in the world
  btTransform bulletPose = toBullet(now);
  e.body->setWorldTransform(bulletPose);
  e.body->setInterpolationWorldTransform(bulletPose);
  if (e.motion) e.motion->setWorldTransform(bulletPose);
  insert(e);
}

BodyKind World::kind(BodyId id) const {
  return entry(id, "kind").kind;
}

void World::setLayer(BodyId id, int layer) {
  checkLayer(layer, "physics: setLayer");
  Entry& e = entry(id, "setLayer");
  if (e.layer == layer) return;
  extract(e);
  e.layer = layer;
  insert(e);
}

void World::setTriggerLayer(BodyId id, std::uint64_t colliderUser, int layer) {
  checkLayer(layer, "physics: setTriggerLayer");
  Entry& e = entry(id, "setTriggerLayer");
  auto t = std::find_if(e.triggers.begin(), e.triggers.end(), [&](const Entry::Trigger& candidate) {
    return candidate.user == colliderUser;
  });
  if (t == e.triggers.end())
    throw std::invalid_argument("physics: setTriggerLayer: the body has no such trigger");
  if (t->layer == layer) return;
  extract(e);
  t->layer = layer;
  // The stored description follows, so that it agrees with the live trigger.
  for (auto& c : e.colliders)
    if (c.isTrigger && c.user == colliderUser) c.layer = layer;
  insert(e);
}

int World::layer(BodyId id) const {
  return entry(id, "layer").layer;
}

void World::setMass(BodyId id, btScalar mass) {
  Entry& e = entry(id, "setMass");
  if (!(mass > 0))
    throw std::invalid_argument(fmt::format("physics: setMass: mass {} must be positive", mass));
  e.mass = mass;
  // For other kinds the mass is only kept, and setKind applies it when the body becomes dynamic.
  if (e.dynamic()) configure(e);
}

void World::setUseGravity(BodyId id, bool useGravity) {
  Entry& e = entry(id, "setUseGravity");
  e.useGravity = useGravity;
  configure(e);
  // A sleeping body would not respond to its changed gravity.
  e.body->activate(true);
}

void World::setFreeze(BodyId id, unsigned freezePosition, unsigned freezeRotation) {
  Entry& e = entry(id, "setFreeze");
  e.freezePosition = freezePosition & kAxisAll;
  e.freezeRotation = freezeRotation & kAxisAll;
  configure(e);
}

void World::setReportCollisions(BodyId id, bool report) {
  Entry& e = entry(id, "setReportCollisions");
  e.reportCollisions = report;
  // Flips the one bit instead of calling configure, which would also reset the activation state.
  // Parts carry it too, since they can stand in for the body.
  auto apply = [report](btCollisionObject& o) {
    o.setUserIndex(report ? o.getUserIndex() | kReportFlag : o.getUserIndex() & ~kReportFlag);
  };
  apply(*e.body);
  for (auto& p : e.parts) apply(*p.body);
}

void World::setPose(BodyId id, const btTransform& pose) {
  Entry& e = entry(id, "setPose");
  btRigidBody& b = *e.body;
  if (frameMode() && id == reference_) {
    // The pose waits for syncPoses, which turns the way travelled into the frame's velocity.
    if (!e.dynamic()) {
      e.worldPose = pose;
      e.poseDirty = true;
      return;
    }
    // Teleporting the frame's body moves the frame; everything else keeps its world pose.
    btVector3 delta = pose.getOrigin() - toWorld(b.getWorldTransform()).getOrigin();
    // Say the origin is at x = 100 and the reference body at 0 in Bullet. Moving it to 110 makes
    // the origin 110, and a body at 5 (world 105) goes to -5, which is still 105.
    frameOrigin_ += delta;
    originJumped_ = true;
    for (auto& other : entries_) {
      // Held bodies keep their pose in the world frame; originJumped_ makes the next syncPoses
      // place them again.
      if (!other || other.get() == &e || !other->dynamic()) continue;
      btTransform t = other->body->getWorldTransform();
      t.setOrigin(t.getOrigin() - delta);
      other->body->setWorldTransform(t);
      other->body->setInterpolationWorldTransform(t);
      if (other->motion) other->motion->setWorldTransform(t);
    }
    // The reference body only turns in Bullet; its change of place is in the origin.
    btTransform held(pose.getBasis(), b.getWorldTransform().getOrigin());
    b.setWorldTransform(held);
    b.setInterpolationWorldTransform(held);
    placeAttached(e);
    updateAabbs(e);
    return;
  }
  if (!e.dynamic()) {
    // Applied at the next step, so that a kinematic body pushes what it meets with the velocity of
    // the move; pose returns the new value at once.
    e.worldPose = pose;
    e.poseDirty = true;
    return;
  }
  btTransform t = toBullet(pose);
  b.setWorldTransform(t);
  b.setInterpolationWorldTransform(t);
  if (e.motion) e.motion->setWorldTransform(t);
  b.activate(true);
  placeAttached(e);
  updateAabbs(e);
}

btTransform World::pose(BodyId id) const {
  const Entry& e = entry(id, "pose");
  if (!e.dynamic()) return e.worldPose;
  // setPose does not write the reference body's motion state, so that body's own transform is read
  // instead.
  if (e.motion && !(frameMode() && id == reference_)) {
    btTransform t;
    e.motion->getWorldTransform(t);
    return toWorld(t);
  }
  return toWorld(e.body->getWorldTransform());
}

void World::setVelocity(BodyId id, const btVector3& velocity) {
  Entry& e = entry(id, "setVelocity");
  if (!e.dynamic()) return;
  if (frameMode() && id == reference_) {
    // Only stored: syncPoses makes it the frame's velocity in the next step.
    e.referenceVelocity = mask(e, velocity);
    return;
  }
  // Frozen axes are cleared in world terms, before the frame's motion comes off. A wish for 2 m/s
  // in a frame moving at 5 becomes -3, and velocity adds the 5 back.
  e.body->setLinearVelocity(mask(e, velocity) - frameVelocity_);
  e.body->activate(true);
}

btVector3 World::velocity(BodyId id) const {
  const Entry& e = entry(id, "velocity");
  if (frameMode() && id == reference_) return e.dynamic() ? e.referenceVelocity : frameVelocity_;
  if (!e.dynamic()) return e.kinematicVelocity;
  return e.body->getLinearVelocity() + frameVelocity_;
}

void World::setAngularVelocity(BodyId id, const btVector3& velocity) {
  Entry& e = entry(id, "setAngularVelocity");
  if (!e.dynamic() || (frameMode() && id == reference_)) return;
  e.body->setAngularVelocity(velocity * axisFactor(e.freezeRotation));
  e.body->activate(true);
}

btVector3 World::angularVelocity(BodyId id) const {
  return entry(id, "angularVelocity").body->getAngularVelocity();
}

void World::setReferenceBody(BodyId id) {
  // An unknown id throws here, before the old reference is given up.
  if (id != kNoBody) entry(id, "setReferenceBody");
  if (id == reference_) return;
  BodyId old = reference_;
  if (!settings_.referenceFrame) {
    reference_ = id;
    return;
  }
  // The old reference body rejoins the simulation moving as the frame did.
  if (old != kNoBody) {
    Entry& e = entry(old, "setReferenceBody");
    btVector3 v = e.dynamic() ? e.referenceVelocity : frameVelocity_;
    // configure compares the id with reference_, so this must be cleared before the old body can
    // become an ordinary one again.
    reference_ = kNoBody;
    extract(e);
    configure(e);
    // The frame keeps its velocity until the next syncPoses. With the frame at 5 m/s and the body
    // set to 7, it gets 2 now, and 5 more when the frame stops.
    if (e.dynamic()) e.body->setLinearVelocity(v - frameVelocity_);
    insert(e);
  }
  reference_ = id;
  if (id != kNoBody) {
    Entry& e = entry(id, "setReferenceBody");
    // Taken before configure, which zeroes the velocity of a held body.
    if (e.dynamic()) e.referenceVelocity = e.body->getLinearVelocity() + frameVelocity_;
    if (!e.dynamic()) {
      e.poseDirty = false;
      e.previousPose = e.worldPose;
    }
    extract(e);
    configure(e);
    insert(e);
  }
}

// Parts and triggers follow the body's transform; parts also take its interpolation
// transform, from which Bullet derives their velocity.
void World::placeAttached(Entry& e) {
  const btTransform& now = e.body->getWorldTransform();
  if (e.usesParts) {
    const btTransform& before = e.body->getInterpolationWorldTransform();
    for (auto& p : e.parts) {
      p.body->setWorldTransform(now * p.local);
      p.body->setInterpolationWorldTransform(before * p.local);
    }
  }
  for (auto& t : e.triggers) t.object->setWorldTransform(now * t.local);
}

void World::updateAabbs(Entry& e) {
  // Objects outside the world have no broadphase box to renew.
  if (!e.inWorld) return;
  auto& w = *bt_->world;
  if (e.partsInWorld) {
    for (auto& p : e.parts) w.updateSingleAabb(p.body.get());
  } else {
    w.updateSingleAabb(e.body.get());
  }
  for (auto& t : e.triggers) w.updateSingleAabb(t.object.get());
}

// Before a step: the frame's new velocity, kinematic and static poses in Bullet's frame, and
// the triggers where their bodies are.
void World::syncPoses(btScalar dt) {
  btVector3 newFrameVelocity(0, 0, 0);
  Entry* ref = frameMode() ? &entry(reference_, "step") : nullptr;
  // A dynamic reference drives the frame with its stored velocity, a held one by the way it was
  // moved: 0.1 m in 0.02 s is 5 m/s. Without a new pose the frame stops.
  if (ref) {
    if (ref->dynamic())
      newFrameVelocity = ref->referenceVelocity;
    else if (ref->poseDirty)
      newFrameVelocity =
          (ref->worldPose.getOrigin() - toWorld(ref->body->getWorldTransform()).getOrigin()) / dt;
  }
  btVector3 delta = newFrameVelocity - frameVelocity_;
  // The origin moved during the last step, or the frame moves in this one: every body that
  // Bullet holds still must be put where the world now has it.
  const bool frameMoves = !newFrameVelocity.isZero() || !frameVelocity_.isZero() || originJumped_;
  originJumped_ = false;
  for (auto& owned : entries_) {
    if (!owned) continue;
    Entry& e = *owned;
    btRigidBody& b = *e.body;
    if (&e == ref) {
      if (!e.dynamic() && e.poseDirty) {
        // The origin stays and only the rotation differs between the two transforms, so Bullet
        // derives a spin but no linear velocity.
        btTransform held(e.worldPose.getBasis(), b.getWorldTransform().getOrigin());
        b.setInterpolationWorldTransform(btTransform(e.previousPose.getBasis(), held.getOrigin()));
        b.setWorldTransform(held);
        e.previousPose = e.worldPose;
        e.poseDirty = false;
        placeAttached(e);
      }
    } else if (e.dynamic()) {
      if (!delta.isZero()) {
        // Keeps the world velocity when the frame's changes: from 5 to 7 m/s the delta is 2, and
        // each dynamic body loses 2 in Bullet.
        b.setLinearVelocity(b.getLinearVelocity() - delta);
        b.activate(true);
      }
      // Bullet moves only the body, and its triggers are separate objects, so they are brought
      // along here.
      if (!e.triggers.empty()) placeAttached(e);
    } else if (b.isKinematicObject()) {
      e.kinematicVelocity = btVector3(0, 0, 0);
      if (e.poseDirty || frameMoves) {
        // Bullet derives a kinematic body's velocity from the interpolation transform: set it
        // so that the velocity is the body's own motion minus the frame's.
        btTransform now = toBullet(e.worldPose);
        // A body resting at world x = 101, with the origin at 100, a frame velocity of 5 and dt of
        // 0.02, has now at 1 and before at 1.1. Bullet derives -0.1 / 0.02 = -5.
        btTransform before(e.previousPose.getBasis(),
                           e.previousPose.getOrigin() - frameOrigin_ + newFrameVelocity * dt);
        b.setWorldTransform(now);
        b.setInterpolationWorldTransform(before);
        // Bullet reads a kinematic body's pose back from its motion state, so an old one there
        // would undo the move.
        if (e.motion) e.motion->setWorldTransform(now);
        // In world terms, for velocity; it needs previousPose before the next line overwrites it.
        e.kinematicVelocity = (e.worldPose.getOrigin() - e.previousPose.getOrigin()) / dt;
        e.previousPose = e.worldPose;
        e.poseDirty = false;
        placeAttached(e);
      }
    } else if (e.poseDirty) {
      // Bodies are static in Bullet only when referenceFrame is off, where the frame does not move
      // and the world pose serves unchanged.
      b.setWorldTransform(e.worldPose);
      b.setInterpolationWorldTransform(e.worldPose);
      if (e.motion) e.motion->setWorldTransform(e.worldPose);
      e.previousPose = e.worldPose;
      e.poseDirty = false;
      placeAttached(e);
      // Static bodies sleep, and the step's box update skips sleepers unless forceUpdateAllAabbs
      // is set.
      updateAabbs(e);
    }
  }
  frameVelocity_ = newFrameVelocity;
}

void World::step(btScalar dt) {
  if (!(dt > 0))
    throw std::invalid_argument(fmt::format("physics: step: dt {} must be positive", dt));
  syncPoses(dt);
  // Both lists hold pointers gathered during the last step, which must not be read after the next
  // one changes the pairs.
  bt_->dispatcher.watched.clear();
  bt_->dispatcher.touching.resize(0);
  // Zero substeps makes Bullet take one step of exactly dt, with no leftover time carried to the
  // next call.
  bt_->world->stepSimulation(dt, 0, dt);
  // Bullet has just simulated with this frame velocity, so the origin catches up afterwards: 5 m/s
  // over 0.02 s adds 0.1 to the world position of everything.
  frameOrigin_ += frameVelocity_ * dt;
  if (frameMode()) {
    Entry& ref = entry(reference_, "step");
    // Taken back from the frame, so that the next move is measured from where the frame really is.
    if (!ref.dynamic()) ref.worldPose = toWorld(ref.body->getWorldTransform());
  }
  collectEvents();
}

// Touching pairs from the contact manifolds; new ones are enters, missing ones exits.
void World::collectEvents() {
  // Which collider of a body a contact point is on: a part knows, a compound tells by index.
  auto childOf = [](const btCollisionObject* o, int index) {
    int part = o->getUserIndex2();
    auto* e = static_cast<const Entry*>(o->getUserPointer());
    int child = part <= -2 ? -2 - part : index;
    // An index that names no solid, such as -1 for a shape without children, counts as collider 0.
    return child >= 0 && std::size_t(child) < e->solids.size() ? child : 0;
  };
  auto& current = bt_->current;
  auto& previous = bt_->previous;
  current.clear();
  std::vector<Pair> found;
  found.reserve(pairs_.size() + 16);
  auto add = [&](const Pair& p) {
    // Several contact points on the same collider share a key, so only the first makes a pair.
    if (current.insert(keyOf(p))) found.push_back(p);
  };
  auto addTrigger = [&](const Entry::Trigger& t, const btCollisionObject* other,
                        const btPersistentManifold& m, bool otherIsBody0) {
    const auto* oe = static_cast<const Entry*>(other->getUserPointer());
    int ot = other->getUserIndex2();
    if (ot >= 0) {
      const auto& t2 = oe->triggers[ot];
      // When two triggers meet, visit calls this once from each side, so each of them gets an
      // event with itself as self.
      add({t.serial, t2.serial, 0, {EventKind::TriggerEnter, t.user, t2.user}});
      return;
    }
    // A trigger pairs with each collider touched, so all the points are looked at.
    for (int i = 0; i < m.getNumContacts(); ++i) {
      const btManifoldPoint& cp = m.getContactPoint(i);
      int child = childOf(other, otherIsBody0 ? cp.m_index0 : cp.m_index1);
      add({t.serial,
           oe->serial,
           std::uint32_t(child),
           {EventKind::TriggerEnter, t.user, oe->solidUser(child)}});
    }
  };

  auto visit = [&](const btPersistentManifold& m) {
    if (!m.getNumContacts()) return;
    const btCollisionObject* o0 = m.getBody0();
    const btCollisionObject* o1 = m.getBody1();
    const auto* e0 = static_cast<const Entry*>(o0->getUserPointer());
    const auto* e1 = static_cast<const Entry*>(o1->getUserPointer());
    int t0 = o0->getUserIndex2(), t1 = o1->getUserIndex2();
    if (t0 >= 0 || t1 >= 0) {
      if (t0 >= 0) addTrigger(e0->triggers[t0], o1, m, false);
      if (t1 >= 0) addTrigger(e1->triggers[t1], o0, m, true);
      return;
    }
    if (!e0->reportCollisions && !e1->reportCollisions) return;
    // Two bodies that are not dynamic report no collision; their triggers were dealt with above.
    if (!e0->dynamic() && !e1->dynamic()) return;
    const btManifoldPoint& cp = m.getContactPoint(0);
    // Bullet may hand over the two bodies in either order. Putting the older serial first keeps
    // the key the same from step to step.
    bool ordered = e0->serial < e1->serial;
    std::uint64_t u0 = e0->solidUser(childOf(o0, cp.m_index0));
    std::uint64_t u1 = e1->solidUser(childOf(o1, cp.m_index1));
    // Flipped along with the order, so that the normal points from other towards self.
    btVector3 normal = ordered ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    // One pair stands for both bodies, however many of their colliders touch. step has already
    // advanced frameOrigin_, so the position is in the world as it is after the step.
    add({ordered ? e0->serial : e1->serial,
         ordered ? e1->serial : e0->serial,
         kCollisionPair,
         {EventKind::CollisionEnter, ordered ? u0 : u1, ordered ? u1 : u0,
          cp.getPositionWorldOnB() + frameOrigin_, normal}});
  };
  btManifoldArray manifolds;
  for (btBroadphasePair* pair : bt_->dispatcher.watched) {
    // getAllContactManifolds appends, so the last pair's manifolds must go first.
    manifolds.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) visit(*manifolds[i]);
  }

  // Events last until the next step replaces them.
  events_.clear();
  // If P and Q touched last step and Q and R touch now, R enters, Q is silent and P exits. Only
  // trigger pairs get an exit.
  for (const Pair& p : found)
    if (!previous.contains(keyOf(p))) events_.push_back(p.event);
  for (const Pair& p : pairs_)
    if (p.child != kCollisionPair && !current.contains(keyOf(p)))
      events_.push_back({EventKind::TriggerExit, p.event.self, p.event.other});
  // pairs_ and previous change together, so that both describe this step when the next one or
  // forgetPairs reads them.
  pairs_.swap(found);
  std::swap(previous, current);
}

}  // namespace engine::physics
