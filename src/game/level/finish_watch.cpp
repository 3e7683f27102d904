/*
 * Measures how long the world has stood still after rolling, and declares the defeat once that
 * reaches graceSeconds without a ball in the victory volume. It depends on VictoryTrigger being
 * below its object and the world's body on the object or above it.
 */
#include "game/level/finish_watch.h"

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/physics/components.h"
#include "engine/time.h"
#include "game/level/defeat.h"
#include "game/level/shared_state.h"
#include "game/level/victory.h"

namespace game {

void registerFinishWatchTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, FinishWatch, ENGINE_FIELD(graceSeconds));
}

void FinishWatch::Update() {
  const auto* victory = gameObject().getComponentInChildren<VictoryTrigger>(true);
  if ((victory && victory->isSphereEnter) || engine::Time::timeScale() <= 0) return;
  const auto* world = gameObject().getComponentInParent<engine::RigidBody>();
  if (levelPlay().worldMove.isStartMoving && !(world && world->isKinematic)) {
    rolled_ = true;
    stoppedSeconds = 0;
    return;
  }
  // A world that hasn't rolled yet is waiting for its start, not stuck.
  if (!rolled_) return;
  stoppedSeconds += engine::Time::deltaTime();
  if (stoppedSeconds < graceSeconds) return;
  engine::Log::instance().info("no ball can reach the finish");
  level::declareDefeat("FinishWatch");
}

}  // namespace game
