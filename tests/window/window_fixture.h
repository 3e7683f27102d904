#pragma once
// One hidden window per test program. SDL's offscreen driver is tried first (no display
// needed); without it the program re-runs itself under xvfb-run once; only when neither can
// open a GL context are the window tests skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/sdl/window.h"

namespace window_test {

engine::sdl::Window* sharedWindow();
// Why the window could not be opened, for the skip message.
const std::string& openError();
void closeWindow();

#define REQUIRE_WINDOW()                                                        \
  do {                                                                          \
    if (!window_test::sharedWindow()) GTEST_SKIP() << window_test::openError(); \
  } while (0)

struct Rgba {
  int r, g, b, a;
};
Rgba pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y);

}  // namespace window_test
