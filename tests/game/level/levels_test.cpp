// Every shipped level, and generated ones of every difficulty: a camera that shows the pan and the
// lanes beside it wherever it goes, a finish line across the playfield, and pans that can reach
// every height of it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefab.h"
#include "engine/render/components.h"
#include "game/level/ball.h"
#include "game/level/block.h"
#include "game/level/pan.h"
#include "game/level/pan_obstacle.h"
#include "game/level/playfield.h"
#include "game/level/shared_state.h"
#include "game/level/victory.h"
#include "game/level/wall.h"
#include "game/level/world.h"
#include "game/level/zone.h"
#include "game/levelgen/generator.h"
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

// "generated D S": the generator's level of difficulty D from seed S, which must meet the
// same checks as the shipped levels.
std::vector<std::string> generatedLevels() {
  std::vector<std::string> levels;
  for (int difficulty = kLowestDifficulty; difficulty <= kHighestDifficulty; ++difficulty)
    for (int seed : {1, 2}) levels.push_back(fmt::format("generated {} {}", difficulty, seed));
  return levels;
}

struct ShippedLevel : ::testing::Test,
                      leveltest::LevelFixture,
                      ::testing::WithParamInterface<std::string> {
  engine::GameObject& level = spawnLevel(GetParam());

  engine::GameObject& spawnLevel(const std::string& which) {
    int difficulty = 0;
    unsigned seed = 0;
    if (std::sscanf(which.c_str(), "generated %d %u", &difficulty, &seed) != 2) return spawn(which);
    const GeneratedLevel made = generateLevel(runtime->resources(), seed, difficulty, which);
    auto prefab = engine::Prefab::fromDocument(runtime->resources(), which, made.document);
    return scene().instantiate(*prefab, {}, engine::Quaternion::identity(), nullptr);
  }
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
      for (float px : {at.x, at.x + 5.0f})     // its middle and its front end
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

// Height reads off the screen: wherever the pan stands, the pieces of its lane 10 to 60
// units ahead all show on one band at the pan's height, and those of the lanes above and
// below show clear of it, above and below.
TEST_P(ShippedLevel, ThePansLaneShowsOnOneScreenBandAtEveryDistance) {
  frames(1);
  engine::Transform& camera = *level.transform().find("CameraRig/Main");
  const auto* lens = camera.gameObject().getComponent<engine::Camera>();
  constexpr float kBandHalf = 24;  // pixels of the 1280-high screen
  engine::GameObject& pan = *pans().front();
  for (Sphere* ball : level.getComponentsInChildren<Sphere>())  // the view follows the pan
    engine::destroy(ball->gameObject());
  auto* body = pan.getComponent<engine::RigidBody>();
  body->setKinematic(false);
  pan.getComponent<PanMove>()->isStart = true;
  levelPlay().inputSystem.IsMove = true;
  for (float drag : {-9.0f, 9.0f}) {
    levelPlay().inputSystem.DeltaPosition = {0, drag};
    gameSeconds((field.top - field.bottom) / 9 + 2);  // at the bottom, then at the top
    const engine::Vector3 at = pan.transform().position();
    const float laneY = at.y + 1;  // a lane is centred 1 over the pan's floor
    // The band's middle: halfway between the lane's nearest and farthest pieces on screen.
    const float bandY = (lens->worldToScreenPoint({at.x + 10, laneY, 0}, kWidth, kHeight).y +
                         lens->worldToScreenPoint({at.x + 60, laneY, 0}, kWidth, kHeight).y) /
                        2;
    for (float ahead = 10; ahead <= 60; ahead += 5) {
      const std::string where =
          "height " + std::to_string(at.y) + ", " + std::to_string(ahead) + " ahead";
      const float inLane = lens->worldToScreenPoint({at.x + ahead, laneY, 0}, kWidth, kHeight).y;
      const float above = lens->worldToScreenPoint({at.x + ahead, laneY + 4, 0}, kWidth, kHeight).y;
      const float below = lens->worldToScreenPoint({at.x + ahead, laneY - 4, 0}, kWidth, kHeight).y;
      EXPECT_NEAR(inLane, bandY, kBandHalf) << where;
      EXPECT_GT(above, bandY + 2 * kBandHalf) << where;
      EXPECT_LT(below, bandY - 2 * kBandHalf) << where;
    }
  }
  levelPlay().inputSystem.IsMove = false;
}

// Nothing that can cost a ball reaches the pan in the first 3 s of real time after the world
// starts rolling, whatever the player does, and the first such piece shows on screen at least
// 2.5 s before it reaches the pan.
TEST_P(ShippedLevel, TheFirstHazardComesLateAndShowsEarly) {
  frames(1);
  const auto* world = level.getComponentInChildren<WorldMove>();
  ASSERT_NE(world, nullptr);
  // World units a real second: the roll per fixed step, at the play time scale.
  const float speed =
      engine::Time::fixedDeltaTime() * world->worldSpeed * 100 * LevelTimeScale::kPlay;
  engine::GameObject& pan = *pans().front();
  const float panFront = pan.transform().position().x + 5;
  engine::GameObject* first = nullptr;
  auto consider = [&](engine::Component* hazard) {
    if (!hazard->transform().isChildOf(world->transform())) return;  // not the Catcher
    if (!first || hazard->transform().position().x < first->transform().position().x)
      first = &hazard->gameObject();
  };
  for (auto* c : level.getComponentsInChildren<ContactWithBlock>()) consider(c);
  for (auto* c : level.getComponentsInChildren<DeleteSphere>()) consider(c);
  for (auto* c : level.getComponentsInChildren<DeleteSphereWall>()) consider(c);
  for (auto* c : level.getComponentsInChildren<FailGame>()) consider(c);
  if (!first) return;  // a first level may hold gates only
  const engine::Vector3 at = first->transform().position();
  constexpr float kHalfWidest = 1.5f;  // the widest piece's half length along the track
  EXPECT_GE((at.x - kHalfWidest - panFront) / speed, 3.0f) << first->path();
  // 2.5 s before it reaches the pan it is in view, the HUD aside.
  const auto* lens =
      level.transform().find("CameraRig/Main")->gameObject().getComponent<engine::Camera>();
  const engine::Vector3 seen = lens->worldToScreenPoint(
      {panFront + kHalfWidest + 2.5f * speed, at.y, at.z}, kWidth, kHeight);
  EXPECT_GT(seen.z, 0);
  EXPECT_TRUE(seen.x >= 0 && seen.x <= kWidth && seen.y >= kBottom && seen.y <= kHudTop)
      << first->path() << " shows at " << seen.x << ", " << seen.y;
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
INSTANTIATE_TEST_SUITE_P(Generated, ShippedLevel, ::testing::ValuesIn(generatedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& level) {
                           std::string name = level.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace

namespace {

// The drag sensitivity the game scene authors for its drag sampler.
float authoredSensitivity() {
  std::ifstream in(std::string(PANROLL_ASSETS_DIR) + "/scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  for (const auto& object : scene.at("objects"))
    for (const auto& component : object.value("components", nlohmann::json::array()))
      if (component.value("type", "") == "InputSystem") return component.value("sensitivity", 1.0f);
  ADD_FAILURE() << "no InputSystem in scenes/game.json";
  return 1;
}

// The first level's pan with 20 balls at rest on it, steered as a finger would: each frame
// the sampler turns the finger's move in pixels into the pan's speed.
struct SteeredPan : ::testing::Test, leveltest::LevelFixture {
  engine::GameObject& level = spawn("levels/level01.json");
  engine::GameObject& pan = level.transform().find("Pan")->gameObject();
  const float sensitivity = authoredSensitivity();

  SteeredPan() {
    engine::destroy(level.transform().find("Ball")->gameObject());
    for (int i = 0; i < 20; ++i)
      spawn("prefabs/ball.json", {-3.5f + 0.7f * float(i % 10), 0.6f + 0.6f * float(i / 10), 0});
    pan.getComponent<PanMove>()->isStart = true;
    frames(90);  // the balls settle
  }
  void finger(float pixelsPerFrame) {
    levelPlay().inputSystem.IsMove = true;
    levelPlay().inputSystem.DeltaPosition = {0, pixelsPerFrame * sensitivity};
  }
  int ballsInPan() {
    const engine::Vector3 at = pan.transform().position();
    int n = 0;
    for (Sphere* ball : scene().findObjectsOfType<Sphere>()) {
      const engine::Vector3 p = ball->transform().position();
      if (std::abs(p.x - at.x) < 5 && std::abs(p.z - at.z) < 1.5f && p.y > at.y - 0.5f &&
          p.y < at.y + 6)
        ++n;
    }
    return n;
  }
};

}  // namespace

// An ordinary drag (120 to 200 pixels in 0.4 s, up or down) and then the finger lifted keeps
// the balls in the pan: none is thrown out of it.
TEST_F(SteeredPan, AnOrdinaryDragKeepsTheBallsInThePan) {
  for (float pixels : {120.0f, 200.0f, -200.0f}) {
    ASSERT_EQ(ballsInPan(), 20);
    for (int frame = 0; frame < 24; ++frame) {
      finger(pixels / 24);
      frames(1);
    }
    levelPlay().inputSystem.IsMove = false;
    for (int frame = 0; frame < 120; ++frame) {
      frames(1);
      EXPECT_GE(ballsInPan(), 19) << pixels << " px, " << frame << " frames after the release";
    }
  }
}

// A deliberate drag (a firm move, then the finger rests) takes the pan to the next lane,
// 4 units away, in under half a second, and its balls go with it.
TEST_F(SteeredPan, ADeliberateDragReachesTheNextLaneInHalfASecond) {
  const float start = pan.transform().position().y;
  int frame = 0;
  for (; frame < 60 && pan.transform().position().y < start + 4; ++frame) {
    finger(10);  // 600 pixels a second, kept in force while the finger rests
    frames(1);
  }
  EXPECT_LE(frame, 30) << "frames to the next lane";
  levelPlay().inputSystem.IsMove = false;
  frames(120);
  EXPECT_GE(ballsInPan(), 19);
}
