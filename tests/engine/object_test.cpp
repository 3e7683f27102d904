/*
 * Checks the object tree and the maths beneath it: reparenting, change flags, rotations, component
 * lookup, layers and the link between an object and an entity. The tests build small hierarchies
 * in a test world and read results through transforms and game objects. Most effects are visible
 * at once; the entity test also runs a frame, because an object lets go of its entity when it is
 * really destroyed.
 */
#include <gtest/gtest.h>

#include "ecs/context.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "param_name.h"
#include "support.h"

using namespace engine;

namespace {

void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct PoseCase {
  const char* name;
  Vector3 parentPosition;
  Vector3 parentEuler;
  Vector3 parentScale;
};

class SetParentTest : public ::testing::TestWithParam<PoseCase> {};

TEST_P(SetParentTest, KeepsTheWorldPoseOrTheLocalPose) {
  enginetest::TestWorld world;
  const PoseCase& c = GetParam();
  GameObject& parent = world.scene().createObject("parent");
  parent.transform().setLocalPosition(c.parentPosition);
  parent.transform().setLocalEulerAngles(c.parentEuler);
  parent.transform().setLocalScale(c.parentScale);

  GameObject& child = world.scene().createObject("child");
  child.transform().setPosition({1, 2, 3});
  child.transform().setRotation(Quaternion::euler(10, 20, 30));
  // Taken while the child is still a root, as the reference for the world rotation after
  // reparenting.
  Quaternion worldRotation = child.transform().rotation();

  // By default the world pose is kept and the local one recomputed: under the "moved" parent at
  // {5, -3, 2} the local position becomes {-4, 5, 1}.
  child.transform().setParent(&parent.transform());
  expectNear(child.transform().position(), {1, 2, 3});
  // Compared by angle, because a quaternion and its negative are the same rotation although their
  // components differ.
  EXPECT_LT(Quaternion::angle(child.transform().rotation(), worldRotation), 0.1f);
  ASSERT_EQ(parent.transform().childCount(), 1u);
  EXPECT_EQ(&parent.transform().child(0), &child.transform());

  // Back to the root keeping the pose, then under the parent keeping the local pose.
  child.transform().setParent(nullptr);
  expectNear(child.transform().position(), {1, 2, 3});
  // With false the local position stays {1, 2, 3} and the world position changes, to {6, -1, 5} in
  // the "moved" case. The detour over the root matters: there local and world pose are equal.
  child.transform().setParent(&parent.transform(), false);
  expectNear(child.transform().localPosition(), {1, 2, 3});
  expectNear(child.transform().position(), parent.transform().transformPoint({1, 2, 3}));
}

// The parent scales are uniform. An uneven scale above a turned child would shear it, which
// position, rotation and scale cannot express.
INSTANTIATE_TEST_SUITE_P(Poses, SetParentTest,
                         ::testing::Values(PoseCase{"identity", {}, {}, {1, 1, 1}},
                                           PoseCase{"moved", {5, -3, 2}, {}, {1, 1, 1}},
                                           PoseCase{"turned", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
                                           PoseCase{"all", {4, 1, -7}, {30, 45, 60}, {2, 2, 2}}),
                         testnames::ByName());

TEST(TransformTest, ParentCannotBeADescendant) {
  enginetest::TestWorld world;
  GameObject& a = world.scene().createObject("a");
  GameObject& b = world.scene().createObject("b", &a.transform());
  // Both a descendant and the object itself are refused, since either would close a loop in the
  // tree.
  EXPECT_THROW(a.transform().setParent(&b.transform()), std::invalid_argument);
  EXPECT_THROW(a.transform().setParent(&a.transform()), std::invalid_argument);
  EXPECT_THROW(b.transform().child(0), std::out_of_range);
}

TEST(TransformTest, MovingAParentFlagsItsDescendants) {
  enginetest::TestWorld world;
  GameObject& a = world.scene().createObject("a");
  GameObject& b = world.scene().createObject("b", &a.transform());
  // Both flags are cleared first, so that what is read below comes from the moves alone.
  a.transform().setHasChanged(false);
  b.transform().setHasChanged(false);
  // Without marking, the move still reaches the child's world position; just the flags stay down.
  a.transform().setPosition({1, 0, 0}, /*markChanged=*/false);
  EXPECT_FALSE(b.transform().hasChanged());
  expectNear(b.transform().position(), {1, 0, 0});
  a.transform().setPosition({2, 0, 0});
  EXPECT_TRUE(a.transform().hasChanged());
  EXPECT_TRUE(b.transform().hasChanged());
  expectNear(b.transform().position(), {2, 0, 0});
}

TEST(MathTest, EulerAnglesRoundTrip) {
  for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{45, 0, 300}, Vector3{}}) {
    // Compares rotations and not the angles themselves, because different Euler triples can
    // describe the same rotation.
    Quaternion q = Quaternion::euler(e);
    Quaternion back = Quaternion::euler(q.eulerAngles());
    EXPECT_LT(Quaternion::angle(q, back), 0.05f) << e.x << " " << e.y << " " << e.z;
  }
  // Channels are scaled to 255: 0.92156863 * 255 = 235 is EB, and 0.0156863 * 255 = 4 is 04, with
  // its leading zero kept.
  EXPECT_EQ(Color(1.0f, 0.92156863f, 0.0156863f).toHexRgb(), "FFEB04");
}

