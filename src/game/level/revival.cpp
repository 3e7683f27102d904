#include "game/level/revival.h"

#include <stdexcept>

#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/level_context.h"
#include "game/level/shared_state.h"

namespace game {

namespace {

// The pan the balls ride: the one that has started, else the first one still in play.
engine::GameObject* panInPlay() {
  engine::GameObject* first = nullptr;
  for (PanMove* pan : engine::Scene::current().findObjectsOfType<PanMove>()) {
    engine::GameObject& object = pan->gameObject();
    if (object.destroyRequested() || !object.activeInHierarchy()) continue;
    if (pan->isStart) return &object;
    if (!first) first = &object;
  }
  return first;
}

}  // namespace

void LevelRevival::Revive() {
  engine::GameObject* pan = panInPlay();
  if (!pan) throw std::logic_error("LevelRevival: the level has no pan to drop the balls onto");
  auto ball = engine::Resources::current().load<engine::Prefab>(kBallTemplate);
  const engine::Vector3 at = pan->transform().position();
  // A 3 x 3 layer and one on top, close enough to land on the pan together.
  for (int i = 0; i < kBalls; ++i) {
    const engine::Vector3 offset{float(i % 3 - 1) * 0.55f, 2.0f + float(i / 9) * 0.6f,
                                 float(i / 3 % 3 - 1) * 0.55f};
    engine::instantiate(*ball, at + offset, engine::Quaternion::identity(), level::levelParent());
  }
  LevelPlay& play = levelPlay();
  play.scoreCounter.score = std::max(play.scoreCounter.score, 0) + kBalls;
  const float frozen = play.scoreCounter.timeScaleBeforeDefeat;
  engine::Time::setTimeScale(frozen > 0 ? frozen : LevelTimeScale::kPlay);
  ++play.levelRevival.count;
}

}  // namespace game
