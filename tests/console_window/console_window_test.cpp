// The developer console in the game's window: the console key opens it, a line typed into
// its field runs on Return, and the panel follows the size it sets.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/backend.h"
#include "engine/prefs/prefs.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/console/console.h"

namespace {

class ConsoleWindow : public testing::Test {
 protected:
  void SetUp() override {
    game::RootConfig::Unload();
    runtime_ = std::make_unique<engine::Runtime>();
    current_.emplace(*runtime_);
    try {
      engine::sdl::BackendOptions options;
      options.window.hidden = true;
      options.window.vsync = false;
      options.audio = false;
      backend_ = std::make_unique<engine::sdl::WindowBackend>(options);
    } catch (const std::exception& e) {
      GTEST_SKIP() << e.what();
    }
    if (!backend_->gui()) GTEST_SKIP() << "this window has no ImGui";
    game::installGameModules(*runtime_);
    backend_->attach(*runtime_);
    runtime_->loadScene(0);
    frames(3);
  }
  void TearDown() override {
    backend_.reset();  // it detaches from the runtime, which must still be there
    runtime_.reset();
    game::RootConfig::Unload();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend_->frame(*runtime_, 1.0f / 60);
      backend_->window().present();
    }
  }
  void key(SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
    frames(1);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    frames(1);
  }
  void type(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
    SDL_PushEvent(&e);
    frames(1);
  }

  std::unique_ptr<engine::Runtime> runtime_;
  std::optional<engine::RuntimeScope> current_;
  std::unique_ptr<engine::sdl::WindowBackend> backend_;
};

TEST_F(ConsoleWindow, TheKeyOpensItAndATypedSizeTakesHalfTheScreen) {
  game::Console* console = game::Console::instance();
  ASSERT_NE(console, nullptr);
  ASSERT_NE(console->gui(), nullptr) << "a window gives the console its overlay";
  EXPECT_FALSE(console->gui()->isOpen());

  key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
  frames(30);  // the slide takes 0.4 s
  ASSERT_TRUE(console->gui()->isOpen());
  EXPECT_FLOAT_EQ(console->gui()->rect().y, 0);

  type("console.size 2");
  EXPECT_EQ(console->gui()->input(), "console.size 2");
  key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  frames(2);
  EXPECT_EQ(console->gui()->input(), "");
  EXPECT_FLOAT_EQ(console->gui()->rect().height, float(backend_->window().height()) / 2);
  EXPECT_EQ(engine::Prefs::GetString("tildeconsole.size"), "2");
  EXPECT_EQ(console->backend()->commandHistory().back(), "console.size 2");

  // The field keeps the focus: the next line goes in without a click.
  type("console.size 3");
  EXPECT_EQ(console->gui()->input(), "console.size 3");

  // The key closes it again, also while the field has the focus.
  key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
  frames(1);
  EXPECT_FALSE(console->gui()->isOpen());
  EXPECT_FALSE(game::Console::IsOpen());
}

}  // namespace

namespace {

// The open panel over the game on a 720x1280 portrait screen, with history, the field and
// the group buttons; PANROLL_SHOT=FILE keeps a screenshot of it to look at.
TEST_F(ConsoleWindow, TheOpenPanelCoversTheTopAndLeavesTheGameBelow) {
  game::Console* console = game::Console::instance();
  ASSERT_NE(console, nullptr);
  key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
  frames(30);
  type("money.add 5");
  key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  frames(2);  // the field takes the focus back
  type("console.");
  frames(3);
  EXPECT_EQ(console->gui()->input(), "console.");
  auto& window = backend_->window();
  if (const char* shot = std::getenv("PANROLL_SHOT")) window.saveScreenshot(shot);
  const auto pixels = window.capture();
  const int w = window.drawableWidth(), h = window.drawableHeight();
  auto at = [&](int x, int y) {
    const std::uint8_t* p = pixels.data() + (std::size_t(y) * w + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const float scale = window.pixelScale();
  // Inside the panel, right of any text: the panel's dark blue-black.
  auto panel = at(w - 15, int(console->gui()->rect().height * scale) - 15);
  EXPECT_LT(panel[0] + panel[1] + panel[2], 120);
  // Well below the panel and its buttons the game shows through, untouched.
  auto game = at(w / 2, h - 40);
  EXPECT_GT(game[0] + game[1] + game[2], 120);
}

}  // namespace
