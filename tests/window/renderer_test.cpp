// Renders small scenes in the real GL renderer and checks pixel probes, not exact images.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/draw_list.h"
#include "window/window_fixture.h"

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;
using engine::render::DrawList;
using engine::render::MeshShape;
using engine::render::UiItem;
using window_test::pixelAt;
using window_test::Rgba;

// A camera 10 units in front of the origin looking along +z, as scenes author it (the
// world is left-handed; the view flips z).
DrawList sceneWithCamera(float aspect) {
  // Every 3D scene here starts from this list. No batch is added, so drawn as it is it shows only
  // the background.
  DrawList list;
  list.hasCamera = true;
  list.camera.position = {0, 0, -10};
  // The translation applies first: a point at the origin moves to z = 10, then the scaling turns
  // that into z = -10, in front of a GL camera that looks down -z.
  list.camera.view = Matrix4::scaling({1, 1, -1}) * Matrix4::translation({0, 0, 10});
  list.camera.projection = Matrix4::perspective(40, aspect, 0.3f, 100);
  list.camera.background = Color(0.1f, 0.1f, 0.1f);
  list.light.direction = {0, 0, 1};  // straight from the camera: lit faces keep their colour
  list.light.ambient = 0.3f;
  return list;
}

struct Frame {
  std::vector<std::uint8_t> pixels;
  int width, height;
  // Takes fractions of the frame, with 0,0 at the top left. Scaling by width - 1 and height - 1
  // keeps 1.0 on the last pixel instead of one past it; at width 720, 0.5 gives column 359.
  Rgba at(float fx, float fy) const {
    return pixelAt(pixels, width, int(fx * float(width - 1)), int(fy * float(height - 1)));
  }
};

// Set PANROLL_TEST_SHOTS to a directory to keep each test's frame for a look.
Frame draw(const DrawList& list) {
  // The pointer is used unchecked, so a test must pass REQUIRE_WINDOW() before it calls this or
  // aspect().
  auto* w = window_test::sharedWindow();
  w->draw(list);
  // The frame owns its pixels, so a test can hold two frames and compare them after the second
  // draw.
  Frame f{w->capture(), w->drawableWidth(), w->drawableHeight()};
  if (const char* dir = std::getenv("PANROLL_TEST_SHOTS"))
    engine::sdl::writePng(std::string(dir) + "/" +
                              testing::UnitTest::GetInstance()->current_test_info()->name() +
                              ".png",
                          f.width, f.height, f.pixels);
  return f;
}

float aspect() {
  auto* w = window_test::sharedWindow();
  return float(w->drawableWidth()) / float(w->drawableHeight());
}

TEST(Renderer, OpensPortraitWindowWithGl) {
  // On failure the macro returns from the function it stands in, so it belongs in the test body,
  // not in a helper.
  REQUIRE_WINDOW();
  auto* w = window_test::sharedWindow();
  EXPECT_EQ(w->width(), 720);
  EXPECT_EQ(w->height(), 1280);
  EXPECT_GE(w->drawableWidth(), 720);
}

TEST(Renderer, LitMeshesShowTheirColoursOverTheBackground) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  list.batch(MeshShape::Sphere)
      .instances.push_back(
          {Matrix4::trs({0, 0, 0}, Quaternion::identity(), Vector3(2, 2, 2)), Color(1, 0, 0)});
  // With a 40 degree vertical view the frame's half height 10 units away is about 3.64, and its
  // half width 2.05 at 720 by 1280. So x = -1.2 lands near (1 - 0.59) / 2 = 0.21 across, and y =
  // 2.5 near 0.16 down.
  list.batch(MeshShape::Box)
      .instances.push_back(
          {Matrix4::trs({-1.2f, 2.5f, 0}, Quaternion::euler(0, 30, 0), Vector3::one()),
           Color(0, 1, 0)});
  Frame f = draw(list);
  Rgba centre = f.at(0.5f, 0.5f), corner = f.at(0.02f, 0.98f);
  EXPECT_GT(centre.r, 180);
  EXPECT_LT(centre.g, 40);
  EXPECT_NEAR(corner.r, 26, 3);  // background 0.1
  EXPECT_NEAR(corner.g, 26, 3);
  // The box sits up and to the left of the sphere (about 0.2, 0.16 of the frame).
  int greens = 0;
  // Roughly 340 probes cover the box's surroundings. Needing only a few green ones keeps the test
  // independent of the exact outline of the turned box.
  for (float x = 0.1f; x < 0.3f; x += 0.01f)
    for (float y = 0.08f; y < 0.25f; y += 0.01f) greens += f.at(x, y).g > 120 && f.at(x, y).r < 60;
  EXPECT_GT(greens, 10);
}

