/*
 * Gives level scripts checked access to entities in the shared contexts. A missing game or
 * app-state entity is an error and throws, while a missing level object is a normal state and
 * yields null.
 */
#include "game/level/level_context.h"

#include <stdexcept>
#include <string>

namespace game::level {

bool gameStarted() {
  GameEntity* game = Contexts::sharedInstance().game.currentGameEntity();
  if (!game)
    throw std::logic_error("PanMove: there is no current game entity (start-up has not run)");
  return game->isGameStarted();
}

StateEntity& appState(const char* who) {
  StateEntity* app = Contexts::sharedInstance().state.appStateEntity();
  if (!app)
    throw std::logic_error(std::string(who) +
                           ": there is no app-state entity (start-up has not run)");
  return *app;
}

engine::Transform* levelParent() {
  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  // The level entity, its LevelObject component and the object inside can each be absent; all
  // three cases end in null.
  if (!level || !level->hasLevelObject()) return nullptr;
  engine::GameObject* object = level->levelObject().value.get();
  return object ? &object->transform() : nullptr;
}

std::string describe(const engine::Component& component) {
  std::string type = component.type() ? component.type()->name() : "script";
  return type + " on " + component.gameObject().path();
}

}  // namespace game::level
