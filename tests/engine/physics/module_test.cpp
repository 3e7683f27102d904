// Rigid bodies and colliders as scene components, driven by the physics module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_module.h"
#include "engine/scene.h"
#include "engine/support.h"

using namespace engine;

namespace {

// A function-local static outlives the fixture, so lines from one test would leak into the next if
// SetUp did not clear it. Callbacks append in the order they run, which lets the tests compare the
// order as well as the content.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Writes "<receiver> <event> <other object>" for every contact callback.
struct Recorder : Script {
  void note(const char* what, const GameObject& other) {
    journal().push_back(gameObject().name() + " " + what + " " + other.name());
  }
  void OnTriggerEnter(Collider& other) override { note("enter", other.gameObject()); }
  void OnTriggerExit(Collider& other) override { note("exit", other.gameObject()); }
  // The word tells whether the other side has a RigidBody: a floor hit by a ball logs "floor
  // hit-body ball", while the ball, meeting a collider without a body, logs "ball hit floor".
  void OnCollisionEnter(const Collision& c) override {
    note(c.rigidBody ? "hit-body" : "hit", *c.gameObject);
  }
};

class PhysicsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    world.runtime->addModule<PhysicsModule>();
  }
  // Each frame is 0.02 s long, so steps(100) covers 2 s.
  void steps(int n) { world.frames(n, 0.02f); }

  // With a radius of 0.25, a ball at rest on a surface at y = 0 has its centre at y = 0.25, the
  // height the landing tests expect.
  GameObject& ball(const char* name, Vector3 at, int layer = 0) {
    GameObject& o = world.scene().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(at);
    o.addComponent<RigidBody>();
    o.addComponent<SphereCollider>().radius = 0.25f;
    o.addComponent<Recorder>();
    return o;
  }
  // No RigidBody is added, so the box stays where it is put. Size is the full extent: at y = -0.25
  // with a height of 0.5, the top face is at y = 0.
  GameObject& box(const char* name, Vector3 at, Vector3 size, bool trigger, int layer = 0) {
    GameObject& o = world.scene().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(at);
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    o.addComponent<Recorder>();
    return o;
  }

  enginetest::TestWorld world;
};

TEST_F(PhysicsModuleTest, BothObjectsHearATriggerEnterAndExitOnce) {
  box("zone", {0, 0, 0}, {4, 1, 4}, true);
  ball("ball", {0, 3, 0});
  steps(100);
  // The zone spans y -0.5 to 0.5, so the ball's centre is near 0.75 on entry and near -0.75 on
  // exit. Comparing the whole journal also proves that no event repeats during the frames in
  // between.
  EXPECT_EQ(journal(), (std::vector<std::string>{"zone enter ball", "ball enter zone",
                                                 "zone exit ball", "ball exit zone"}));
}

