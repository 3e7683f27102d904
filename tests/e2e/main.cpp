// The tests' main registers the engine's and the game's component types first, as the game's own
// main does.
#include <gtest/gtest.h>

#include "game/core/game_types.h"

int main(int argc, char** argv) {
  game::registerGameTypes();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
