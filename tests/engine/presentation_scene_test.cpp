// The presentation components load from scene files like every other component.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/presentation_fixture.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui.h"

namespace {

class PresentationSceneTest : public presentation_test::PresentationTest {};

TEST_F(PresentationSceneTest, AuthoredComponentsLoadWithTheirFields) {
  writeAsset("materials/gold.json", R"({"color": "#FFC428"})");
  writeAsset("animations/idle.json", R"({"length": 1, "loop": true, "tracks": []})");
  writeAsset("animations/rig.json",
             R"({"states": [{"name": "Idle", "clip": "animations/idle.json"}]})");
  // Copies a real sound from the project's assets into the temporary root, because the clip is
  // decoded and its length checked below.
  std::ifstream wav(std::string(PANROLL_ASSETS_DIR) + "/sounds/gate.wav", std::ios::binary);
  writeAsset("sounds/gate.wav", std::string(std::istreambuf_iterator<char>(wav), {}));
  // The slider names its fill object by the full path from the top of the scene,
  // "Canvas/Progress/Fill", even though Fill is the slider's own child. Camera, sound and particle
  // settings are given as plain fields beside "type".
  writeAsset("scenes/test.json", R"({"name": "Test", "objects": [
    {"name": "Camera", "position": [0, 5, -10], "components": [{"type": "Camera", "fieldOfView": 50, "depth": 2}]},
    {"name": "Coin", "components": [
      {"type": "MeshRenderer", "mesh": "Cylinder", "material": "materials/gold.json"},
      {"type": "AudioSource", "clip": "sounds/gate.wav", "playOnAwake": false, "volume": 0.5},
      {"type": "Animator", "controller": "animations/rig.json"},
      {"type": "ParticleSystem", "playOnAwake": false, "burstCount": 12, "mesh": "Sphere"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [720, 1280]}], "children": [
      {"name": "Money", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [200, 60]},
        {"type": "Text", "text": "1500", "fontSize": 48, "alignment": "MiddleRight"}]},
      {"name": "Progress", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "star"},
        {"type": "Slider", "value": 0.5, "fillRect": "Canvas/Progress/Fill"}],
       "children": [{"name": "Fill", "components": [{"type": "RectTransform"}]}]}]}]})");
  runtime().loadScene("scenes/test.json");
  auto& scene = runtime().scene();
  auto* camera = scene.find("Camera")->getComponent<engine::Camera>();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50);
  auto* coin = scene.find("Coin");
  auto* renderer = coin->getComponent<engine::MeshRenderer>();
  EXPECT_EQ(renderer->mesh, engine::render::MeshShape::Cylinder);
  // The colour comes from materials/gold.json through the renderer, so this also shows that the
  // material reference was resolved.
  EXPECT_EQ(renderer->effectiveColor().toHexRgb(), "FFC428");
  auto* source = coin->getComponent<engine::AudioSource>();
  EXPECT_NEAR(source->clip->length(), 0.18, 0.01);
  EXPECT_FALSE(source->isPlaying());
  // No state was asked for: the controller's single state is current straight after loading.
  EXPECT_EQ(coin->getComponent<engine::Animator>()->currentState(), "Idle");
  EXPECT_EQ(coin->getComponent<engine::ParticleSystem>()->burstCount, 12);
  auto* slider = scene.find("Canvas/Progress")->getComponent<engine::ui::Slider>();
  // Stops here if the reference is empty, since the last check dereferences it.
  ASSERT_TRUE(slider->fillRect);
  // No frame has been stepped, so the list is built from the scene as loaded.
  const auto& list = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  // One entry comes from the Text and one from the Image, in the order their objects stand in the
  // scene. The Canvas and the bare Fill rectangle add none.
  ASSERT_EQ(list.ui.size(), 2u);
  EXPECT_EQ(list.ui[0].text, "1500");
  // Only the horizontal half of "MiddleRight" is in this field.
  EXPECT_EQ(list.ui[0].align, engine::render::TextAlign::Right);
  EXPECT_EQ(list.ui[1].image, "star");
  // The slider's value of 0.5 has become the right anchor of its fill, so the fill covers half the
  // width.
  EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.5f);
}

TEST_F(PresentationSceneTest, BadAuthoredValuesNameTheFileObjectAndField) {
  // "Cone" is not a mesh shape, so the load must throw. The expected object path is "Ball" alone:
  // the scene's own name, "Bad", is not part of it.
  writeAsset("scenes/bad.json", R"({"name": "Bad", "objects": [
    {"name": "Ball", "components": [{"type": "MeshRenderer", "mesh": "Cone"}]}]})");
  try {
    runtime().loadScene("scenes/bad.json");
    FAIL();
  } catch (const engine::AssetError& e) {
    EXPECT_EQ(e.file(), "scenes/bad.json");
    EXPECT_EQ(e.objectPath(), "Ball");
    EXPECT_NE(e.field().find("mesh"), std::string::npos) << e.what();
  }
}

}  // namespace