TEST_F(PhysicsModuleTest, ALandingReachesBothSidesWithTheOtherBody) {
  box("floor", {0, -0.25f, 0}, {20, 0.5f, 20}, false);
  GameObject& b = ball("ball", {0, 1, 0});
  steps(100);
  // The ball stays in contact for the rest of the run, yet each side logs a single hit: a lasting
  // contact is not reported again.
  EXPECT_EQ(journal(), (std::vector<std::string>{"floor hit-body ball", "ball hit floor"}));
  EXPECT_NEAR(b.transform().position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsModuleTest, ABallDestroyedInsideARemovalZoneMakesNoExit) {
  box("zone", {0, 0, 0}, {4, 4, 4}, true);
  GameObject& b = ball("ball", {0, 0, 0});
  // Gravity is off so that the ball cannot leave the zone by falling; an exit could then come only
  // from the destruction.
  b.getComponent<RigidBody>()->useGravity = false;
  steps(3);
  // The two lines are the enter as heard by each side. Without them the later count would prove
  // nothing, hence the ASSERT.
  ASSERT_EQ(journal().size(), 2u);
  world.scene().destroy(b);
  steps(5);
  EXPECT_EQ(journal().size(), 2u) << journal().back();
}

TEST_F(PhysicsModuleTest, ADeactivatedBallMakesNoExitAndEntersAgainWhenBack) {
  box("zone", {0, 0, 0}, {4, 4, 4}, true);
  GameObject& b = ball("ball", {0, 0, 0});
  b.getComponent<RigidBody>()->useGravity = false;
  steps(3);
  b.setActive(false);
  steps(3);
  // Still the two enter lines: deactivation, like destruction, must not be reported to either side
  // as an exit.
  EXPECT_EQ(journal().size(), 2u);
  b.setActive(true);
  steps(3);
  EXPECT_EQ(journal().back(), "ball enter zone");
}

TEST_F(PhysicsModuleTest, SettingAnObjectsLayerRefiltersItsColliders) {
  ProjectSettings settings;
  settings.sections["physics"] = Json::parse(R"({"ignoreLayerCollisions": [[17, 3]]})");
  // The layer matrix comes from the project settings passed to the constructor, so this test
  // builds its own world instead of using the fixture's.
  enginetest::TestWorld own(settings);
  own.runtime->addModule<PhysicsModule>();
  GameObject& floor = own.scene().createObject("floor");
  floor.setLayer(3);
  floor.transform().setPosition({0, -0.25f, 0});
  floor.addComponent<BoxCollider>().size = {20, 0.5f, 20};
  GameObject& b = own.scene().createObject("ball");
  b.setLayer(6);
  b.transform().setPosition({0, 0.5f, 0});
  b.addComponent<RigidBody>();
  b.addComponent<SphereCollider>().radius = 0.25f;
  own.frames(50, 0.02f);
  EXPECT_NEAR(b.transform().position().y, 0.25f, 0.02f);
  // By now the ball rests on the floor, so the change must break a contact that already exists,
  // not just filter new ones. Layers 17 and 3 ignore each other, and the ball drops through.
  b.setLayer(17);
  own.frames(50, 0.02f);
  EXPECT_LT(b.transform().position().y, -1);
}

TEST_F(PhysicsModuleTest, KinematicAndBackKeepsThePoseAndStops) {
  GameObject& b = ball("ball", {0, 5, 0});
  RigidBody& rb = *b.getComponent<RigidBody>();
  rb.setVelocity({4, 0, 0});
  steps(5);
  Vector3 at = b.transform().position();
  rb.setKinematic(true);
  // No frame runs between the two switches, so the stop must take effect inside the calls
  // themselves; the velocity is read straight after.
  rb.setKinematic(false);
  EXPECT_EQ(rb.velocity(), Vector3{});
  rb.setVelocity({-20, -2, 0});
  EXPECT_NEAR(rb.velocity().x, -20, 1e-4);
  // Exact equality is fair here: no frame has run since the position was taken, so neither the
  // switches nor the new velocity may have moved the ball.
  EXPECT_EQ(b.transform().position(), at);
}

// A gate under a moving (kinematic) level object meets a ball standing in its way.
TEST_F(PhysicsModuleTest, AColliderOnAChildOfAMovingBodyFollowsIt) {
  GameObject& level = world.scene().createObject("level");
  level.addComponent<RigidBody>().isKinematic = true;
  GameObject& gate = world.scene().createObject("gate", &level.transform());
  // The gate has no RigidBody of its own, so its collider belongs to the body on the parent, while
  // its Recorder must still hear the contact.
  gate.transform().setLocalPosition({3, 0, 0});
  auto& c = gate.addComponent<BoxCollider>();
  c.size = {0.5f, 2, 2};
  c.isTrigger = true;
  gate.addComponent<Recorder>();
  GameObject& b = ball("ball", {10, 0, 0});
  b.getComponent<RigidBody>()->useGravity = false;
  // The loop stops at the first event, which leaves the gate where it was at contact. Faces meet
  // when its centre is at 10 - 0.25 - 0.25 = 9.5, that is at i = 26 (3 + 6.5), within the 0.6
  // allowed below.
  for (int i = 1; i <= 40 && journal().empty(); ++i) {
    level.transform().setPosition({0.25f * float(i), 0, 0});
    steps(1);
  }
  ASSERT_FALSE(journal().empty());
  EXPECT_EQ(journal().front(), "gate enter ball");
  EXPECT_NEAR(gate.transform().position().x, 10, 0.6f);
}

// A dying object's hooks run while it still looks active; no body may be made for it then.
TEST_F(PhysicsModuleTest, DestroyingABodyWithChildCollidersAndBallsUnderItIsClean) {
  GameObject& level = world.scene().createObject("level");
  GameObject& pan = world.scene().createObject("pan", &level.transform());
  pan.addComponent<RigidBody>().isKinematic = true;
  GameObject& floor = world.scene().createObject("floor", &pan.transform());
  floor.addComponent<BoxCollider>().size = {4, 0.5f, 4};
  for (int i = 0; i < 3; ++i) {
    GameObject& b = ball("ball", {0, 1.0f + float(i), 0});
    // The level sits at the origin, so the ball's local and world positions are the same under it.
    b.transform().setParent(&level.transform());
  }
  steps(30);
  // One call takes down the kinematic body, the collider on its child and the balls beside it, all
  // in a world that has already been stepping with them.
  world.scene().destroy(level);
  steps(10);
  GameObject& again = ball("again", {0, 1, 0});
  steps(10);
  EXPECT_LT(again.transform().position().y, 1) << "the world goes on after the destruction";
}

TEST_F(PhysicsModuleTest, BallsOnTheReferencePanRideWithIt) {
  GameObject& pan = world.scene().createObject("pan");
  auto& rb = pan.addComponent<RigidBody>();
  rb.useGravity = false;
  rb.isReferenceFrame = true;
  // Only movement along Y stays free, so the pan can rise but neither drift nor tilt under the
  // ball.
  rb.constraints = {RigidbodyConstraint::FreezePositionX, RigidbodyConstraint::FreezePositionZ,
                    RigidbodyConstraint::FreezeRotation};
  auto& floor = pan.addComponent<BoxCollider>();
  floor.size = {6, 0.5f, 6};
  // The centre offset puts the floor's top face at the pan's origin, so a resting ball is 0.25
  // above the pan's position.
  floor.center = {0, -0.25f, 0};
  GameObject& b = ball("ball", {0, 0.25f, 0});
  steps(20);
  for (int i = 0; i < 50; ++i) {
    // Set anew before each frame, the speed gives 50 x 0.02 s x 2 = 2 m of rise, and the ball
    // should end at 2 + 0.25.
    rb.setVelocity({0, 2, 0});
    steps(1);
  }
  EXPECT_NEAR(pan.transform().position().y, 2, 1e-3);
  EXPECT_NEAR(b.transform().position().y, 2.25f, 0.03f);
  // Poses and velocities read in world terms even though the pan is the reference frame: a ball at
  // rest on it shows the pan's speed of 2, not 0.
  EXPECT_NEAR(b.getComponent<RigidBody>()->velocity().y, 2, 0.05f);
  EXPECT_EQ(PhysicsModule::current()->world().referenceBody(),
            PhysicsModule::current()->bodyOf(rb));
}

// A bouncer's kick: a ball hit on the reference pan is switched kinematic and back, then
// given a new velocity, all inside the collision callback.
struct Kicker : Script {
  void OnCollisionEnter(const Collision& c) override {
    if (!c.rigidBody) return;
    c.rigidBody->setKinematic(true);
    c.rigidBody->setKinematic(false);
    // The velocity has to come last, because switching to kinematic and back clears it.
    c.rigidBody->setVelocity({0, 5, 0});
    ++kicks;
  }
  int kicks = 0;
};

TEST_F(PhysicsModuleTest, SwitchingABallKinematicAndBackOnTheReferencePanIsSafe) {
  GameObject& level = world.scene().createObject("level");
  GameObject& pan = world.scene().createObject("pan", &level.transform());
  auto& rb = pan.addComponent<RigidBody>();
  rb.useGravity = false;
  rb.isReferenceFrame = true;
  rb.constraints = {RigidbodyConstraint::FreezePositionX, RigidbodyConstraint::FreezePositionZ,
                    RigidbodyConstraint::FreezeRotation};
  GameObject& floorObject = world.scene().createObject("floor", &pan.transform());
  auto& floor = floorObject.addComponent<BoxCollider>();
  floor.size = {6, 0.5f, 6};
  floor.center = {0, -0.25f, 0};
  // The script sits on the pan with the RigidBody, while the collider is on the child. The kick
  // count checked at the end shows that hits on the child reach it.
  auto& kicker = pan.addComponent<Kicker>();
  std::vector<GameObject*> balls;
  for (int i = 0; i < 5; ++i) {
    // Balls start 0.6 apart in x, wider than their 0.5 diameter, and 1 m apart in height, so they
    // arrive one after another.
    balls.push_back(&ball("ball", {0.6f * float(i) - 1.2f, 1.0f + float(i), 0}));
    balls.back()->transform().setParent(&level.transform());
  }
  for (int i = 0; i < 100; ++i) {
    // Ten frames up and ten down move the pan 0.2 m each way, so balls meet it both rising and
    // sinking.
    rb.setVelocity({0, i % 20 < 10 ? 1.0f : -1.0f, 0});
    steps(1);
  }
  EXPECT_GT(kicker.kicks, 0);
  // A broken solver state would show up as NaN or infinity, which a plain range check could word
  // less clearly.
  for (GameObject* b : balls) EXPECT_TRUE(std::isfinite(b->transform().position().y));
}

// A pipe level: the second pan waits kinematic while the first is in play, then takes over.
TEST_F(PhysicsModuleTest, TheMovingPanIsTheFrameAndTheWaitingOneTakesOver) {
  auto pan = [&](const char* name, bool kinematic) -> RigidBody& {
    GameObject& o = world.scene().createObject(name);
    auto& rb = o.addComponent<RigidBody>();
    rb.useGravity = false;
    rb.isReferenceFrame = true;
    rb.isKinematic = kinematic;
    o.addComponent<BoxCollider>().size = {6, 0.5f, 6};
    return rb;
  };
  // The waiting pan is created first, so choosing the frame by creation order alone would pick the
  // wrong one.
  RigidBody& second = pan("second", true);
  RigidBody& first = pan("first", false);
  steps(1);
  physics::World& w = PhysicsModule::current()->world();
  EXPECT_EQ(w.referenceBody(), PhysicsModule::current()->bodyOf(first));
  world.scene().destroy(first.gameObject());
  second.setKinematic(false);
  // The frame body is checked after a step in both halves, once the module has had a frame to take
  // up the change.
  steps(1);
  EXPECT_EQ(w.referenceBody(), PhysicsModule::current()->bodyOf(second));
}

TEST(PhysicsSettings, TheProjectSectionIsReadAndCheckedField) {
  physics::Settings s = PhysicsModule::settingsFrom(Json::parse(
      R"({"solver": "bulletDefault", "gravity": [0, -20, 0], "ignoreLayerCollisions": [[6, 17]]})"));
  EXPECT_EQ(s.solverIterations, 10);
  EXPECT_FLOAT_EQ(s.gravity.y(), -20);
  // The pair is written as [6, 17] and asked as (17, 6): an ignored pair holds in both directions,
  // and layer 6 still collides with itself.
  EXPECT_FALSE(s.layers.collides(17, 6));
  EXPECT_TRUE(s.layers.collides(6, 6));
  // A null section is not an error; it gives the tuned defaults.
  EXPECT_EQ(PhysicsModule::settingsFrom(Json()).solverIterations,
            physics::Settings::tuned().solverIterations);
  struct Bad {
    const char* json;
    const char* message;
  };
  // Messages are compared whole, path included. In the third case the path ends in /1 because the
  // first pair is valid and the second holds 40, beyond the last layer, 31.
  for (
      const Bad& bad :
      {Bad{R"({"solver": "fast"})",
           R"(project.json: /physics/solver: PhysicsSolver has no value "fast" (one of tuned, bulletDefault))"},
       Bad{R"({"gravity": [0, 1]})",
           "project.json: /physics/gravity: expected [x, y, z], got an array of 2"},
       Bad{R"({"ignoreLayerCollisions": [[6, 17], [6, 40]]})",
           "project.json: /physics/ignoreLayerCollisions/1: layers are 0..31, got [6, 40]"},
       Bad{R"({"layers": 1})",
           "project.json: /physics/layers: unknown field (known: solver, gravity, "
           "ignoreLayerCollisions)"},
       Bad{"[]", "project.json: /physics: expected an object, got an array of 0"}}) {
    try {
      PhysicsModule::settingsFrom(Json::parse(bad.json));
      // ADD_FAILURE records the miss and lets the remaining cases run, where FAIL would leave the
      // test.
      ADD_FAILURE() << bad.json;
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()), bad.message);
    }
  }
}

TEST(PhysicsMaterialAsset, LoadsAndNamesTheFileAndFieldOnError) {
  enginetest::TempAssets assets;
  assets.write("materials/bouncy.json", R"({"friction": 0.2, "restitution": 0.9})");
  assets.write("materials/bad.json", R"({"friction": "high"})");
  Resources resources(assets.root());
  auto m = PhysicsMaterial::loadAsset(resources, "materials/bouncy.json");
  EXPECT_FLOAT_EQ(m->friction, 0.2f);
  EXPECT_FLOAT_EQ(m->restitution, 0.9f);
  try {
    PhysicsMaterial::loadAsset(resources, "materials/bad.json");
    FAIL();
  } catch (const AssetError& e) {
    // The error carries the path as it was passed to loadAsset, not the temporary folder's full
    // path.
    EXPECT_EQ(e.file(), "materials/bad.json");
    EXPECT_EQ(e.field(), "friction");
  }
}

}  // namespace
