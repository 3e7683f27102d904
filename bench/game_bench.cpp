// A game frame at the ball cap: the game scene with level 1 playing and 1000 balls piled on
// a tray (the physics reference frame), at the play time scale of 2.2. Each iteration is one
// 60 fps frame: the fixed physics steps it holds, every script, the system schedule.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_module.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/session.h"
#include "game/generated/contexts.h"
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
  for (int i = 0; i < 120; ++i) session.step();  // let the pile settle
  engine::Time::setTimeScale(game::LevelTimeScale::kPlay);
  for (auto _ : state) session.step();
  state.counters["balls"] = double(scene.findObjectsOfType<game::Sphere>().size());
}
BENCHMARK(BM_GameFrameWith1000Balls)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
