#pragma once
// Keeps a physics::World in step with the scene's rigid bodies and colliders and reports
// its contacts to the scripts.
//
// Each fixed step: bodies whose colliders, activity or hierarchy changed are rebuilt;
// kinematic and static bodies take their transforms; the world steps; dynamic bodies write
// their poses back (parents first); trigger enter/exit and collision enter go to the
// scripts of both objects (and of the bodies' objects when the colliders sit on children).
//
// Leaving the world is silent: a collider that is destroyed or deactivated while inside a
// trigger produces no exit (removal zones count balls on exit, and a ball destroyed inside
// one must not count twice). A layer change re-filters at once; pairs it separates exit.
//
// Project settings, section "physics" (all optional):
//   {"solver": "tuned" | "bulletDefault", "gravity": [0, -9.81, 0],
//    "ignoreLayerCollisions": [[6, 17], ...]}
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/handle.h"
#include "engine/physics/world.h"
#include "engine/runtime.h"

namespace engine {

namespace physics {
struct LayerPair {
  int a = 0, b = 0;
};
}  // namespace physics

// [6, 17]: two layers in 0..31.
template <>
struct FieldCodec<physics::LayerPair> {
  static FieldType type() { return {FieldKind::Array, "[layer, layer]"}; }
  static void read(physics::LayerPair& out, const Json& v, FieldContext& context);
  static Json write(const physics::LayerPair& v) { return Json::array({v.a, v.b}); }
};

enum class PhysicsSolver { Tuned, BulletDefault };

}  // namespace engine

ENGINE_ENUM(engine::PhysicsSolver, "tuned", "bulletDefault");

namespace engine {

// The project settings' "physics" section; every key is optional, others are refused.
struct PhysicsSettingsSection {
  PhysicsSolver solver = PhysicsSolver::Tuned;
  Vector3 gravity{0, -9.81f, 0};
  std::vector<physics::LayerPair> ignoreLayerCollisions;
  ENGINE_RECORD(PhysicsSettingsSection, kOnlyDeclaredFields, ENGINE_FIELD(solver),
                ENGINE_FIELD(gravity), ENGINE_FIELD(ignoreLayerCollisions));
};

class Collider;
class RigidBody;
class GameObject;

struct PhysicsBodyRecord {
  physics::BodyId id = physics::kNoBody;
  GameObject* owner = nullptr;
  RigidBody* rigidBody = nullptr;  // null: static geometry
  std::vector<Collider*> colliders;
  std::vector<physics::ColliderDesc> descs;
  int depth = 0;             // hierarchy depth, for writing poses back parents first
  bool followsBody = false;  // static or kinematic under a dynamic body
  Vector3 syncedPosition;
  Quaternion syncedRotation;
};

class PhysicsModule final : public EngineModule {
 public:
  // Without settings the project's "physics" section decides (tuned when absent).
  PhysicsModule();
  explicit PhysicsModule(const physics::Settings& settings);
  ~PhysicsModule() override;

  // The current runtime's module, or null when it has none (or there is no runtime).
  static PhysicsModule* current();

  // Reads the "physics" section of the project settings in `file`; throws AssetError naming
  // the file and the field ("project.json: /physics/gravity: expected [x, y, z], ...").
  static physics::Settings settingsFrom(const Json& section,
                                        const std::string& file = ProjectSettings::kAssetPath);

  physics::World& world() { return *world_; }  // made when the module is added
  // Simulate in this body's frame (see physics::World::setReferenceBody); null for none.
  void setReferenceBody(RigidBody* body);

  // Brings pending changes into the world (done before every step and every body call).
  void flush();

  void onInstall(Runtime& runtime) override;
  void onFixedStep(float dt) override;
  void onSceneUnloading() override;
  void hashState(StateHasher& hasher) const override;

  // Called by the components.
  void markDirty(Collider& collider);
  void markDirty(RigidBody& body);
  void forget(Collider& collider);
  void forget(RigidBody& body);
  physics::BodyId bodyOf(RigidBody& body);
  void kinematicChanged() { chooseReference(); }

 private:
  void markOwnerDirty(GameObject& owner);
  void chooseReference();
  void refresh(GameObject& owner);
  void removeRecord(PhysicsBodyRecord& record);
  void syncTransforms();
  void writeBack();
  void dispatch();
  Collider* colliderFromUser(std::uint64_t user) const;
  std::uint64_t slotFor(Collider& collider);
  physics::ColliderDesc describe(const Collider& collider, const GameObject& owner) const;
  physics::BodyDesc describeBody(const PhysicsBodyRecord& record) const;

  physics::Settings settings_;
  std::unique_ptr<physics::World> world_;
  std::vector<std::unique_ptr<PhysicsBodyRecord>> records_;
  std::unordered_map<GameObject*, PhysicsBodyRecord*> byOwner_;
  std::vector<GameObject*> dirtyOwners_;
  struct Slot {
    Handle<Collider> collider;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  Handle<RigidBody> reference_;                // set explicitly
  std::vector<Handle<RigidBody>> candidates_;  // marked isReferenceFrame, in creation order
  bool sorted_ = true;
  bool fromProject_ = false;
};

}  // namespace engine
