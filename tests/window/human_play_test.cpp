// A player's hand in a real window: the mouse (one finger) taps PLAY, drags the pan up and
// then rests for 3 s. The steering keeps the last drag in force while the finger rests; the
// level's playfield stops the pan at its edge, where the camera still shows it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/backend.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/scene.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/session.h"
#include "game/core/game_types.h"
#include "game/generated/contexts.h"
#include "game/level/pan.h"
#include "game/level/playfield.h"
#include "game/level/shared_state.h"
#include "window/window_fixture.h"

namespace {

class HumanPlay : public testing::Test {
 protected:
  void SetUp() override {
    window_test::closeWindow();  // one window and one ImGui context at a time
    try {
      engine::sdl::BackendOptions options;
      options.window.hidden = true;
      options.window.vsync = false;
      backend_ = std::make_unique<engine::sdl::WindowBackend>(options);
    } catch (const std::exception& e) {
      GTEST_SKIP() << e.what();
    }
    game::registerGameTypes();
    runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
    current_.emplace(*runtime_);
    game::installGameModules(*runtime_);
    backend_->attach(*runtime_);
  }
  // Starts the game for a player who has won `levelsWon` levels, and shows the main menu.
  void start(int levelsWon = 0) {
    if (levelsWon > 0)
      engine::Prefs::SetString("playerData", "{\"Core.Components.PlayerGameLevelComponent\":" +
                                                 std::to_string(levelsWon) + "}");
    runtime_->loadScene(0);
    frames(30);  // start-up and the main menu
  }
  // Taps PLAY with the mouse, as a finger would.
  void tapPlay() {
    auto play =
        game::Autopilot::buttonPoint("ButtonStartGame", game::kScreenWidth, game::kScreenHeight);
    ASSERT_TRUE(play.has_value());
    const int px = int(play->x), py = game::kScreenHeight - int(play->y);  // SDL: y down
    mouse(SDL_MOUSEMOTION, px, py);
    mouse(SDL_MOUSEBUTTONDOWN, px, py);
    frames(1);
    mouse(SDL_MOUSEBUTTONUP, px, py);
  }
  void TearDown() override {
    backend_.reset();
    runtime_.reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend_->frame(*runtime_, 1.0f / 60);
      backend_->window().present();
    }
  }
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = pressed_ ? SDL_BUTTON_LMASK : 0;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      pressed_ = type == SDL_MOUSEBUTTONDOWN;
    }
    SDL_PushEvent(&e);
  }
  engine::GameObject* pan() {
    for (game::PanMove* p : runtime_->scene().findObjectsOfType<game::PanMove>())
      if (!p->gameObject().destroyRequested()) return &p->gameObject();
    return nullptr;
  }

  std::unique_ptr<engine::sdl::WindowBackend> backend_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::optional<engine::RuntimeScope> current_;
  bool pressed_ = false;
};

TEST_F(HumanPlay, ADragThenARestingFingerKeepsThePanOnThePlayfieldAndOnScreen) {
  start();
  tapPlay();
  frames(150);  // the first ball lands and the world starts
  ASSERT_TRUE(game::levelPlay().worldMove.isStartMoving);
  engine::GameObject* p = pan();
  ASSERT_NE(p, nullptr);
  const game::Playfield* field = game::Playfield::of(*p);
  ASSERT_NE(field, nullptr);

  // A slow drag upwards (2 pixels a frame for 10 frames), then the finger rests for 3 s.
  mouse(SDL_MOUSEMOTION, 360, 900);
  mouse(SDL_MOUSEBUTTONDOWN, 360, 900);
  frames(1);
  for (int i = 1; i <= 10; ++i) {
    mouse(SDL_MOUSEMOTION, 360, 900 - 2 * i);
    frames(1);
  }
  const float afterDrag = p->transform().position().y;
  float highest = afterDrag;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    highest = std::max(highest, p->transform().position().y);
    ASSERT_LE(p->transform().position().y, field->top + 0.05f) << "frame " << i;
  }
  EXPECT_GT(highest, afterDrag + 1);  // the resting finger kept the pan moving
  EXPECT_NEAR(p->transform().position().y, field->top, 0.05f);

  // The camera in use shows the whole pan where it stopped, with its balls above it.
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  for (float dx : {-3.0f, 3.0f})
    for (float dy : {-0.2f, 2.0f}) {
      engine::Vector3 at = p->transform().position() + engine::Vector3{dx, dy, 0};
      engine::Vector3 s = camera->worldToScreenPoint(at, game::kScreenWidth, game::kScreenHeight);
      EXPECT_GE(s.x, 0);
      EXPECT_LE(s.x, game::kScreenWidth);
      EXPECT_GE(s.y, 0);
      EXPECT_LE(s.y, game::kScreenHeight * 0.84f);  // below the ball count and progress bar
    }
  mouse(SDL_MOUSEBUTTONUP, 360, 700);
  frames(2);
}

// A player back on Level 3 taps PLAY and does nothing: no ball is lost in the first 3 s of
// rolling (at 60 frames a second), long enough to take the pan in hand.
TEST_F(HumanPlay, LevelThreePlayedIdleLosesNoBallInItsFirstThreeSeconds) {
  start(2);
  tapPlay();
  int waited = 0;
  while (!game::levelPlay().worldMove.isStartMoving && waited++ < 600) frames(1);
  ASSERT_TRUE(game::levelPlay().worldMove.isStartMoving) << "the world never started rolling";
  EXPECT_EQ(game::Contexts::sharedInstance().game.currentGameLevelEntity()->levelIndex().value, 2);
  for (int i = 0; i < 180; ++i) {
    frames(1);
    ASSERT_GE(game::levelPlay().scoreCounter.score, 1)
        << "a ball was lost after " << i << " frames";
  }
}

}  // namespace
