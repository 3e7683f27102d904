// What a window that keeps its last picture draws again: damageBetween on small lists.
#include <gtest/gtest.h>

#include "engine/render/draw_list.h"

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;
using engine::render::Damage;
using engine::render::DrawList;
using engine::render::MeshShape;
using engine::render::UiItem;

// A portrait screen. With the camera's 40 degree field of view, 2 * 10 * tan(20) = 7.28 m fit from
// top to bottom at the ball's distance, so a metre there is about 176 pixels.
constexpr int kWidth = 720, kHeight = 1280;

// A camera 10 m in front of the origin looking along +z (the view flips z), a ground box
// below and a ball on it; the light falls from above.
DrawList scene(Vector3 ball, bool shadows = false) {
  // Tests edit the result by position: batches[0] holds the ground and batches[1] the ball, ui[0]
  // is the button's quad and ui[1] its text. Keep this order when adding to the scene.
  DrawList list;
  list.hasCamera = true;
  list.camera.position = {0, 0, -10};
  // The translation acts first: it moves the origin to z = 10, and the scaling turns that into
  // -10, in front of a view that looks along -z.
  list.camera.view = Matrix4::scaling({1, 1, -1}) * Matrix4::translation({0, 0, 10});
  list.camera.projection = Matrix4::perspective(40, float(kWidth) / kHeight, 0.3f, 100);
  list.light.direction = {0, -1, 0};
  list.light.shadows = shadows;
  // One metre thick around y = -3, so a shadow cast straight down lands on its top face at y =
  // -2.5.
  list.batch(MeshShape::Box)
      .instances.push_back(
          {Matrix4::trs({0, -3, 0}, Quaternion::identity(), Vector3(20, 1, 20)), Color(0, 1, 0)});
  list.batch(MeshShape::Sphere)
      .instances.push_back(
          {Matrix4::trs(ball, Quaternion::identity(), Vector3::one()), Color(1, 0, 0)});
  UiItem button;
  button.kind = UiItem::Kind::Quad;
  button.rect = {100, 1000, 200, 80};
  list.ui.push_back(button);
  UiItem label;
  label.kind = UiItem::Kind::Text;
  label.text = "PLAY";
  label.rect = button.rect;
  list.ui.push_back(label);
  return list;
}

// Screen y grows downwards, so the lower edge is the larger value.
float bottom(const engine::render::Rect& r) {
  return r.y + r.height;
}

// damageBetween takes the list to be drawn first and the one on the screen second.
TEST(Damage, NothingChangedDrawsNothing) {
  Damage d = engine::render::damageBetween(scene({0, 0, 0}), scene({0, 0, 0}), kWidth, kHeight);
  EXPECT_TRUE(d.none());
  // Nor does a move below a hundredth of a millimetre.
  EXPECT_TRUE(engine::render::damageBetween(scene({0, 1e-6f, 0}), scene({0, 0, 0}), kWidth, kHeight)
                  .none());
}

// A picture drawn in part keeps the view used for the rest of it. If it took over the new view
// instead, a slow drift could go on unnoticed, since a step of 6e-5 would be compared with the
// step before it and not with what is on the screen. Kept this way, the second step stands at
// 12e-5 against the drawn view and passes the tolerance.
TEST(Damage, ACameraJitterFarUnderAPixelStaysLocalUntilItAddsUp) {
  DrawList shown = scene({0, 0, 0});
  // The ball moves too, so there is an area to draw and the picture after it mixes both lists.
  DrawList next = scene({0, 1, 0});
  next.camera.view.at(1, 3) += 6e-5f;  // the idle menu's camera wobbles about this much
  Damage d = engine::render::damageBetween(next, shown, kWidth, kHeight);
  ASSERT_FALSE(d.whole);
  shown = engine::render::pictureAfter(next, d, shown);
  EXPECT_EQ(shown.camera.view.at(1, 3), scene({0, 0, 0}).camera.view.at(1, 3))
      << "the picture keeps the view it was drawn with";
  DrawList later = scene({0, 0, 0});
  later.camera.view.at(1, 3) += 12e-5f;  // two wobbles the same way: beyond the tolerance
  d = engine::render::damageBetween(later, shown, kWidth, kHeight);
  // A whole redraw leaves nothing of the old view, so the picture takes over the new one.
  EXPECT_TRUE(d.whole);
  EXPECT_EQ(engine::render::pictureAfter(later, d, shown).camera.view.at(1, 3),
            later.camera.view.at(1, 3));
}

TEST(Damage, AMovedBallDrawsAgainWhereItWasAndWhereItIs) {
  // The area must join both places, or the old ball would stay on the screen. Together they span y
  // from -0.5 to 1.5: 2 m of the 7.28 in view, about 27% of the height.
  Damage d = engine::render::damageBetween(scene({0, 1, 0}), scene({0, 0, 0}), kWidth, kHeight);
  ASSERT_FALSE(d.whole);
  ASSERT_FALSE(d.none());
  // A metre at 10 m is about 14% of the screen's height; the ball's box and its move, two.
  EXPECT_GT(d.area.height, 0.2f * kHeight);
  EXPECT_LT(d.area.height, 0.35f * kHeight);
  // The move is straight up, so the width stays that of one ball: 1 m of the 4.1 m visible across,
  // about 24%.
  EXPECT_LT(d.area.width, 0.3f * kWidth);
  EXPECT_LT(d.area.x, kWidth / 2.0f);
  EXPECT_GT(d.area.x + d.area.width, kWidth / 2.0f);
  // The ball's lowest point, half a metre under the centre, falls at about 0.57 of the height.
  EXPECT_LT(bottom(d.area), 0.62f * kHeight) << "the ground below stays as it was";
  EXPECT_TRUE(d.casters.empty()) << "no shadows";
}

