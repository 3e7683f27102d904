// The whole window path: SDL events into the runtime's input, UI routing, the render module
// drawing through the window, the ImGui hook taking the pointer it wants, screenshots.
#include <gtest/gtest.h>
#include <imgui.h>
#include <optional>

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/backend.h"
#include "engine/gui/gui_module.h"
#include "engine/render/components.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "window/window_fixture.h"

namespace {

using engine::Color;

class BackendTest : public testing::Test {
 protected:
  void SetUp() override {
    // One ImGui context per process: the shared test window gives way to this one.
    window_test::closeWindow();
    try {
      engine::sdl::BackendOptions options;
      options.window.hidden = true;
      options.window.vsync = false;
      backend_ = std::make_unique<engine::sdl::WindowBackend>(options);
    } catch (const std::exception& e) {
      GTEST_SKIP() << e.what();
    }
    engine::RuntimeOptions ro;
    ro.settings = engine::ProjectSettings{};
    runtime_ = std::make_unique<engine::Runtime>(ro);
    current_.emplace(*runtime_);
    backend_->attach(*runtime_);
    auto& scene = runtime_->scene();
    auto& camera = scene.createObject("Camera").addComponent<engine::Camera>();
    camera.transform().setPosition({0, 0, -10});
    camera.backgroundColor = Color(0, 0, 0.5f);
    auto& ball = scene.createObject("Ball").addComponent<engine::MeshRenderer>();
    ball.mesh = engine::render::MeshShape::Sphere;
    ball.color = Color(1, 0, 0);
    ball.transform().setLocalScale({3, 3, 3});
    auto& canvas = scene.createObject("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    auto& button = scene.createObject("Button", &canvas.transform());
    auto& rt = button.addComponent<engine::ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.5f, 0};
    rt.pivot = {0.5f, 0};
    rt.sizeDelta = {720, 200};  // the bottom band of the screen
    button.addComponent<engine::ui::Image>().color = Color(0, 1, 0);
    button.addComponent<engine::ui::Button>().addOnClick([this] { ++clicks_; });
  }
  void TearDown() override {
    backend_.reset();  // it detaches from the runtime, which must still be there
    runtime_.reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend_->frame(*runtime_, 1.0f / 60);
      backend_->window().present();
    }
  }
  // A left click at window coordinates, spread over frames as a hand would.
  void click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    frames(1);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    frames(1);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    frames(2);
  }

  std::unique_ptr<engine::sdl::WindowBackend> backend_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::optional<engine::RuntimeScope> current_;
  int clicks_ = 0;
};

TEST_F(BackendTest, MouseClickReachesTheButtonAndTheScreenShowsTheScene) {
  click(360, 1200);
  EXPECT_EQ(clicks_, 1);
  click(360, 300);  // above the button
  EXPECT_EQ(clicks_, 1);
  backend_->frame(*runtime_, 1.0f / 60);
  auto& w = backend_->window();
  auto pixels = w.capture();
  int width = w.drawableWidth(), height = w.drawableHeight();
  auto centre = window_test::pixelAt(pixels, width, width / 2, height / 2);
  auto bottom = window_test::pixelAt(pixels, width, width / 2, height - 20);
  auto corner = window_test::pixelAt(pixels, width, 5, 5);
  EXPECT_GT(centre.r, 80);  // the ball
  EXPECT_LT(centre.g, 20);
  EXPECT_GT(bottom.g, 240);       // the button
  EXPECT_NEAR(corner.b, 128, 3);  // the camera's background
}

TEST_F(BackendTest, GuiTakesThePointerItHovers) {
  if (!backend_->window().hasImGui()) GTEST_SKIP() << "no ImGui on this context";
  bool drawn = false;
  backend_->setGuiHook([&] {
    ImGui::SetNextWindowPos({0, 1000});
    ImGui::SetNextWindowSize({720, 280});
    ImGui::Begin("Console", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Text("Консоль");
    ImGui::End();
    drawn = true;
  });
  frames(2);         // the panel exists before the pointer comes
  click(360, 1200);  // on the panel, over the button
  EXPECT_TRUE(drawn);
  EXPECT_EQ(clicks_, 0);
  backend_->setGuiHook(nullptr);
  frames(2);
  click(360, 1200);
  EXPECT_EQ(clicks_, 1);
}

TEST_F(BackendTest, GuiFramesRunOnlyWhileADrawerShowsSomething) {
  if (!backend_->window().hasImGui()) GTEST_SKIP() << "no ImGui on this context";
  auto* guiModule = engine::gui::GuiModule::of(*runtime_);
  ASSERT_NE(guiModule, nullptr);
  bool shows = false;
  int passes = 0;
  guiModule->addDrawer([&](engine::gui::ImmediateGui&) { ++passes; }, [&] { return shows; });
  const int before = ImGui::GetFrameCount();
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  std::snprintf(typed.text.text, sizeof typed.text.text, "x");
  SDL_PushEvent(&typed);
  frames(3);
  EXPECT_EQ(ImGui::GetFrameCount(), before);  // no ImGui frame, no setup cost
  EXPECT_EQ(passes, 0);
  EXPECT_FALSE(backend_->window().guiVisible());
  click(360, 1200);  // the game still gets the pointer
  EXPECT_EQ(clicks_, 1);
  shows = true;
  frames(2);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(ImGui::GetFrameCount(), before + 2);
  EXPECT_TRUE(ImGui::GetIO().InputQueueCharacters.empty());  // text typed while it was hidden
}

TEST_F(BackendTest, FixedFrameRunWritesAScreenshot) {
  std::string path = testing::TempDir() + "/backend_shot.png";
  std::filesystem::remove(path);
  EXPECT_EQ(backend_->loop(*runtime_, 5, path), 5);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST(KeyMapping, SdlKeysBecomeCoreKeys) {
  EXPECT_EQ(engine::sdl::keyFromSdl(SDLK_SPACE), engine::KeyCode::Space);
  EXPECT_EQ(engine::sdl::keyFromSdl(SDLK_1), engine::KeyCode::Alpha1);
  EXPECT_EQ(engine::sdl::keyFromSdl(SDLK_b), engine::KeyCode::B);
  EXPECT_EQ(engine::sdl::keyFromSdl(SDLK_BACKQUOTE), engine::KeyCode::BackQuote);
  EXPECT_EQ(engine::sdl::keyFromSdl(SDLK_F12), engine::KeyCode::None);
}

}  // namespace
