// Presentation-only feedback: tweens drawn without touching transforms, presentation
// objects the state hash never sees, and canvas-space particles drawn by the UI.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/particles.h"
#include "engine/anim/tweener.h"
#include "engine/input/input.h"
#include "engine/presentation_fixture.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "engine/ui/ui.h"

namespace {

using engine::GameObject;
using engine::Tweener;
using engine::Vector3;

// Fixture for what tweens, poses and particles draw. The tests advance time with the inherited
// frame() and then read either the components' visual values or the draw list built from them.
class FeedbackTest : public presentation_test::PresentationTest {
 protected:
  // Builds the list for a 720 by 1280 view, the size the expected UI rectangles below are worked
  // out for. It returns a reference, so a test that compares two moments copies the items of the
  // first before it draws again.
  const engine::render::DrawList& draw() {
    return runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  }
  // A UI rectangle of `size` canvas units centred at `centre`, on a canvas of its own.
  GameObject& uiObject(const std::string& name, engine::Vector2 centre, engine::Vector2 size) {
    GameObject& canvas = object("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    canvas.addComponent<engine::ui::RectTransform>();
    GameObject& o = object(name, &canvas);
    auto& rect = o.addComponent<engine::ui::RectTransform>();
    // With both anchors at the corner, anchoredPosition is the distance from the canvas origin, so
    // a centre can be given directly in canvas units.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return o;
  }
  void seconds(float s) {
    // Rounds to whole frames at 60 a second, so a float product just off an integer neither drops
    // nor adds one: 0.1 s is 6 frames, 0.4 s is 24.
    for (long i = 0; i < std::lround(s * 60); ++i) frame();
  }
};

TEST_F(FeedbackTest, APopRisesThenComesBackExactlyToRestAndAStreamOfPopsKeepsPulsing) {
  auto& tween = object("Label").addComponent<Tweener>();
  tween.popScale = 1.5f;
  tween.popDuration = 0.3f;
  tween.pop();
  float peak = 1;
  // 18 frames cover the 0.3 s pop from end to end. The peak is sampled once a frame, so it may
  // miss the exact top, hence the tolerance of 0.05 below.
  for (int i = 0; i < 18; ++i) {
    frame();
    peak = std::max(peak, tween.visualScale);
  }
  EXPECT_NEAR(peak, 1.5f, 0.05f);
  // Six frames past the end. The scale must then be exactly 1, not merely close, or the label
  // would stay slightly resized.
  seconds(0.1f);
  EXPECT_FALSE(tween.isPlaying());
  EXPECT_EQ(tween.visualScale, 1);
  EXPECT_TRUE(tween.isRest());

  // A pop every frame (a crowd through a gate) pulses instead of freezing at the peak.
  float low = 2, high = 0;
  // Two seconds of pops, each asked for while the one before is still running. The first half
  // second or so is left out of low and high, so the initial rise from rest does not count as a
  // pulse.
  for (int i = 0; i < 120; ++i) {
    tween.pop();
    frame();
    if (i > 30) {
      low = std::min(low, tween.visualScale);
      high = std::max(high, tween.visualScale);
    }
  }
  EXPECT_GT(high, 1.3f);
  // A scale stuck at any value would make low equal high; a swing of at least 0.15 shows that it
  // still moves. The check on high rules out a pop that restarts so often that it hardly rises.
  EXPECT_LT(low, high - 0.15f);
  // 24 frames outlast the 18 of the final pop, so the tween must settle once the stream stops.
  seconds(0.4f);
  EXPECT_TRUE(tween.isRest());
}

// Two tweens run side by side, one in game time and one in real time. Stopping the time scale for
// a frame must hold the first at its starting values while the second moves on.
TEST_F(FeedbackTest, ShakeFlashAndAppearEndAtRestAndUnscaledTweensIgnoreTheTimeScale) {
  auto& game = object("Wall").addComponent<Tweener>();
  auto& ui = object("Star").addComponent<Tweener>();
  ui.unscaledTime = true;
  game.shake();
  game.flash();
  ui.appear();
  EXPECT_EQ(ui.visualScale, 0) << "an appearance starts from nothing";
  engine::Time::setTimeScale(0);
  frame();
  EXPECT_EQ(game.flashAmount, 1) << "game time stands still";
  EXPECT_GT(ui.visualScale, 0) << "real time goes on";
  // Game time has to run again before the next frame, otherwise the shake and flash would never
  // advance and could not come to rest.
  engine::Time::setTimeScale(1);
  frame();
  EXPECT_NE(game.visualOffset, Vector3::zero());
  EXPECT_LT(game.flashAmount, 1);
  seconds(0.6f);
  EXPECT_TRUE(game.isRest());
  EXPECT_TRUE(ui.isRest());
}

TEST_F(FeedbackTest, APoseChangesHowTheSubtreeIsDrawnNeverItsTransforms) {
  object("Camera").addComponent<engine::Camera>();
  GameObject& gate = object("Gate");
  // The gate stands away from the origin so that scaling about its own position and scaling about
  // the world origin give different results.
  gate.transform().setPosition({10, 0, 0});
  auto& pose = gate.addComponent<engine::VisualPose>();
  GameObject& panel = object("Panel", &gate);
  panel.transform().setLocalPosition({0, 2, 0});
  auto& mesh = panel.addComponent<engine::MeshRenderer>();
  mesh.color = {0, 0, 1, 0.5f};
  auto& label = object("Label", &gate).addComponent<engine::TextLabel>();
  label.setText("x3");
  // A mesh outside the gate's subtree, there to show that the pose does not leak to other
  // instances in the same batch.
  object("Elsewhere").addComponent<engine::MeshRenderer>();

  pose.visualScale = 2;
  pose.visualOffset = {0, 0, 1};
  pose.flashAmount = 0.5f;
  const auto& list = draw();
  const auto& instances = list.batches.at(0).instances;
  ASSERT_EQ(instances.size(), 2u);
  // Scaled about the gate's position, then moved.
  EXPECT_EQ(instances[0].model.multiplyPoint({0, 0, 0}), Vector3(10, 4, 1));
  EXPECT_EQ(instances[0].color.b, 1);
  EXPECT_EQ(instances[0].color.r, 0.5f) << "half way to the white flash";
  // The flash moves alpha along with the colour: half way from 0.5 to an opaque 1 is 0.75. Blue is
  // already 1 and stays there.
  EXPECT_EQ(instances[0].color.a, 0.75f);
  EXPECT_EQ(instances[1].model.multiplyPoint({0, 0, 0}), Vector3(0, 0, 0)) << "not below it";
  // The label sits on the gate's own position, so scaling leaves it in place and the offset alone
  // moves it.
  EXPECT_EQ(list.texts.at(0).model.multiplyPoint({0, 0, 0}), Vector3(10, 0, 1));
  EXPECT_EQ(panel.transform().position(), Vector3(10, 2, 0));
  EXPECT_EQ(panel.transform().localScale(), Vector3::one());
}

TEST_F(FeedbackTest, UiPosesAndHeldButtonsScaleWhatIsDrawnAboutTheirCentre) {
  GameObject& counter = uiObject("Counter", {360, 640}, {200, 100});
  auto& rect = *counter.getComponent<engine::ui::RectTransform>();
  counter.addComponent<engine::ui::Image>();
  auto& text = counter.addComponent<engine::ui::Text>();
  text.setText("12");
  text.fontSize = 40;
  auto& pose = counter.addComponent<engine::VisualPose>();
  pose.visualScale = 1.5f;
  const auto& list = draw();
  ASSERT_EQ(list.ui.size(), 2u);
  // 200 by 100 at 1.5 is 300 by 150. Around the centre (360, 640) the corner lands at 360 - 150 =
  // 210 and 640 - 75 = 565. The font grows by the same factor, from 40 to 60.
  EXPECT_EQ(list.ui[0].rect, (engine::render::Rect{210, 565, 300, 150}));
  EXPECT_EQ(list.ui[1].fontSize, 60);
  EXPECT_EQ(rect.screenRect(), (engine::render::Rect{260, 590, 200, 100})) << "hit tests keep it";

  // The press shrink of a held button composes with its pose.
  counter.addComponent<engine::ui::Button>();
  // Back to 1, so the width measured below comes from the press alone: 200 * 0.93 = 186.
  pose.visualScale = 1;
  engine::InputState::current().fingerDown(1, {360, 640});
  // The finger is down at the button's centre, but a frame has to run before the button draws as
  // held.
  frame();
  const auto& held = draw();
  EXPECT_NEAR(held.ui[0].rect.width, 200 * 0.93f, 1e-3);
  EXPECT_NEAR(held.ui[0].rect.x + held.ui[0].rect.width / 2, 360, 1e-3);
}

TEST_F(FeedbackTest, PresentationObjectsStayOutOfTheStateHashAndTheCreationOrder) {
  object("Game").transform().setPosition({1, 2, 3});
  // Taken before any effect exists. Nothing moves the Game object afterwards, so a later
  // difference could come only from the presentation objects or the frame itself.
  const uint64_t before = runtime().stateHash();
  GameObject& effect = runtime().scene().createObject("Coin", nullptr, true);
  GameObject& child = object("Sparkle", &effect);
  child.addComponent<engine::ParticleSystem>();
  effect.transform().setPosition({5, 5, 5});
  frame();
  EXPECT_TRUE(effect.presentation());
  EXPECT_TRUE(child.presentation()) << "below a presentation object";
  EXPECT_GE(child.creationIndex(), GameObject::kPresentationIndexBase);
  EXPECT_EQ(runtime().stateHash(), before);
  // Game took index 1. The effect and its child are numbered from kPresentationIndexBase instead,
  // so they leave no gap in the ordinary sequence.
  EXPECT_EQ(object("Next").creationIndex(), 2u) << "numbered as if no effect had been made";

  // The flag is set on the root alone; the piece has to inherit it when the prefab is
  // instantiated.
  writeAsset("prefabs/burst.json",
             R"({"name": "Burst", "presentation": true, "children": [{"name": "Piece"}]})");
  GameObject& burst = runtime().scene().instantiate(
      *runtime().resources().load<engine::Prefab>("prefabs/burst.json"));
  EXPECT_TRUE(burst.presentation());
  EXPECT_TRUE(burst.transform().children().at(0)->gameObject().presentation());
  // A number where a boolean belongs must fail at load rather than be read as true.
  writeAsset("prefabs/bad.json", R"({"name": "Bad", "presentation": 3})");
  EXPECT_THROW(runtime().resources().load<engine::Prefab>("prefabs/bad.json"), std::exception);
}

TEST_F(FeedbackTest, CanvasParticlesAreDrawnByTheUiAroundTheirObjectInRealTime) {
  // Canvas y runs up and drawn y runs down: 1180 on a canvas 1280 high is drawn at 1280 - 1180 =
  // 100, the value checked below.
  GameObject& burst = uiObject("Burst", {100, 1180}, {10, 10});
  auto& particles = burst.addComponent<engine::ParticleSystem>();
  particles.simulationSpace = engine::SimulationSpace::Canvas;
  particles.sprite = "star";
  particles.palette = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  particles.burstCount = 20;
  particles.startSpeed = 1;
  particles.gravityModifier = 0;
  // With no radius and no gravity the particles leave from one point and move by their start speed
  // alone, which keeps the distance after one frame within 150 / 60 = 2.5 canvas units.
  particles.shapeRadius = 0;
  particles.startLifetime = 0.5f;
  particles.clear();  // its burst on creation
  particles.play();
  engine::Time::setTimeScale(0);
  frame();
  const auto& list = draw();
  EXPECT_TRUE(list.batches.empty() || list.batches[0].instances.empty()) << "not in the world";
  ASSERT_EQ(list.ui.size(), 20u);
  for (const auto& item : list.ui) {
    EXPECT_EQ(item.image, "star");
    const float x = item.rect.x + item.rect.width / 2, y = item.rect.y + item.rect.height / 2;
    EXPECT_NEAR(x, 100, 150.0f / 60) << "within a frame's flight of the object";
    EXPECT_NEAR(y, 100, 150.0f / 60);
    const bool red = item.color.r == 1 && item.color.g == 0, green = item.color.g == 1;
    EXPECT_TRUE(red || green) << "from the palette";
  }
  // One second, twice the 0.5 s lifetime, with the time scale still at 0.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(particles.particleCount(), 0) << "their lifetime runs in real time";
}

TEST_F(FeedbackTest, CanvasConfettiTurnAndFlipAsTheyTumble) {
  GameObject& burst = uiObject("Confetti", {360, 640}, {10, 10});
  auto& particles = burst.addComponent<engine::ParticleSystem>();
  particles.simulationSpace = engine::SimulationSpace::Canvas;
  particles.proportions = {1, 0.5f, 1};
  particles.spin = 500;
  // Far longer than the few frames run here, so no piece dies and the two draws can be compared
  // index by index.
  particles.startLifetime = 5;
  particles.clear();
  particles.play();
  frame();
  // Seen from the front, a tumbling piece's rectangle turns, and its width and height change
  // as it flips; never more than the piece itself, never less than a line.
  std::vector<engine::render::UiItem> first;
  for (const auto& item : draw().ui) first.push_back(item);
  ASSERT_EQ(first.size(), size_t(particles.burstCount));
  for (int i = 0; i < 6; ++i) frame();
  const auto& later = draw().ui;
  ASSERT_EQ(later.size(), first.size());
  const float side = particles.startSize * 100;  // canvas units; one pixel each here
  int turned = 0, flipped = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    // A comparison adds 1 when it holds, so these sums count the pieces that changed.
    turned += std::fabs(later[i].rotation - first[i].rotation) > 1;
    flipped += std::fabs(later[i].rect.width - first[i].rect.width) > 0.5f;
    EXPECT_GE(later[i].rect.width, 1);
    EXPECT_GE(later[i].rect.height, 1);
    // A piece measures side by half a side, so turning it away from the viewer can only shrink
    // that area. The 1% allows for rounding and the extra 1 for sides held at the one-unit
    // minimum.
    EXPECT_LE(later[i].rect.width * later[i].rect.height, side * side * 0.5f * 1.01f + 1);
  }
  // Some pieces may look alike at both moments by chance, so more than three quarters is enough.
  EXPECT_GT(turned, int(first.size()) * 3 / 4);
  EXPECT_GT(flipped, int(first.size()) * 3 / 4);
}

}  // namespace
