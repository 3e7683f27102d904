#include "game/level/defeat.h"

#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/level_context.h"
#include "game/level/pan_obstacle.h"
#include "game/level/shared_state.h"

namespace game {

void level::declareDefeat(const char* who) {
  // The time-scale test makes the defeat happen once; a level load restores the scale.
  if (engine::Time::timeScale() <= 0) return;
  levelPlay().scoreCounter.timeScaleBeforeDefeat = engine::Time::timeScale();
  engine::Time::setTimeScale(LevelTimeScale::kDefeat);
  appState(who).transitionDefeat(true);
}

level::DefeatCause level::defeatCause() {
  for (const FailGame* obstacle : engine::Scene::current().findObjectsOfType<FailGame>(true))
    if (obstacle->crashed) return DefeatCause::PanCrashed;
  return levelPlay().scoreCounter.score <= 0 ? DefeatCause::BallsLost : DefeatCause::FinishMissed;
}

}  // namespace game
