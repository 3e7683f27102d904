// The window tests' own main: picks a video driver before any test opens the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/setup/engine_types.h"
#include "window/window_fixture.h"

// Under AddressSanitizer: Mesa's GL drivers leak from modules they unload again, which the
// leak checker can neither name nor suppress, so these tests keep every check but that one.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "detect_leaks=0";
}

namespace window_test {

namespace {
std::unique_ptr<engine::sdl::Window> window;
std::string error;
bool tried = false;
}  // namespace

engine::sdl::Window* sharedWindow() {
  if (!tried) {
    tried = true;
    try {
      engine::sdl::WindowOptions options;
      options.hidden = true;
      options.vsync = false;
      window = std::make_unique<engine::sdl::Window>(options);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  return window.get();
}

const std::string& openError() {
  return error;
}

void closeWindow() {
  window.reset();
  tried = false;  // the next test that wants it opens it again
}

Rgba pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace window_test

int main(int argc, char** argv) {
  engine::registerEngineTypes();
  // Offscreen first: it needs no display and behaves the same everywhere.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  bool listing = GTEST_FLAG_GET(list_tests);
  if (!listing && !window_test::sharedWindow() && !std::getenv("PANROLL_UNDER_XVFB") &&
      access("/usr/bin/xvfb-run", X_OK) == 0) {
    setenv("PANROLL_UNDER_XVFB", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
    std::vector<char*> args{const_cast<char*>("/usr/bin/xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(args[0], args.data());  // only returns on failure; then the tests skip
  }
  int result = RUN_ALL_TESTS();
  window_test::closeWindow();
  return result;
}
