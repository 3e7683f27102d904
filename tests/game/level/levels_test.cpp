// Every shipped level: a camera that shows the pan and the lanes beside it wherever it goes,
// a finish line across the playfield, and pans that can reach every height of it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/components.h"
#include "game/level/shared_state.h"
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

// The play camera follows the pan in play: wherever it stands in the playfield, the pan and
// its balls, and the next rows in its lane and the lanes beside it, show below the HUD.
TEST_P(ShippedLevel, TheMainCameraShowsThePanAndTheLanesBesideItWhereverItGoes) {
  frames(1);
  engine::Transform& camera = *level.transform().find("CameraRig/Main");
  const auto* lens = camera.gameObject().getComponent<engine::Camera>();
  auto onScreen = [&](engine::Vector3 point, const std::string& what) {
    engine::Vector3 s = lens->worldToScreenPoint(point, kWidth, kHeight);
    EXPECT_GT(s.z, 0) << what;
    EXPECT_TRUE(s.x >= 0 && s.x <= kWidth && s.y >= kBottom && s.y <= kHudTop)
        << what << " at " << point.x << ", " << point.y << ", " << point.z << " shows at " << s.x
        << ", " << s.y;
  };
  std::vector<engine::GameObject*> all = pans();
  for (engine::GameObject* pan : all) {
    // Only this pan is in play, and no ball is on its way elsewhere.
    for (engine::GameObject* other : all) other->setActive(other == pan);
    for (Sphere* ball : level.getComponentsInChildren<Sphere>())
      engine::destroy(ball->gameObject());
    auto* body = pan->getComponent<engine::RigidBody>();
    body->setKinematic(false);
    pan->getComponent<PanMove>()->isStart = true;
    levelPlay().inputSystem.IsMove = true;
    for (float drag : {-9.0f, 9.0f}) {
      // Driven to an edge and held there while the camera eases after it.
      levelPlay().inputSystem.DeltaPosition = {0, drag};
      gameSeconds((field.top - field.bottom) / 9 + 2);
      engine::Vector3 at = pan->transform().position();
      const float y = at.y;
      const std::string where = pan->path() + " at height " + std::to_string(y);
      for (float px : {at.x - 3.2f, at.x + 3.2f})
        for (float py : {y - 0.3f, y + 2.0f})  // the floor, the balls riding 2 over it
          for (float pz : {-1.2f, 1.2f}) onScreen({px, py, pz}, where + ": the pan");
      for (float ahead : {20.0f, 40.0f, 60.0f})  // a lane is 4 high, centred 1 over the pan
        for (float py : {y - 5.0f, y + 1.0f, y + 7.0f})
          onScreen({at.x + ahead, py, 0}, where + ": the rows " + std::to_string(ahead) + " ahead");
    }
    levelPlay().inputSystem.IsMove = false;
    pan->getComponent<PanMove>()->isStart = false;
    body->setKinematic(true);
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
    levelPlay().inputSystem.IsMove = true;
    for (float drag : {9.0f, -9.0f}) {
      levelPlay().inputSystem.DeltaPosition = {0, drag};
      gameSeconds((field.top - field.bottom) / 9 + 1);
      EXPECT_NEAR(pan->transform().position().y, drag > 0 ? field.top : field.bottom, 0.05f)
          << pan->path() << (drag > 0 ? " going up" : " going down");
    }
    levelPlay().inputSystem.IsMove = false;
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
