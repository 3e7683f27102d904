// The retained renderer draws only what changed; its picture must be the one a whole frame
// would have drawn.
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

// A ball bouncing over a lit, shadowed ground, with a button on top, as the main menu has.
DrawList menu(float ballHeight, const Color& button) {
  auto* w = window_test::sharedWindow();
  DrawList list;
  list.hasCamera = true;
  list.camera.position = {0, 4, -10};
  list.camera.view = Matrix4::scaling({1, 1, -1}) *
                     Matrix4::rotation(Quaternion::euler(-15, 0, 0)) *
                     Matrix4::translation({0, -4, 10});
  list.camera.forward = {0, -0.26f, 0.97f};
  list.camera.projection =
      Matrix4::perspective(50, float(w->drawableWidth()) / float(w->drawableHeight()), 0.3f, 100);
  list.camera.skyTop = Color(0.2f, 0.3f, 0.8f);
  list.camera.fogStart = 10;
  list.camera.fogEnd = 40;
  list.camera.vignette = 0.5f;
  list.light.direction = {-0.3f, -1, 0.5f};
  list.light.shadows = true;
  list.batch(MeshShape::Box)
      .instances.push_back({Matrix4::trs({0, -0.5f, 5}, Quaternion::identity(), {30, 1, 40}),
                            Color(0.3f, 0.7f, 0.3f)});
  list.batch(MeshShape::Box)
      .instances.push_back({Matrix4::trs({0, 0.25f, 0}, Quaternion::identity(), {4, 0.5f, 3}),
                            Color(0.8f, 0.3f, 0.2f)});
  list.batch(MeshShape::Sphere)
      .instances.push_back(
          {Matrix4::trs({0.5f, 0.75f + ballHeight, 0}, Quaternion::identity(), Vector3::one()),
           Color(1, 0.8f, 0.1f)});
  UiItem quad;
  quad.kind = UiItem::Kind::Quad;
  quad.rect = {160, 1000, 400, 120};
  quad.color = button;
  quad.cornerRadius = 30;
  quad.shadowOffset = 8;
  list.ui.push_back(quad);
  return list;
}

// Draws a bouncing ball and a button that changes colour, frame after frame with only their
// damage drawn and a swap between frames, and returns the last picture.
std::vector<std::uint8_t> drawPartialFrames(engine::sdl::Renderer::Retention retention) {
  auto* w = window_test::sharedWindow();
  const int width = w->drawableWidth(), height = w->drawableHeight();
  w->renderer().setRetention(retention);
  const Color green(0.2f, 0.8f, 0.4f), blue(0.2f, 0.5f, 0.9f);
  DrawList before = menu(0, green);
  w->draw(before);  // whole: nothing is retained yet
  w->present();
  for (int step = 1; step <= 6; ++step) {
    DrawList now = menu(0.4f * float(step), step == 4 ? blue : green);
    auto damage = engine::render::damageBetween(now, before, width, height);
    EXPECT_FALSE(damage.whole) << "step " << step;
    EXPECT_FALSE(damage.none()) << "step " << step;
    EXPECT_LT(damage.area.width * damage.area.height, 0.4f * float(width * height));
    w->draw(now, damage);
    if (step < 6) w->present();
    before = now;
  }
  std::vector<std::uint8_t> picture = w->capture();
  w->renderer().setRetention(engine::sdl::Renderer::Retention::None);
  return picture;
}

int differingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += std::abs(int(a[i]) - int(b[i])) > 2;
  return n;
}

TEST(RetainedRenderer, PartialFramesEndWithTheWholeFramesPicture) {
  REQUIRE_WINDOW();
  auto* w = window_test::sharedWindow();
  using Retention = engine::sdl::Renderer::Retention;
  std::vector<std::uint8_t> own = drawPartialFrames(Retention::OwnFramebuffer);
  w->draw(menu(2.4f, Color(0.2f, 0.8f, 0.4f)));  // the last list, drawn whole
  std::vector<std::uint8_t> whole = w->capture();
  EXPECT_EQ(differingBytes(own, whole), 0) << "the partial frames left a trace";
  // Drawn into the window's back buffer where the swap keeps it.
  if (w->swapKeepsBackBuffer()) {
    std::vector<std::uint8_t> kept = drawPartialFrames(Retention::WindowBuffer);
    EXPECT_EQ(differingBytes(kept, whole), 0) << "the back buffer did not keep its picture";
  }
  if (const char* dir = std::getenv("PANROLL_TEST_SHOTS"))
    engine::sdl::writePng(std::string(dir) + "/retained.png", w->drawableWidth(),
                          w->drawableHeight(), own);
}

}  // namespace