TEST(Renderer, ThousandInstancesAreOneDrawCall) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  auto& balls = list.batch(MeshShape::Sphere).instances;
  for (int i = 0; i < 1000; ++i) {
    // Twenty columns, ten rows and five layers: i = 999 gives column 19, row 9, layer 4, which is
    // (2.25, 1, 4). The integer divisions pick the row and the layer.
    Vector3 p{float(i % 20) * 0.25f - 2.5f, float(i / 20 % 10) * 0.25f - 1.25f, float(i / 200)};
    balls.push_back({Matrix4::trs(p, Quaternion::identity(), Vector3(0.2f, 0.2f, 0.2f)),
                     Color(float(i % 3 == 0), float(i % 3 == 1), float(i % 3 == 2))});
  }
  draw(list);
  // Held by reference because the checks after the second draw read the new counts through it.
  const auto& stats = window_test::sharedWindow()->renderer().stats();
  EXPECT_EQ(stats.meshDrawCalls, 1);
  EXPECT_EQ(stats.instances, 1000u);
  EXPECT_EQ(stats.shadowDrawCalls, 0);

  // With shadows the balls are one call in the shadow pass and one in the picture.
  list.light.shadows = true;
  draw(list);
  EXPECT_EQ(stats.meshDrawCalls, 1);
  EXPECT_EQ(stats.shadowDrawCalls, 1);
  // Still 1000: the shadow pass does not count the balls again, nor do counts add up from one draw
  // to the next.
  EXPECT_EQ(stats.instances, 1000u);
}

TEST(Renderer, ABoxCastsItsShadowOnTheWallBehindIt) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  list.light.direction = {0.5f, 0, 1};  // from the camera's side, a little from the left
  auto& boxes = list.batch(MeshShape::Box).instances;
  // The wall is white, so its green channel shows how much light reaches it, while the red box in
  // front adds hardly any green.
  boxes.push_back(
      {Matrix4::trs({0, 0, 3}, Quaternion::identity(), Vector3(20, 20, 0.2f)), Color(1, 1, 1)});
  boxes.push_back(
      {Matrix4::trs({0, 0, 0}, Quaternion::identity(), Vector3::one()), Color(1, 0, 0)});
  Frame lit = draw(list);
  list.light.shadows = true;
  list.light.shadowStrength = 1;
  Frame shadowed = draw(list);
  // The light travels 1.5 to the right on its way from the box to the wall.
  Rgba behind = shadowed.at(0.78f, 0.5f), behindLit = lit.at(0.78f, 0.5f);
  // The wall's face is about 12.9 from the camera, where the half width is about 2.64, so 0.78
  // across is x = 1.48, the middle of the shadow. The box itself ends near 0.63 and does not cover
  // the probe.
  EXPECT_LT(int(behind.g) + 80, int(behindLit.g));
  Rgba aside = shadowed.at(0.22f, 0.5f), asideLit = lit.at(0.22f, 0.5f);
  // The mirrored point, x = -1.48, is outside the shadow, so turning shadows on must leave it
  // nearly unchanged.
  EXPECT_NEAR(int(aside.g), int(asideLit.g), 6);
}

TEST(Renderer, TransparentInstancesBlendOverOpaqueOnes) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  list.batch(MeshShape::Box)
      .instances.push_back(
          {Matrix4::trs({0, 0, 0}, Quaternion::identity(), Vector3(3, 3, 1)), Color(0, 0, 1)});
  list.batch(MeshShape::Box, true, true)
      .instances.push_back({Matrix4::trs({0, 0, -1}, Quaternion::identity(), Vector3(3, 3, 1)),
                            Color(1, 1, 1, 0.5f)});
  Rgba c = draw(list).at(0.5f, 0.5f);
  // The blue box has no red, so red comes from the half transparent white alone: 0.5 * 255 is
  // about 128.
  EXPECT_NEAR(c.r, 128, 12);
  EXPECT_NEAR(c.b, 128 + 0.5 * 255 * 0.3 + 60, 70);  // half white over the lit blue
}

