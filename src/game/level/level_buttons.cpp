/*
 * Quits the application, or loads scene 0 and puts the shared run state back to its starting
 * values.
 */
#include "game/level/level_buttons.h"

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/level/shared_state.h"

namespace game {

void registerLevelButtonTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, UIbutton);
}

void UIbutton::Exit() {
  engine::Application::Quit();
  engine::Log::instance().info("Exit");
}

void UIbutton::Restart() {
  engine::SceneManager::LoadScene(0);
  levelPlay().worldMove.isStartMoving = false;
  // One ball, not none: a count of 0 or less is a defeat.
  levelPlay().scoreCounter.score = 1;
  engine::Time::setTimeScale(LevelTimeScale::kPlay);
}

}  // namespace game
