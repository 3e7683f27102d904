#include "game/level/revival.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/physics/components.h"
#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/camera.h"
#include "game/level/finish.h"
#include "game/level/finish_watch.h"
#include "game/level/level_context.h"
#include "game/level/pan.h"
#include "game/level/pan_obstacle.h"
#include "game/level/shared_state.h"
#include "game/level/world.h"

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

// Puts back the pans that obstacles wrecked (switched off, still in the scene) and frees the
// world they held; the x of the farthest such obstacle, which must come again ahead.
std::optional<float> undoPanCrashes(engine::GameObject& level) {
  std::optional<float> obstacleX;
  for (FailGame* obstacle : level.getComponentsInChildren<FailGame>(true)) {
    if (!obstacle->crashed) continue;
    obstacle->crashed = false;
    obstacle->isFail = false;
    if (obstacle->world)
      if (auto* body = obstacle->world->getComponent<engine::RigidBody>())
        body->setKinematic(false);
    if (engine::GameObject* pan = obstacle->pan.get()) {
      pan->setActive(true);
      if (auto* body = pan->getComponent<engine::RigidBody>()) body->setKinematic(false);
    }
    const float x = obstacle->transform().position().x;
    obstacleX = obstacleX ? std::max(*obstacleX, x) : x;
  }
  return obstacleX;
}

// Where the world's pieces (its children with colliders) lie along x.
std::vector<float> piecesAlongX(const engine::Transform& world) {
  std::vector<float> pieces;
  for (size_t i = 0; i < world.childCount(); ++i) {
    const engine::GameObject& piece = world.child(i).gameObject();
    if (piece.activeSelf() && piece.getComponentInChildren<engine::Collider>())
      pieces.push_back(piece.transform().position().x);
  }
  return pieces;
}

bool onThePan(float pieceX, float panX) {
  return std::abs(pieceX - panX) < LevelRevival::kClearance;
}

// Moves the world back along x so that `aheadX` lies kLeadGameSeconds of rolling ahead of
// the pan. A piece that would land on the pan is left just behind it instead, as long as
// the point stays ahead.
void rewindWorld(WorldMove& mover, const std::vector<float>& pieces, float panX, float aheadX) {
  engine::Transform& world = mover.transform();
  const float unitsPerSecond = levelPlay().worldMove.speed * 100 * engine::Time::fixedDeltaTime();
  const float wanted = panX + LevelRevival::kLeadGameSeconds * unitsPerSecond - aheadX;
  const float least = panX + 2 * LevelRevival::kClearance - aheadX;
  float shift = wanted;
  for (size_t tries = 0; tries <= pieces.size(); ++tries) {
    auto landing = std::find_if(pieces.begin(), pieces.end(),
                                [&](float x) { return onThePan(x + shift, panX); });
    if (landing == pieces.end()) break;
    shift = panX - LevelRevival::kClearance - *landing;
    if (shift < least) {
      shift = wanted;  // nowhere clear: the player steers past it
      break;
    }
  }
  if (shift <= 0) return;
  world.setPosition(world.position() + engine::Vector3(shift, 0, 0));
}

// The play cameras, as before the finish came into view.
void resetFinalCamera(engine::GameObject& level) {
  for (ChangeCamera* cameras : level.getComponentsInChildren<ChangeCamera>(true)) {
    if (cameras->triggerState) continue;
    if (cameras->main) cameras->main->setEnabled(true);
    if (cameras->input) cameras->input->setEnabled(true);
    if (cameras->final) cameras->final->setEnabled(false);
    cameras->triggerState = true;
  }
}

// The world rolls again wherever the level was left without a way on: the finish passed,
// a wreck, or the piece that destroyed the balls still on the pan, where the new balls would
// drop into it. True when it was rolled back, so that play goes on at the play speed.
bool reopenTheWay(engine::GameObject& level, engine::GameObject& pan,
                  std::optional<float> obstacleX) {
  WorldMove* mover = level.getComponentInChildren<WorldMove>(true);
  for (FinishWatch* watch : level.getComponentsInChildren<FinishWatch>(true))
    watch->stoppedSeconds = 0;
  if (!mover) return false;
  const float panX = pan.transform().position().x;
  std::optional<float> aheadX = obstacleX;
  // The finish passing or passed (the world stops just after it): it must come again.
  const Finish* finish = level.getComponentInChildren<Finish>(true);
  const float finishX = finish ? finish->transform().position().x : 0;
  if (finish && finishX < panX + LevelRevival::kClearance) {
    aheadX = aheadX ? std::max(*aheadX, finishX) : finishX;
    levelPlay().scoreCounter.isFinish = false;  // the count shows again until a ball arrives
  }
  const std::vector<float> pieces = piecesAlongX(mover->transform());
  for (float x : pieces)
    if (onThePan(x, panX)) aheadX = aheadX ? std::max(*aheadX, x) : x;
  if (!aheadX) return false;
  rewindWorld(*mover, pieces, panX, *aheadX);
  levelPlay().worldMove.isStartMoving = true;
  resetFinalCamera(level);
  return true;
}

}  // namespace

void LevelRevival::Revive() {
  engine::Transform* parent = level::levelParent();
  engine::GameObject* level = parent ? &parent->gameObject() : nullptr;
  // A wrecked pan is switched off: put it back first, so that it is the pan found.
  const std::optional<float> obstacleX = level ? undoPanCrashes(*level) : std::nullopt;
  engine::GameObject* pan = panInPlay();
  if (!pan) throw std::logic_error("LevelRevival: the level has no pan to drop the balls onto");
  const bool rewound = level && reopenTheWay(*level, *pan, obstacleX);
  auto ball = engine::Resources::current().load<engine::Prefab>(kBallTemplate);
  const engine::Vector3 at = pan->transform().position();
  // A 3 x 3 layer and one on top, close enough to land on the pan together.
  for (int i = 0; i < kBalls; ++i) {
    const engine::Vector3 offset{float(i % 3 - 1) * 0.55f, 2.0f + float(i / 9) * 0.6f,
                                 float(i / 3 % 3 - 1) * 0.55f};
    engine::instantiate(*ball, at + offset, engine::Quaternion::identity(), parent);
  }
  LevelPlay& play = levelPlay();
  play.scoreCounter.score = std::max(play.scoreCounter.score, 0) + kBalls;
  const float frozen = play.scoreCounter.timeScaleBeforeDefeat;
  engine::Time::setTimeScale(!rewound && frozen > 0 ? frozen : LevelTimeScale::kPlay);
  ++play.levelRevival.count;
}

}  // namespace game
