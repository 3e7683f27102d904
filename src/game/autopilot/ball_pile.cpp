/*
 * Builds a repeatable heavy frame inside a headless session and reduces the timings measured on it
 * to three numbers. The set-up first brings the level into play, then adds the tray and the balls,
 * and changes the clock only after the pile has settled, so that settling is not part of the
 * measured case. A caller then steps frames itself, asks after each one whether the time scale
 * still holds, and hands the collected times to the summary.
 */
#include "game/autopilot/ball_pile.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_module.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/generated/contexts.h"
#include "game/level/pan.h"
#include "game/level/shared_state.h"

namespace game {

namespace {

// A 12 x 12 tray with a rim, well below the level, that holds the pile.
engine::RigidBody& makeTray(engine::Scene& scene) {
  // The root holds the only body and the colliders hang below it as children. With gravity off and
  // every axis frozen, the tray stays put under the weight of the balls.
  engine::GameObject& tray = scene.createObject("BenchTray");
  tray.transform().setPosition({0, -20, 0});
  auto& body = tray.addComponent<engine::RigidBody>();
  body.setUseGravity(false);
  body.setConstraints({engine::RigidbodyConstraint::FreezeAll});
  struct Part {
    engine::Vector3 at, size;
  };
  // One floor and four walls. The floor's centre sits 0.1 below the root and it is 0.2 thick, so
  // its top is at world y -20; the walls' inner faces are at 5.9 either way.
  for (Part p : {Part{{0, -0.1f, 0}, {12, 0.2f, 12}}, Part{{6, 1, 0}, {0.2f, 2, 12}},
                 Part{{-6, 1, 0}, {0.2f, 2, 12}}, Part{{0, 1, 6}, {12, 2, 0.2f}},
                 Part{{0, 1, -6}, {12, 2, 0.2f}}}) {
    engine::GameObject& part = scene.createObject("Part", &tray.transform());
    part.transform().setLocalPosition(p.at);
    part.addComponent<engine::BoxCollider>().size = p.size;
  }
  return body;
}

}  // namespace

// The scope makes this session's runtime the current one, which the shared state read below
// depends on. The key press needs a step after it before the level can be relied on to be playing.
void setUpBallPile(GameSession& session, int count) {
  engine::RuntimeScope scope(session.runtime());
  session.step();
  session.runtime().input().keyDown(engine::KeyCode::Alpha1);  // start playing
  session.step();
  engine::Scene& scene = session.runtime().scene();
  engine::RigidBody& tray = makeTray(scene);
  if (auto* physics = engine::PhysicsModule::current()) physics->setReferenceBody(&tray);
  auto ball = session.runtime().resources().load<engine::Prefab>("prefabs/ball.json");
  engine::Transform* level =
      &Contexts::sharedInstance().game.currentGameLevelEntity()->levelObject().value->transform();
  // Balls fill layers of 22 x 22 = 484 at 0.5 spacing, from -5.5 to 5.0 on x and z, which keeps
  // them inside the walls. Ball 500 is in layer 1, column 16, row 0: x 2.5, y -18.95, z -5.5.
  for (int i = 0; i < count; ++i) {
    engine::Vector3 at{-5.5f + float(i % 22) * 0.5f, -19.5f + float(i / 484) * 0.55f,
                       -5.5f + float((i / 22) % 22) * 0.5f};
    scene.instantiate(*ball, at, engine::Quaternion::identity(), level);
  }
  // The balls were instantiated directly, so the score is set by hand to their number.
  levelPlay().scoreCounter.score = count;
  // The pans never start the world: a first touch would set it rolling towards its stop.
  for (PanMove* pan : scene.findObjectsOfType<PanMove>()) pan->isStart = true;
  levelPlay().worldMove.isStartMoving = false;
  for (int i = 0; i < kBallPileSettleFrames; ++i) session.step();
  engine::Time::setTimeScale(LevelTimeScale::kPlay);
}

// The exact comparison works because the set-up assigns this same constant.
std::optional<std::string> ballPileLeftCase(int64_t frame) {
  if (engine::Time::timeScale() == LevelTimeScale::kPlay) return std::nullopt;
  return fmt::format("frame {}: the time scale left 2.2 for {} (score {}): not the case measured",
                     frame, engine::Time::timeScale(), levelPlay().scoreCounter.score);
}

// The list is taken by value because it gets sorted. The index is cut down to a whole number: with
// 10 frames the median is entry 4 and p99 is entry 8 (from 8.91), counted from 0. The early return
// also keeps size() - 1 from wrapping round.
FrameTimes summarizeFrameTimes(std::vector<double> frameMs) {
  FrameTimes times;
  if (frameMs.empty()) return times;
  std::sort(frameMs.begin(), frameMs.end());
  auto at = [&](double q) { return frameMs[std::size_t(q * double(frameMs.size() - 1))]; };
  times.mean = std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frameMs.size());
  times.median = at(0.5);
  times.p99 = at(0.99);
  return times;
}

}  // namespace game
