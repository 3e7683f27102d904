// The tests' main registers the engine's component types first, as the game's own main does.
#include <gtest/gtest.h>

#include "engine/setup/engine_types.h"

int main(int argc, char** argv) {
  engine::registerEngineTypes();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