// A moved ball also changes the ground where its shadow falls, so the area has to follow the light
// down from the ball. `casters` is a box in world space around both positions of the ball, here y
// from -0.5 to 1.5.
TEST(Damage, WithShadowsTheAreaReachesDownTheLightToTheGround) {
  Damage d = engine::render::damageBetween(scene({0, 1, 0}, true), scene({0, 0, 0}, true), kWidth,
                                           kHeight);
  ASSERT_FALSE(d.whole);
  EXPECT_FALSE(d.casters.empty());
  EXPECT_LE(d.casters.min.y, -0.5f);
  EXPECT_GE(d.casters.max.y, 1.5f);
  // The ground's top face at y -2.5 lies about a quarter of the screen below the centre.
  EXPECT_GT(bottom(d.area), 0.7f * kHeight);
  // The light falls straight down, so the shadow lies under the ball and adds little width.
  EXPECT_LT(d.area.width, 0.4f * kWidth);
}

TEST(Damage, ChangedQuadDrawsItsRectangleAgain) {
  DrawList before = scene({0, 0, 0}), now = scene({0, 0, 0});
  now.ui[0].color = Color(1, 1, 0);
  Damage d = engine::render::damageBetween(now, before, kWidth, kHeight);
  ASSERT_FALSE(d.whole);
  EXPECT_LE(d.area.x, 100);
  EXPECT_LE(d.area.y, 1000);
  EXPECT_GE(d.area.x + d.area.width, 300);
  EXPECT_GE(bottom(d.area), 1080);
  // The quad is 200 wide; a margin is allowed, but it must stay below 20 pixels for both sides
  // together.
  EXPECT_LT(d.area.width, 220);
}

// At 45 degrees the corners reach just (100 + 40) * 0.707 = 99 pixels along either axis. The test
// asks for the full radius, sqrt(100 * 100 + 40 * 40) = 107.7, a square that covers the quad at
// whatever angle.
TEST(Damage, ATurnedQuadDrawsAgainOverItsTurnedCorners) {
  DrawList before = scene({0, 0, 0}), now = scene({0, 0, 0});
  now.ui[0].rotation = 45;  // 200 x 80 about (200, 1040): its corners reach 107.7 from there
  Damage d = engine::render::damageBetween(now, before, kWidth, kHeight);
  ASSERT_FALSE(d.whole);
  EXPECT_LE(d.area.x, 200 - 107.7f);
  EXPECT_LE(d.area.y, 1040 - 107.7f);
  EXPECT_GE(d.area.x + d.area.width, 200 + 107.7f);
  EXPECT_GE(bottom(d.area), 1040 + 107.7f);
}

TEST(Damage, OtherChangesDrawTheWholeScreen) {
  struct Case {
    const char* what;
    void (*change)(DrawList&);
  };
  const Case cases[] = {
      {"camera moved", [](DrawList& l) { l.camera.view.at(0, 3) += 0.1f; }},
      {"light turned",
       [](DrawList& l) {
         l.light.direction = {0.1f, -1, 0};
       }},
      {"text changed", [](DrawList& l) { l.ui[1].text = "PLAY!"; }},
      {"ball added",
       [](DrawList& l) {
         l.batch(MeshShape::Sphere).instances.push_back({Matrix4(), Color()});
       }},
      {"ui item added", [](DrawList& l) { l.ui.push_back(l.ui[0]); }},
      {"world label added", [](DrawList& l) { l.texts.push_back({}); }},
      {"near fade moved", [](DrawList& l) { l.camera.nearFadeEnd = 5; }},
      {"ball fades near",
       [](DrawList& l) {
         // The swap empties batches[1] and hands the ball to a batch with other flags: the same
         // ball in the same place, but drawn differently.
         l.batch(MeshShape::Sphere, false, false, true, true)
             .instances.swap(l.batches[1].instances);
       }},
      {"ball moved behind the camera",
       [](DrawList& l) {
         // The camera stands at z = -10 looking along +z, so -12 is 2 m behind it, where
         // projecting the ball gives no usable rectangle.
         l.batch(MeshShape::Sphere).instances[0].model = Matrix4::translation({0, 0, -12});
       }},
      {"ball moved over most of the screen",
       [](DrawList& l) {
         // 9 m across against 7.28 m of visible height, so a partial redraw would spare almost
         // nothing.
         l.batch(MeshShape::Sphere).instances[0].model =
             Matrix4::trs({0, 0, 0}, Quaternion::identity(), Vector3(9, 9, 9));
       }},
  };
  for (const Case& c : cases) {
    // Both lists are built anew, so one case's change cannot reach the next.
    DrawList before = scene({0, 0, 0}), now = scene({0, 0, 0});
    c.change(now);
    EXPECT_TRUE(engine::render::damageBetween(now, before, kWidth, kHeight).whole) << c.what;
  }
}

TEST(Damage, AMoveOffTheScreenDrawsNothingButStillNamesTheCasters) {
  // About 2 m are visible to either side of the centre at this distance, so x = 40 is far outside.
  // Area and casters are separate parts of the result: the area is empty, yet none() must stay
  // false so that the shadow map is drawn again.
  DrawList before = scene({40, 0, 0}, true), now = scene({40, 1, 0}, true);
  Damage d = engine::render::damageBetween(now, before, kWidth, kHeight);
  ASSERT_FALSE(d.whole);
  EXPECT_LE(d.area.width * d.area.height, 0)
      << d.area.x << " " << d.area.y << " " << d.area.width << " " << d.area.height;
  EXPECT_FALSE(d.casters.empty()) << "the shadow map must follow";
  EXPECT_FALSE(d.none());
}

}  // namespace
