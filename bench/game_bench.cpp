// A game frame at the ball cap: the game scene with level 1 playing and 1000 balls piled on
// a tray (the physics reference frame), at the play time scale of 2.2. Each iteration is one
// 60 fps frame: the fixed physics steps it holds, every script, the system schedule.
//
// Every timed frame is that case: the level's world is held still (the pans never start
// it), so it never reaches its stop point, whose camera switch drops the time scale to 1.6,
// nor stops after rolling, which the finish watch takes for a defeat (scale 0); a frame at
// any other scale stops the run with an error. Reported: the mean (Google Benchmark's time), and
// the median and 99th percentile of the frames as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_module.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/session.h"
#include "game/generated/contexts.h"
#include "game/level/pan_scripts.h"
#include "game/level/shared_state.h"
#include "game/level/sphere_scripts.h"

namespace {

// A 12 x 12 tray with a rim, well below the level, that holds the pile.
engine::RigidBody& makeTray(engine::Scene& scene) {
  engine::GameObject& tray = scene.createObject("BenchTray");
  tray.transform().setPosition({0, -20, 0});
  auto& body = tray.addComponent<engine::RigidBody>();
  body.setUseGravity(false);
  body.setConstraints({engine::RigidbodyConstraint::FreezeAll});
  struct Part {
    engine::Vector3 at, size;
  };
  for (Part p : {Part{{0, -0.1f, 0}, {12, 0.2f, 12}}, Part{{6, 1, 0}, {0.2f, 2, 12}},
                 Part{{-6, 1, 0}, {0.2f, 2, 12}}, Part{{0, 1, 6}, {12, 2, 0.2f}},
                 Part{{0, 1, -6}, {12, 2, 0.2f}}}) {
    engine::GameObject& part = scene.createObject("Part", &tray.transform());
    part.transform().setLocalPosition(p.at);
    part.addComponent<engine::BoxCollider>().size = p.size;
  }
  return body;
}

void BM_GameFrameWith1000Balls(benchmark::State& state) {
  game::GameSession session;
  session.start();
  session.step();
  session.runtime().input().keyDown(engine::KeyCode::Alpha1);  // start playing
  session.step();
  engine::Scene& scene = session.runtime().scene();
  engine::RigidBody& tray = makeTray(scene);
  if (auto* physics = engine::PhysicsModule::current()) physics->setReferenceBody(&tray);
  auto ball = session.runtime().resources().load<engine::Prefab>("prefabs/ball.json");
  engine::Transform* level = &game::Contexts::sharedInstance()
                                  .game.currentGameLevelEntity()
                                  ->levelObject()
                                  .value->transform();
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    engine::Vector3 at{-5.5f + float(i % 22) * 0.5f, -19.5f + float(i / 484) * 0.55f,
                       -5.5f + float((i / 22) % 22) * 0.5f};
    scene.instantiate(*ball, at, engine::Quaternion::identity(), level);
  }
  game::ScoreCounter::score = count;
  // The pans never start the world: a first touch would set it rolling towards its stop.
  for (game::PanMove* pan : scene.findObjectsOfType<game::PanMove>()) pan->isStart = true;
  game::WorldMove::isStartMoving = false;
  for (int i = 0; i < 120; ++i) session.step();  // let the pile settle
  engine::Time::setTimeScale(game::LevelTimeScale::kPlay);
  std::vector<double> frameMs;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    session.step();
    auto end = std::chrono::steady_clock::now();
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    if (engine::Time::timeScale() != game::LevelTimeScale::kPlay) {
      static std::string why;
      why = "frame " + std::to_string(frameMs.size()) + ": the time scale left 2.2 for " +
            std::to_string(engine::Time::timeScale()) + " (score " +
            std::to_string(game::ScoreCounter::score) + "): not the case measured";
      state.SkipWithError(why.c_str());
      break;
    }
  }
  std::sort(frameMs.begin(), frameMs.end());
  auto at = [&](double q) { return frameMs[std::size_t(q * double(frameMs.size() - 1))]; };
  if (!frameMs.empty()) {
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
  }
  state.counters["balls"] = double(scene.findObjectsOfType<game::Sphere>().size());
  state.counters["time_scale"] = double(engine::Time::timeScale());
}
BENCHMARK(BM_GameFrameWith1000Balls)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
