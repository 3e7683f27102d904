// The console in a real window: registers the game's types first, as the game's main does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/core/game_types.h"

// Under AddressSanitizer: Mesa's GL drivers leak from modules they unload again.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks up this name
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

int main(int argc, char** argv) {
  game::registerGameTypes();
  // Offscreen unless a display server is chosen (the Xvfb run sets x11).
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
