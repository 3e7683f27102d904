#pragma once
// A runtime over the real assets with physics, fresh contexts holding the unique entities
// the level scripts reach, and the shared level state reset as a level load leaves it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/physics/physics_module.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/generated/contexts.h"
#include "game/level/ball.h"
#include "game/level/shared_state.h"

namespace leveltest {

struct LevelFixture {
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  std::vector<std::string> log;
  engine::Log::SubscriptionId logId = 0;

  LevelFixture() {
    engine::RuntimeOptions options;
    options.settings = engine::ProjectSettings::load(probe(), "project.json");
    runtime = std::make_unique<engine::Runtime>(options);
    current.emplace(*runtime);
    runtime->addModule<engine::PhysicsModule>();
    auto& c = contexts();
    c.state.isStaticAppState(true);
    c.game.isStaticCurrentGame(true);
    c.game.isStaticCurrentGameLevel(true);
    game::levelPlay().scoreCounter.score = 1;
    game::levelPlay().scoreCounter.isFinish = false;
    game::levelPlay().worldMove.isStartMoving = false;
    game::levelPlay().worldMoveSimple.isStartMoving = false;
    game::levelPlay().inputSystem.IsMove = false;
    game::levelPlay().inputSystem.DeltaPosition = {0, 0};
    engine::Time::setTimeScale(game::LevelTimeScale::kPlay);
    logId = engine::Log::instance().subscribe(
        [this](const engine::LogMessage& m) { log.push_back(m.text); });
  }
  ~LevelFixture() {
    engine::Log::instance().unsubscribe(logId);
    runtime.reset();
  }

  game::Contexts& contexts() { return game::Contexts::sharedInstance(); }
  game::StateEntity& app() { return *contexts().state.appStateEntity(); }
  engine::Scene& scene() { return runtime->scene(); }

  // The project's own settings (fixed step, physics layers) read from the source assets.
  static engine::Resources& probe() {
    static engine::Resources resources{PANROLL_ASSETS_DIR};
    return resources;
  }

  engine::GameObject& spawn(const std::string& prefab, engine::Vector3 at = {},
                            engine::Transform* parent = nullptr) {
    auto asset = runtime->resources().load<engine::Prefab>(prefab);
    return scene().instantiate(*asset, at, engine::Quaternion::identity(), parent);
  }
  // A ball far from every piece, so that only the callbacks a test makes reach the pieces.
  engine::GameObject& ball(float x = 100) { return spawn("prefabs/ball.json", {x, 0, 0}); }
  static engine::Collider& collider(engine::GameObject& object) {
    return *object.getComponent<engine::Collider>();
  }
  template <class T>
  static T& script(engine::GameObject& object) {
    return *object.getComponentInChildren<T>(true);
  }
  int balls() const {
    return static_cast<int>(runtime->scene().findObjectsOfType<game::Sphere>().size());
  }
  // n frames of 1/60 s real time (at the play time scale: 2.2 / 60 s of game time each).
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime->frame(1.0f / 60.0f);
  }
  // Real frames that cover `seconds` of game time at the current time scale.
  void gameSeconds(float seconds) {
    frames(static_cast<int>(seconds * 60.0f / engine::Time::timeScale()) + 1);
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto* o : runtime->scene().objects())
      if (o->name() == name && !o->destroyRequested()) ++n;
    return n;
  }
  bool logged(const std::string& text) const {
    for (auto& line : log)
      if (line == text) return true;
    return false;
  }
};

}  // namespace leveltest
