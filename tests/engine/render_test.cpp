/*
 * Checks what the render module would draw without drawing it: tests build a scene of cameras,
 * meshes and labels, ask for a draw list and read its batches, texts and camera. The list is built
 * on request from the scene as it stands, so a test can change a component and ask again without
 * running a frame. The generated meshes and the errors of bad material files are checked on their
 * own.
 */
#include <gtest/gtest.h>

#include "engine/presentation_fixture.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/render_module.h"
#include "engine/resources.h"

namespace {

using engine::Camera;
using engine::Color;
using engine::MeshRenderer;
using engine::Vector3;
using engine::render::MeshShape;

TEST(Meshes, ClosedShapesFaceOutwardWithUnitNormals) {
  for (int i = 0; i < engine::render::kMeshShapeCount; ++i) {
    // The cast relies on the shapes being numbered from 0 without gaps up to kMeshShapeCount.
    auto shape = MeshShape(i);
    engine::render::MeshData mesh = engine::render::makeMesh(shape);
    SCOPED_TRACE(engine::render::meshShapeName(shape));
    ASSERT_FALSE(mesh.indices.empty());
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    // This has to stop the test on failure, since the triangle loop below uses these indices to
    // reach into the vertices.
    for (auto index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    for (const auto& v : mesh.vertices) {
      EXPECT_NEAR(v.normal.magnitude(), 1, 1e-4);
      // In x and y a shape fits a box of side 1 about the origin; the small slack allows for
      // rounding.
      EXPECT_LE(std::fabs(v.position.x), 0.5f + 1e-5f);
      EXPECT_LE(std::fabs(v.position.y), 0.5f + 1e-5f);
    }
    // Each triangle winds counter-clockwise about its outward normal (right-handed).
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      const auto &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                 &c = mesh.vertices[mesh.indices[t + 2]];
      // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the cross product is (0,0,1), towards a viewer
      // who sees the corners run counter-clockwise. Swapping two indices would flip it and make
      // the dot product below negative.
      Vector3 n = Vector3::cross(b.position - a.position, c.position - a.position);
      EXPECT_GT(Vector3::dot(n, a.normal + b.normal + c.normal), 0) << "triangle " << t / 3;
    }
  }
  EXPECT_EQ(engine::render::parseMeshShape("cylinder"), MeshShape::Cylinder);
  EXPECT_THROW(engine::render::parseMeshShape("cone"), std::invalid_argument);
}

class RenderTest : public presentation_test::PresentationTest {
 protected:
  const engine::render::DrawList& draw() {
    return runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  }
  Camera& camera(const std::string& name, float depth) {
    auto& c = object(name).addComponent<Camera>();
    c.depth = depth;
    return c;
  }
};

TEST_F(RenderTest, ThousandBallsMakeOneBatchWhateverTheirMaterials) {
  camera("Main", 0);
  writeAsset("materials/red.json", R"({"color": "#FF0000"})");
  writeAsset("materials/blue.json", R"({"color": [0, 0, 1, 1]})");
  engine::AssetRef<engine::Material> red{
      "materials/red.json", runtime().resources().load<engine::Material>("materials/red.json")};
  engine::AssetRef<engine::Material> blue{
      "materials/blue.json", runtime().resources().load<engine::Material>("materials/blue.json")};
  std::vector<MeshRenderer*> balls;
  for (int i = 0; i < 1000; ++i) {
    auto& r = object("Ball").addComponent<MeshRenderer>();
    r.mesh = MeshShape::Sphere;
    // Odd balls are red and even ones blue, so neighbours differ and a batch split by material
    // could not pass.
    r.setMaterial(i % 2 ? red : blue);
    balls.push_back(&r);
  }
  // An inactive object gives no instance, which leaves 999 of the 1000.
  balls[7]->gameObject().setActive(false);
  balls[3]->setMaterial(blue);  // swapped at run time
  const auto& list = draw();
  ASSERT_EQ(list.batches.size(), 1u);
  ASSERT_EQ(list.batches[0].instances.size(), 999u);
  // Instances 0, 1 and 3 come before the hidden ball 7, so their places match the loop's numbers.
  // Ball 3 was red by its odd number and is blue only through the later setMaterial.
  EXPECT_EQ(list.batches[0].instances[0].color, Color(0, 0, 1));
  EXPECT_EQ(list.batches[0].instances[1].color, Color(1, 0, 0));
  EXPECT_EQ(list.batches[0].instances[3].color, Color(0, 0, 1));
}

TEST_F(RenderTest, TheEnabledCameraWithTheHighestDepthRenders) {
  // A scene without a camera still gives a list, marked as having none.
  EXPECT_FALSE(draw().hasCamera);
  Camera& main = camera("Main", 0);
  Camera& final = camera("Final", 1);
  main.backgroundColor = Color(1, 0, 0);
  final.backgroundColor = Color(0, 1, 0);
  // Depth 1 wins over depth 0, whatever order the cameras were made in would suggest; the
  // background colour tells which one was taken.
  EXPECT_EQ(draw().camera.background, Color(0, 1, 0));
  final.setEnabled(false);  // the level's camera switch
  EXPECT_EQ(Camera::main(), &main);
  EXPECT_EQ(draw().camera.background, Color(1, 0, 0));
}

TEST_F(RenderTest, CameraLooksAlongItsForwardWithXToTheRight) {
  Camera& c = camera("Main", 0);
  c.transform().setPosition({0, 0, -10});
  // The origin lies straight ahead, so it lands at half of 720 and half of 1280, and z is the
  // distance from the camera: 0 - (-10) = 10.
  Vector3 centre = c.worldToScreenPoint({0, 0, 0}, 720, 1280);
  EXPECT_NEAR(centre.x, 360, 1e-3);
  EXPECT_NEAR(centre.y, 640, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  // Screen x grows to the right and screen y grows upwards.
  EXPECT_GT(c.worldToScreenPoint({1, 0, 0}, 720, 1280).x, 360);
  EXPECT_GT(c.worldToScreenPoint({0, 1, 0}, 720, 1280).y, 640);
  c.transform().setRotation(engine::Quaternion::euler(0, 90, 0));  // now facing +x, right is -z
  // From (0,0,-10) facing +x, this point is straight ahead. The next one is 5 further along -z,
  // which is now to the right.
  EXPECT_NEAR(c.worldToScreenPoint({10, 0, -10}, 720, 1280).x, 360, 1e-2);
  EXPECT_GT(c.worldToScreenPoint({10, 0, -15}, 720, 1280).x, 360);
}

TEST_F(RenderTest, TextLabelsAreDrawnWhereTheirObjectIs) {
  camera("Main", 0);
  engine::GameObject& gate = object("Gate");
  gate.transform().setPosition({3, 1, 0});
  auto& label = object("Label", &gate).addComponent<engine::TextLabel>();
  label.setText("x3");
  object("Empty").addComponent<engine::TextLabel>();  // no text: nothing drawn
  const auto& list = draw();
  ASSERT_EQ(list.texts.size(), 1u);
  EXPECT_EQ(list.texts[0].text, "x3");
  // The label has no offset of its own, so its model matrix must take the local origin to the
  // parent's position.
  EXPECT_EQ(list.texts[0].model.multiplyPoint({0, 0, 0}), Vector3(3, 1, 0));
}

TEST_F(RenderTest, WhatFadesNearTheCameraIsMarkedAndItsLabelsFadeWithIt) {
  Camera& main = camera("Main", 0);  // at the origin, looking along +z
  main.nearFadeStart = 4;
  main.nearFadeEnd = 8;
  writeAsset("materials/piece.json", R"({"color": "#FF0000", "fadeNear": true})");
  engine::AssetRef<engine::Material> piece{
      "materials/piece.json", runtime().resources().load<engine::Material>("materials/piece.json")};
  // Gate's material fades and Pan's default one does not. That flag splits them into two batches,
  // although a difference in colour alone would not.
  object("Gate").addComponent<MeshRenderer>().setMaterial(piece);
  object("Pan").addComponent<MeshRenderer>();
  // The fade runs from 4 to 8, so distance 6 is halfway and gives 0.5. At 4 the alpha has reached
  // 0 and the label is left out; the last case is just as near but does not ask to fade.
  struct Case {
    float distance;
    bool fades;
    float alpha;  // -1: not drawn
  } cases[] = {{2, true, -1}, {4, true, -1}, {6, true, 0.5f},
               {8, true, 1},  {12, true, 1}, {2, false, 1}};
  for (const Case& c : cases) {
    auto& label = object("Label").addComponent<engine::TextLabel>();
    label.transform().setPosition({0, 0, c.distance});
    // The text is the case's index, taken from its address, and lets the label be found again in
    // the list. The loop variable must stay a reference, as a copy would have another address.
    label.setText(std::to_string(&c - cases));
    label.color = Color(1, 1, 1, 0.8f);
    label.fadeNear = c.fades;
  }
  const auto& list = draw();
  EXPECT_EQ(list.camera.nearFadeStart, 4);
  EXPECT_EQ(list.camera.nearFadeEnd, 8);
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_TRUE(list.batches[0].fadesNear);
  EXPECT_FALSE(list.batches[1].fadesNear);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.fades ? " fading" : " steady"));
    const engine::render::WorldText* drawn = nullptr;
    for (const auto& text : list.texts)
      if (text.text == std::to_string(&c - cases)) drawn = &text;
    if (c.alpha < 0) {
      EXPECT_EQ(drawn, nullptr);
      continue;
    }
    ASSERT_NE(drawn, nullptr);
    // The fade multiplies the label's own alpha: at distance 6 the text gets 0.8 * 0.5 = 0.4 and
    // the outline 0.5.
    EXPECT_NEAR(drawn->color.a, 0.8f * c.alpha, 1e-4);
    EXPECT_NEAR(drawn->outlineColor.a, c.alpha, 1e-4);
  }
  // With the fade off, the two labels that were left out come back, so all six are drawn.
  main.nearFadeEnd = 0;  // off
  EXPECT_EQ(draw().texts.size(), std::size(cases));
}

// Labels fade out before their top reaches the camera's label ceiling (the HUD is above it).
TEST_F(RenderTest, LabelsFadeOutBelowTheLabelCeiling) {
  Camera& main = camera("Main", 0);  // at the origin, looking along +z: 60 degrees high
  main.labelCeiling = 0.75f;
  // Read as a share of the screen height from the bottom, the ceiling of 0.75 lies near -5.8 +
  // 0.75 * 11.6 = 2.9. The label at 5 is above it. The one at 2 is close enough to be partly
  // faded, and only a range is checked because the exact alpha depends on the label's size.
  struct Case {
    float height;           // at 10 ahead: the screen shows from -5.8 to 5.8
    float lowest, highest;  // the alpha it is drawn with; -1: not drawn
  } cases[] = {{0, 1, 1}, {-4, 1, 1}, {2, 0.05f, 0.95f}, {5, -1, -1}};
  for (const Case& c : cases) {
    auto& label = object("Label").addComponent<engine::TextLabel>();
    label.transform().setPosition({0, c.height, 10});
    label.setText(std::to_string(&c - cases));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at height " << c.height);
    const engine::render::WorldText* drawn = nullptr;
    // The list is built anew for each case, and the pointer is used before the next one is built.
    for (const auto& text : draw().texts)
      if (text.text == std::to_string(&c - cases)) drawn = &text;
    if (c.lowest < 0) {
      EXPECT_EQ(drawn, nullptr);
      continue;
    }
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(drawn->color.a, c.lowest);
    EXPECT_LE(drawn->color.a, c.highest);
  }
  main.labelCeiling = 0;  // off: every label is drawn
  EXPECT_EQ(draw().texts.size(), std::size(cases));
}

TEST_F(RenderTest, BadMaterialsNameTheFileAndField) {
  // The cases are a colour in neither accepted form, an unknown key, and a number where a boolean
  // belongs.
  struct Case {
    const char* json;
    const char* field;
  } cases[] = {{R"({"color": "red"})", "color"},
               {R"({"colour": "#FFFFFF"})", "colour"},
               {R"({"unlit": 1})", "unlit"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own file, bad0.json and so on, so the file named in the error can be
    // matched to it.
    std::string path = "materials/bad" + std::to_string(n++) + ".json";
    writeAsset(path, c.json);
    try {
      runtime().resources().load<engine::Material>(path);
      // Reached only if the load accepted the bad material.
      ADD_FAILURE() << c.json;
    } catch (const engine::AssetError& e) {
      EXPECT_EQ(e.file(), path);
      EXPECT_EQ(e.field(), c.field) << e.what();
    }
  }
}

}  // namespace