struct Marker : Script {};
struct OtherMarker : Script {};

TEST(GameObjectTest, FindsComponentsInChildrenDepthFirstAndSkipsInactive) {
  enginetest::TestWorld world;
  GameObject& root = world.scene().createObject("root");
  GameObject& a = world.scene().createObject("a", &root.transform());
  GameObject& a1 = world.scene().createObject("a1", &a.transform());
  GameObject& b = world.scene().createObject("b", &root.transform());
  auto& deep = a1.addComponent<Marker>();
  auto& shallow = b.addComponent<Marker>();
  // Depth first reaches a1 through a before it comes to b, although b is closer to the root.
  // Switching off a hides a1 as well.
  EXPECT_EQ(root.getComponentInChildren<Marker>(), &deep);
  EXPECT_EQ(root.getComponentsInChildren<Marker>().size(), 2u);
  a.setActive(false);
  EXPECT_EQ(root.getComponentInChildren<Marker>(), &shallow);
  EXPECT_EQ(root.getComponentInChildren<Marker>(true), &deep);
  EXPECT_EQ(root.getComponentInChildren<OtherMarker>(), nullptr);
  // The search upwards starts at the object itself, so it finds a1's own transform and not that of
  // a.
  EXPECT_EQ(a1.getComponentInParent<Transform>(), &a1.transform());
  EXPECT_EQ(world.scene().find("root/a/a1"), &a1);
  EXPECT_EQ(a1.path(), "root/a/a1");
}

TEST(GameObjectTest, LayerMustBeAPhysicsLayer) {
  enginetest::TestWorld world;
  GameObject& o = world.scene().createObject("ball");
  o.setLayer(17);
  EXPECT_EQ(o.layer(), 17);
  // Valid layers end at 31. A refused value leaves the previous layer in place.
  EXPECT_THROW(o.setLayer(32), std::out_of_range);
  EXPECT_THROW(o.setLayer(-1), std::out_of_range);
  EXPECT_EQ(o.layer(), 17);
}

struct LinkedEntity : ecs::Entity {};

TEST(GameObjectTest, ALinkedObjectHoldsItsEntityUntilItIsDestroyed) {
  // Declared before the world, so it is destroyed after it and outlives the objects that hold its
  // entities.
  ecs::Context<LinkedEntity> context(ecs::ContextInfo{"Objects", {}, {}, 0});
  enginetest::TestWorld world;
  GameObject& o = world.scene().createObject("linked");
  ecs::Entity* entity = context.createEntity();
  o.linkEntity(entity);
  EXPECT_TRUE(entity->isOwnedBy(&o));
  // One object holds one entity; a second link is refused. The entity created for this attempt
  // stays alive in the context, so it does not count as reusable below.
  EXPECT_THROW(o.linkEntity(context.createEntity()), std::logic_error);
  entity->destroy();  // still held by the object: not reused yet
  EXPECT_EQ(context.reusableEntitiesCount(), 0u);
  world.scene().destroy(o);
  // Destroying the object gives up the last hold on the entity, which now becomes reusable.
  world.frames(1);
  EXPECT_EQ(context.reusableEntitiesCount(), 1u);
}

}  // namespace