TEST(Renderer, PiecesThatFadeNearAreHiddenCloseToTheCameraAndShownFurtherOn) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  // Between these distances the fade is partial: at 6 it is (6 - 5) / (7 - 5), one half.
  list.camera.nearFadeStart = 5;
  list.camera.nearFadeEnd = 7;
  // The boxes are only 0.01 deep, so each lies at practically one distance and has one degree of
  // fading.
  auto box = [](Vector3 at, float size) {
    return engine::render::InstanceData{
        Matrix4::trs(at, Quaternion::identity(), Vector3(size, size, 0.01f)), Color(1, 0, 0)};
  };
  // Unlit red: 4 from the camera on the left, 6 at the bottom, 10 at the top; the right one,
  // as near as the left, does not fade.
  auto& fading = list.batch(MeshShape::Box, true, false, true, true).instances;
  fading.push_back(box({-0.7f, 0, -6}, 0.5f));
  fading.push_back(box({0, -1.2f, -4}, 1));
  fading.push_back(box({0, 2.5f, 0}, 1.5f));
  list.batch(MeshShape::Box, true).instances.push_back(box({0.7f, 0, -6}, 0.5f));
  // And a blended one half faded in the middle.
  list.batch(MeshShape::Box, true, true, true, true)
      .instances.push_back(
          {Matrix4::trs({0, 0, -4}, Quaternion::identity(), Vector3(0.5f, 0.5f, 0.01f)),
           Color(0, 1, 0, 1)});
  Frame f = draw(list);
  auto red = [&](float x, float y) {
    Rgba c = f.at(x, y);
    return c.r > 200 && c.g < 40;
  };
  // At distance 4 the half width is about 0.82, so 0.16 across is x = -0.56, inside the left box's
  // -0.95 to -0.45. A miss here therefore means hidden, and the mirrored probe at 0.84 proves the
  // spot is covered.
  EXPECT_FALSE(red(0.16f, 0.5f)) << "hidden at 4";
  EXPECT_TRUE(red(0.84f, 0.5f)) << "what does not fade shows at 4";
  EXPECT_TRUE(red(0.5f, 0.16f)) << "shown in full at 10";
  int shown = 0, probes = 0;
  // The probed area lies wholly inside the bottom box, so any probe that is not red was dissolved,
  // not missed. An opaque piece drops whole pixels instead of mixing colours, which is why this
  // counts pixels.
  for (float x = 0.4f; x < 0.6f; x += 0.005f)
    for (float y = 0.72f; y < 0.83f; y += 0.005f) {
      shown += red(x, y);
      ++probes;
    }
  EXPECT_GT(shown, probes / 4) << "about half dissolved at 6";
  EXPECT_LT(shown, probes * 3 / 4);
  Rgba middle = f.at(0.5f, 0.5f);
  // Half of 255 plus half of the 26 behind it is about 141. The limits rule out both the bare
  // background and the full green of 255.
  EXPECT_GT(middle.g, 70) << "blended half way at 6";
  EXPECT_LT(middle.g, 190);
}

