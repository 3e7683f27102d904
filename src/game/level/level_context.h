#pragma once
// The three places where level scripts reach the entity side.
#include <string>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "game/generated/contexts.h"

namespace game::level {

// Whether the current game entity carries GameStarted.
bool gameStarted();
// The app-state entity; throws std::logic_error naming `who` when start-up has not made it.
StateEntity& appState(const char* who);
// The transform of the level clone new balls go under; null (the scene root) before a level
// has been loaded.
engine::Transform* levelParent();

}  // namespace game::level

namespace game::level {

// "MultiplySphere on Level/Gate", for error messages.
std::string describe(const engine::Component& component);

// The object an authored reference names; throws std::logic_error naming the script, its
// object and the field when the reference is empty.
template <class T>
T& required(const engine::Handle<T>& handle, const engine::Component& owner, const char* field) {
  if (!handle) throw std::logic_error(describe(owner) + ": " + field + " is not set");
  return *handle;
}

}  // namespace game::level
