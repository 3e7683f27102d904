// Every shipped level: a playfield the camera shows whole, a finish line across it, and pans
// that can reach every height of it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/components.h"
#include "level_fixture.h"

using namespace game;

namespace {

std::vector<std::string> shippedLevels() {
  std::ifstream in(std::string(PANROLL_ASSETS_DIR) + "/config/level_storage.json");
  const nlohmann::json storage = nlohmann::json::parse(in);
  std::vector<std::string> levels;
  for (const auto& path : storage.at("Levels")) levels.push_back(path);
  return levels;
}

struct ShippedLevel : ::testing::Test,
                      leveltest::LevelFixture,
                      ::testing::WithParamInterface<std::string> {
  engine::GameObject& level = spawn(GetParam());
  const Playfield& field = *level.getComponent<Playfield>();

  std::vector<engine::GameObject*> pans() {
    std::vector<engine::GameObject*> out;
    for (PanMove* pan : level.getComponentsInChildren<PanMove>(true))
      out.push_back(&pan->gameObject());
    return out;
  }
};

// The screen the game lays its UI out for, and the part of it the HUD leaves to the level.
constexpr float kWidth = 720, kHeight = 1280;
constexpr float kHudTop = 0.82f * kHeight;  // the ball count and the progress bar are above
constexpr float kBottom = 0.04f * kHeight;

TEST_P(ShippedLevel, DeclaresAPlayfieldItsPansStartIn) {
  ASSERT_NE(level.getComponent<Playfield>(), nullptr);
  EXPECT_LT(field.bottom, field.top);
  for (engine::GameObject* pan : pans()) {
    float y = pan->transform().position().y;
    EXPECT_GE(y, field.bottom) << pan->path();
    EXPECT_LE(y, field.top) << pan->path();
  }
}

TEST_P(ShippedLevel, TheMainCameraShowsTheWholePlayfieldBelowTheHud) {
  frames(1);
  auto* camera =
      level.transform().find("CameraRig/Main")->gameObject().getComponent<engine::Camera>();
  engine::Transform& rig = *level.transform().find("CameraRig");
  const float rigX = rig.position().x;
  // Each pan is seen from where the rig stands while that pan is in play: the pipe's camera
  // travel moves the rig along x by as much as the second pan stands further on.
  const float firstPanX = level.transform().find("Pan")->position().x;
  for (engine::GameObject* pan : pans()) {
    const float x = pan->transform().position().x;
    rig.setPosition({rigX + x - firstPanX, rig.position().y, rig.position().z});
    // The pan's floor at the bottom edge, the balls riding 2 over it at the top edge.
    for (float px : {x - 3.2f, x + 3.2f})
      for (float py : {field.bottom - 0.3f, field.top + 2.0f})
        for (float pz : {-1.2f, 1.2f}) {
          engine::Vector3 s = camera->worldToScreenPoint({px, py, pz}, kWidth, kHeight);
          EXPECT_GT(s.z, 0) << pan->path();
          EXPECT_GE(s.x, 0) << pan->path() << " at " << px << ", " << py;
          EXPECT_LE(s.x, kWidth) << pan->path() << " at " << px << ", " << py;
          EXPECT_GE(s.y, kBottom) << pan->path() << " at " << px << ", " << py;
          EXPECT_LE(s.y, kHudTop) << pan->path() << " at " << px << ", " << py;
        }
  }
}

TEST_P(ShippedLevel, TheFinishLineSpansThePlayfield) {
  auto* victory = level.getComponentInChildren<VictoryTrigger>();
  ASSERT_NE(victory, nullptr);
  auto* box = victory->gameObject().getComponent<engine::BoxCollider>();
  const float centre = victory->transform().position().y;
  EXPECT_LE(centre - box->size.y / 2, field.bottom);
  EXPECT_GE(centre + box->size.y / 2, field.top + 1.6f);  // the band the balls ride in
}

TEST_P(ShippedLevel, EveryPanReachesBothEdgesOfThePlayfield) {
  // Nothing of the level (a pipe's chute, say) may catch a pan on its way to a lane.
  for (engine::GameObject* pan : pans()) {
    pan->setActive(true);
    auto* body = pan->getComponent<engine::RigidBody>();
    body->setKinematic(false);
    pan->getComponent<PanMove>()->isStart = true;
    InputSystem::IsMove = true;
    for (float drag : {9.0f, -9.0f}) {
      InputSystem::DeltaPosition = {0, drag};
      gameSeconds((field.top - field.bottom) / 9 + 1);
      EXPECT_NEAR(pan->transform().position().y, drag > 0 ? field.top : field.bottom, 0.05f)
          << pan->path() << (drag > 0 ? " going up" : " going down");
    }
    InputSystem::IsMove = false;
    pan->getComponent<PanMove>()->isStart = false;
    body->setKinematic(true);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& level) {
                           std::string name = level.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
