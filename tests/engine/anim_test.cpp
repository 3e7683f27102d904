/*
 * Runs the animator and the particle system through frames of chosen length and checks the
 * transforms, particle lists and draw batches that result. The animator tests share a small rig
 * whose clips and state machine are written as JSON before each test, then loaded through the
 * runtime's resources. The particle tests set up their systems in code, and those about
 * repeatability build a fresh runtime for each run so that both start from the same state.
 * Expected values follow from the key times, gravity, drag and emission rates given here.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/presentation_fixture.h"
#include "engine/render/render_module.h"
#include "engine/resources.h"

namespace {

using engine::Animator;
using engine::ParticleSystem;
using engine::Vector3;

// The controller written here goes from Idle to Grow on the Final trigger, then to Scales once
// Grow has played to its end and SphereCount is above 0. Scales shows the same clip as Grow, but
// its position in the clip comes from SphereCount instead of the clock.
class AnimTest : public presentation_test::PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    // Bar's height runs from 0 to 4 in one second, so it is 4 times the clip time; Star switches
    // on at the half-second key. The tests' expected heights rest on these keys.
    writeAsset("animations/grow.json", R"({"length": 1, "tracks": [
      {"path": "Bar", "property": "scale", "keys": [{"time": 0, "value": [1, 0, 1]}, {"time": 1, "value": [1, 4, 1]}]},
      {"path": "Star", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]}]})");
    writeAsset("animations/idle.json", R"({"length": 2, "loop": true, "tracks": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [2, 0, 0]}]}]})");
    writeAsset("animations/final.json", R"({
      "parameters": [{"name": "Final", "type": "trigger"}, {"name": "SphereCount", "type": "float"}],
      "defaultState": "Idle",
      "states": [{"name": "Idle", "clip": "animations/idle.json"},
                 {"name": "Grow", "clip": "animations/grow.json"},
                 {"name": "Scales", "clip": "animations/grow.json", "timeParameter": "SphereCount"}],
      "transitions": [{"from": "Idle", "to": "Grow", "conditions": [{"parameter": "Final"}]},
                      {"from": "Grow", "to": "Scales", "exitTime": 1,
                       "conditions": [{"parameter": "SphereCount", "greater": 0}]}]})");
  }
  // The children's names must match the track paths in grow.json. The controller is assigned after
  // addComponent, with its asset loaded by hand, so the animator has no controller at the moment
  // it is created.
  Animator& animated() {
    engine::GameObject& root = object("Rig");
    object("Bar", &root);
    object("Star", &root);
    auto& animator = root.addComponent<Animator>();
    animator.controller.path = "animations/final.json";
    animator.controller.asset =
        runtime().resources().load<engine::AnimatorController>("animations/final.json");
    return animator;
  }
};

TEST_F(AnimTest, LoopingClipPlaysUntilTheTriggerThenTheOneShotHoldsItsEnd) {
  Animator& animator = animated();
  engine::Transform& rig = animator.transform();
  engine::Transform& bar = *rig.find("Bar");
  animator.advance(0);  // an animator given its controller after creation starts now
  EXPECT_EQ(animator.currentState(), "Idle");
  // The loop wraps 2.5 s to 0.5 s, and the track moves one unit a second, so x is near 0.5;
  // without the wrap it would be near 2.
  for (int i = 0; i < 150; ++i) frame(1.0f / 60);  // 2.5 s into a 2 s loop
  EXPECT_NEAR(rig.localPosition().x, 0.5f, 0.05f);

  animator.setTrigger("Final");
  // Both frames count in full towards Grow, the one that takes the trigger included: 0.5 s gives
  // height 2 and just reaches Star's key.
  frame(0.25f);  // frames stay under the 1/3 s cap
  frame(0.25f);
  EXPECT_EQ(animator.currentState(), "Grow");
  EXPECT_NEAR(bar.localScale().y, 2.0f, 1e-4);
  EXPECT_TRUE(rig.find("Star")->gameObject().activeSelf());
  frame(0.25f);
  frame(0.25f);
  frame(0.25f);
  EXPECT_NEAR(bar.localScale().y, 4.0f, 1e-4) << "a one-shot clip stays on its last key";
  EXPECT_EQ(animator.currentState(), "Grow") << "the float has not been set";
}

TEST_F(AnimTest, FloatParameterDrivesTheScaleDisplay) {
  Animator& animator = animated();
  animator.setTrigger("Final");
  // Four frames make 1.2 s, past the end of the one-second clip, so the exit time is met and only
  // the float condition still holds the machine in Grow.
  for (int i = 0; i < 4; ++i) frame(0.3f);
  animator.setFloat("SphereCount", 0.5f);  // 150 of 300 balls
  frame(1.0f / 60);
  EXPECT_EQ(animator.currentState(), "Scales");
  EXPECT_NEAR(animator.transform().find("Bar")->localScale().y, 2.0f, 1e-4);
  animator.setFloat("SphereCount", 1.7f);  // more than the maximum: the display stops full
  frame(1.0f / 60);
  EXPECT_NEAR(animator.transform().find("Bar")->localScale().y, 4.0f, 1e-4);
}

TEST_F(AnimTest, UnknownParametersAndBadAssetsNameTheirPlace) {
  Animator& animator = animated();
  try {
    animator.setTrigger("Finale");
    FAIL();
  } catch (const std::invalid_argument& e) {
    // The message has to name both the object and the parameter, so that a misspelling can be
    // traced to its rig.
    EXPECT_NE(std::string(e.what()).find("\"Rig\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Finale"), std::string::npos) << e.what();
  }
  struct Case {
    const char* json;
    const char* message;  // after the file's name
  };
  // Writes each case to a file of its own and loads it as a T: the whole message must match.
  int n = 0;
  // The first argument carries only a type: std::type_identity tells the lambda which asset to
  // load without constructing one. The counter n is captured by reference and runs on over both
  // calls, so no two cases share a file.
  auto expectErrors = [&](auto type, const auto& cases) {
    using Asset = typename decltype(type)::type;
    for (const Case& c : cases) {
      std::string path = "animations/bad" + std::to_string(n++) + ".json";
      writeAsset(path, c.json);
      try {
        runtime().resources().load<Asset>(path);
        ADD_FAILURE() << c.message;
      } catch (const engine::AssetError& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_EQ(std::string(e.what()), path + ": " + c.message);
      }
    }
  };
  // Each message opens with the path of the offending value inside the JSON. For key times 1 then
  // 0 the blame falls on keys/1, the entry that breaks the order.
  const Case clips[] = {
      {R"({"tracks": [{"property": "colour", "keys": [{"time": 0, "value": true}]}]})",
       R"(/tracks/0/property: AnimatedProperty has no value "colour" (one of position, scale, rotation, active))"},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 1, "value": [1, 1, 1]}, {"time": 0, "value": [1, 1, 1]}]}]})",
       "/tracks/0/keys/1/time: keys must be in time order"},
      {R"({"tracks": [{"property": true, "keys": []}]})",
       "/tracks/0/property: expected one of position, scale, rotation, active, got the value true"},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]}]}]})",
       "/tracks/0/keys/0/value: expected [x, y, z], got an array of 2"},
      {R"({"length": 0, "tracks": []})", "/length: expected a number above 0, got the number 0"},
  };
  expectErrors(std::type_identity<engine::AnimationClip>{}, clips);
  // A valid clip, so that the timeParameter case below can fail only on its missing parameter.
  writeAsset("animations/clip.json",
             R"({"tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]}]})");
  // In the Count case the parameter has no type, and the expected message shows that it is then
  // not a trigger, so a condition on it needs a comparison.
  const Case controllers[] = {
      {R"({"states": []})", "/states: expected a value that is not empty, got an array of 0"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})",
       R"(/transitions/0/to: no state "B")"},
      {R"({"parameters": [{"name": "Count"}], "states": [{"name": "A"}],
           "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "Count"}]}]})",
       R"(/transitions/0/conditions/0: "Count" is not a trigger: give greater, less or equals)"},
      {R"({"parameters": [{"name": "P", "type": "int"}], "states": [{"name": "A"}]})",
       R"(/parameters/0/type: ParameterType has no value "int" (one of trigger, bool, float))"},
      {R"({"states": [{"name": "A", "clip": "animations/none.json"}]})",
       R"(/states/0/clip: no AnimationClip asset "animations/none.json")"},
      {R"({"states": [{"name": "A", "clip": "animations/clip.json", "timeParameter": "T"}]})",
       R"(/states/0/timeParameter: no parameter "T")"},
  };
  expectErrors(std::type_identity<engine::AnimatorController>{}, controllers);
}

TEST_F(AnimTest, ParticleBurstFallsFadesAndDies) {
  engine::GameObject& o = object("Sparks");
  o.transform().setPosition({0, 10, 0});
  auto& sparks = o.addComponent<ParticleSystem>();  // plays on creation
  EXPECT_EQ(sparks.particleCount(), 30);
  EXPECT_TRUE(sparks.isPlaying());
  frame(0.25f);
  frame(0.25f);
  float meanY = 0;
  for (auto& p : sparks.particles()) meanY += p.position.y / float(sparks.particleCount());
  // Free fall over 0.5 s is 0.5 * 9.81 * 0.25, about 1.23; the factor 0.8 leaves room for the
  // pieces' starting speeds, so the mean must be below about 9.02.
  EXPECT_LT(meanY, 10 - 0.8f * 0.5f * 9.81f * 0.25f) << "gravity pulls the cloud down";
  const auto& list = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  ASSERT_EQ(list.batches.size(), 1u);
  EXPECT_TRUE(list.batches[0].transparent);
  EXPECT_EQ(list.batches[0].instances.size(), 30u);
  EXPECT_LT(list.batches[0].instances[0].color.a, 1.0f);
  // Ten frames of 0.2 s bring the total to 2.5 s, by which time the last spark must be gone.
  for (int i = 0; i < 10; ++i) frame(0.2f);
  EXPECT_FALSE(sparks.isAlive());
}

// Thin paper pieces that tumble, float on the air and shine in their palette's colours.
void makeConfetti(ParticleSystem& s) {
  s.unlit = true;
  // Sizes relative to the first axis: half as wide and a twentieth as thick. The draw list test
  // measures these ratios.
  s.proportions = {1, 0.5f, 0.05f};
  s.spin = 600;
  s.drag = 2;
  // Pure red and pure blue share no channel, so a piece of any blended colour can be told apart.
  s.palette = {{1, 0, 0, 1}, {0, 0, 1, 1}};
}

TEST_F(AnimTest, ConfettiLiveExactlyAsLongAsPlainPieces) {
  // How many pieces live is in the state hash: the look must not change it.
  auto liveCounts = [](bool confetti) {
    engine::RuntimeOptions options;
    options.settings = engine::ProjectSettings{};
    engine::Runtime run(options);
    engine::RuntimeScope current(run);
    engine::addPresentationModules(run);
    auto& s = run.scene().createObject("Burst").addComponent<ParticleSystem>();
    // The system already plays on creation, so its first particles are cleared before the settings
    // change and play starts it afresh.
    s.clear();
    s.burstCount = 60;
    s.rateOverTime = 40;
    s.duration = 0.5f;
    if (confetti) makeConfetti(s);
    s.play();
    std::vector<int> counts;
    // 100 frames are about 1.67 s, well past the 0.5 s of emission, so the counts cover both the
    // filling and the dying.
    for (int i = 0; i < 100; ++i) {
      run.frame(1.0f / 60);
      counts.push_back(s.particleCount());
    }
    return counts;
  };
  const auto plain = liveCounts(false);
  EXPECT_EQ(liveCounts(true), plain);
  EXPECT_GT(plain.front(), plain.back()) << "some have died";
}

TEST_F(AnimTest, ConfettiAreThinUnlitPiecesThatTumbleAndFloat) {
  auto& s = object("Confetti").addComponent<ParticleSystem>();
  s.clear();
  makeConfetti(s);
  // Long enough to outlast the 2.2 s of this test: no piece dies, so index i is the same piece in
  // both draw lists.
  s.startLifetime = 10;
  s.play();
  frame(0.1f);
  const auto& list = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  ASSERT_EQ(list.batches.size(), 1u);
  EXPECT_TRUE(list.batches[0].unlit);
  EXPECT_TRUE(list.batches[0].transparent);
  std::vector<engine::Matrix4> before;
  for (const auto& piece : list.batches[0].instances) {
    // The length of a model matrix column is the piece's size along that axis; rotation leaves it
    // unchanged, so the ratios hold while the piece tumbles.
    auto axis = [&](int c) {
      return Vector3(piece.model.at(0, c), piece.model.at(1, c), piece.model.at(2, c)).magnitude();
    };
    EXPECT_NEAR(axis(1) / axis(0), 0.5f, 1e-3);
    EXPECT_NEAR(axis(2) / axis(0), 0.05f, 1e-3);
    EXPECT_TRUE(piece.color.b == 0 || piece.color.r == 0) << "from the palette";
    before.push_back(piece.model);
  }
  frame(0.1f);
  const auto& later = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  int turned = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto& m = later.batches[0].instances[i].model;
    // The piece's long axis, unit length, before and after a tenth of a second.
    Vector3 a = Vector3(before[i].at(0, 0), before[i].at(1, 0), before[i].at(2, 0)).normalized();
    Vector3 b = Vector3(m.at(0, 0), m.at(1, 0), m.at(2, 0)).normalized();
    // A dot product below 0.999 means a turn of more than about 2.6 degrees.
    turned += Vector3::dot(a, b) < 0.999f;
  }
  EXPECT_EQ(turned, int(before.size())) << "every piece tumbles";
  // The air holds them back: they fall no faster than gravity over the drag.
  for (int i = 0; i < 120; ++i) frame(1.0f / 60);
  // Drag balances gravity at 9.81 / 2 = 4.905 downwards; with the tolerance, no piece may fall
  // faster than about 5.
  for (const auto& p : s.particles()) EXPECT_GT(p.velocity.y, -9.81f / s.drag - 0.1f);
}

TEST_F(AnimTest, ParticlesRepeatExactlyAndLoopingSystemsKeepEmitting) {
  // The same run twice (a fresh runtime each time) throws the same sparks.
  auto positions = [] {
    engine::RuntimeOptions options;
    options.settings = engine::ProjectSettings{};
    engine::Runtime run(options);
    engine::RuntimeScope current(run);
    engine::addPresentationModules(run);
    run.scene().createObject("Before");
    auto& s = run.scene().createObject("Sparks").addComponent<ParticleSystem>();
    run.frame(0.1f);
    std::vector<float> xs;
    for (auto& p : s.particles()) xs.push_back(p.position.x);
    return xs;
  };
  auto first = positions();
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(first, positions());

  engine::GameObject& o = object("Fountain");
  auto& fountain = o.addComponent<ParticleSystem>();
  fountain.looping = true;
  // With no burst, emission comes from the rate alone: 100 a second living 0.5 s settles at about
  // 50, and the 2 s run is four lifetimes, enough to get there.
  fountain.burstCount = 0;
  fountain.rateOverTime = 100;
  fountain.startLifetime = 0.5f;
  fountain.play();
  for (int i = 0; i < 120; ++i) frame(1.0f / 60);
  EXPECT_TRUE(fountain.isPlaying());
  EXPECT_NEAR(fountain.particleCount(), 50, 20);
  // Passing true also removes the live particles at once, so the count is zero without another
  // frame.
  fountain.stop(true);
  EXPECT_EQ(fountain.particleCount(), 0);
}

}  // namespace
