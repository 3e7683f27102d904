/*
 * Fetches the LevelPlay record that the current engine runtime holds.
 */
#include "game/level/shared_state.h"

#include "engine/runtime.h"

namespace game {

LevelPlay& levelPlay() {
  return engine::Runtime::current().state<LevelPlay>();
}

}  // namespace game