TEST(Renderer, UiQuadsImagesAndTextDrawInWindowCoordinates) {
  REQUIRE_WINDOW();
  DrawList list;  // no camera: UI only, black background
  UiItem panel;
  panel.rect = {0, 0, 720, 200};
  panel.color = Color(0, 0, 1);
  list.ui.push_back(panel);
  UiItem image;
  image.kind = UiItem::Kind::Image;
  image.image = "coin";
  // The image's centre is at (360, 560), or 0.44 of the way down 1280, so the probe at 0.43 falls
  // well inside it.
  image.rect = {300, 500, 120, 120};
  list.ui.push_back(image);
  UiItem text;
  text.kind = UiItem::Kind::Text;
  text.text = "Уровень 12";  // Cyrillic from the bundled atlas
  text.fontSize = 80;
  text.rect = {0, 900, 720, 200};
  list.ui.push_back(text);
  Frame f = draw(list);
  Rgba top = f.at(0.5f, 0.05f), middle = f.at(0.5f, 0.43f);
  EXPECT_GT(top.b, 240);
  EXPECT_LT(top.r, 10);
  EXPECT_GT(middle.r, 150);  // the coin's gold
  EXPECT_GT(middle.g, 100);
  EXPECT_LT(middle.b, 80);
  int lit = 0, dark = 0;
  // The text's rect runs from 900 to 1100 of 1280, or 0.70 to 0.86, so these rows stay within it.
  // Stepping by two samples a quarter of the pixels.
  for (int y = int(0.71f * float(f.height)); y < int(0.85f * float(f.height)); y += 2)
    for (int x = 0; x < f.width; x += 2) (pixelAt(f.pixels, f.width, x, y).r > 128 ? lit : dark)++;
  EXPECT_GT(lit, 400);   // glyph strokes
  EXPECT_GT(dark, lit);  // with space between them
  const auto& stats = window_test::sharedWindow()->renderer().stats();
  EXPECT_EQ(stats.glyphs, 9u);  // "Уровень" and "12", the space draws nothing
}

TEST(Renderer, WorldTextFacesTheCamera) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  list.texts.push_back({"x3", Matrix4::identity(), Color(1, 1, 0), 2.0f});
  Frame f = draw(list);
  int yellow = 0;
  // The background is only about 26 in each channel, so a probe above 200 in both red and green
  // can only be a glyph.
  for (float x = 0.3f; x < 0.7f; x += 0.005f)
    for (float y = 0.45f; y < 0.55f; y += 0.005f)
      yellow += f.at(x, y).r > 200 && f.at(x, y).g > 200;
  EXPECT_GT(yellow, 50);
}

TEST(Renderer, ScreenshotWritesPng) {
  REQUIRE_WINDOW();
  DrawList list = sceneWithCamera(aspect());
  list.batch(MeshShape::Cylinder).instances.push_back({Matrix4::identity(), Color(1, 0.5f, 0)});
  auto* w = window_test::sharedWindow();
  w->draw(list);
  std::string path = testing::TempDir() + "/render_test.png";
  w->saveScreenshot(path);
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char magic[8];
  ASSERT_EQ(fread(magic, 1, 8, file), 8u);
  fclose(file);
  // A PNG file begins with a fixed eight byte signature whose second to fourth bytes spell PNG.
  EXPECT_EQ(magic[1], 'P');
  EXPECT_EQ(magic[2], 'N');
  // A path that cannot be written must be reported by an exception, not silently ignored.
  EXPECT_THROW(w->saveScreenshot("/nonexistent-dir/x.png"), std::runtime_error);
}

}  // namespace

namespace {

TEST(RendererGles, SameShadersRunOnAGles3Context) {
  // Destroys the shared window before another is opened, so pointers taken from sharedWindow()
  // earlier are no longer valid. The next test that asks for it gets a new one.
  window_test::closeWindow();
  std::unique_ptr<engine::sdl::Window> es;
  try {
    engine::sdl::WindowOptions options;
    options.hidden = true;
    options.gles = true;
    options.imgui = false;
    es = std::make_unique<engine::sdl::Window>(options);
  } catch (const std::exception& e) {
    // A driver that cannot open such a window skips this test instead of failing it.
    GTEST_SKIP() << e.what();
  }
  if (!es->isGles()) GTEST_SKIP() << "the driver offers no GLES 3 context";
  // Uses this window's own size: aspect() and draw() go through sharedWindow(), which would open
  // the shared window again beside this one.
  DrawList list = sceneWithCamera(float(es->drawableWidth()) / float(es->drawableHeight()));
  list.batch(MeshShape::Sphere)
      .instances.push_back(
          {Matrix4::trs({0, 0, 0}, Quaternion::identity(), Vector3(2, 2, 2)), Color(1, 0, 0)});
  UiItem text;
  text.kind = UiItem::Kind::Text;
  text.text = "GLES";
  text.rect = {0, 0, 720, 200};
  list.ui.push_back(text);
  es->draw(list);
  auto pixels = es->capture();
  Rgba centre =
      pixelAt(pixels, es->drawableWidth(), es->drawableWidth() / 2, es->drawableHeight() / 2);
  EXPECT_GT(centre.r, 180);
  EXPECT_LT(centre.g, 40);
}

}  // namespace
