#pragma once
// The SDL window with its GL context, renderer and Dear ImGui overlay. Portrait 720x1280 by
// default, resizable and high-DPI aware. Without a display it falls back to SDL's
// "offscreen" driver (EGL), which is what screenshot runs and tests use.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/sdl/renderer.h"

namespace engine::sdl {

struct WindowOptions {
  std::string title = "panroll";
  int width = 720;  // window coordinates (points); the drawable may be larger on high DPI
  int height = 1280;
  bool hidden = false;
  bool vsync = true;
  bool gles = false;  // ask for GLES 3.0 instead of GL 3.3 core (ImGui needs desktop GL)
  bool imgui = true;
};

class Window {
 public:
  // Throws std::runtime_error with SDL's reason when no window or context can be made.
  explicit Window(const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  const char* videoDriver() const;
  bool isGles() const { return gl().es; }
  bool hasImGui() const { return imgui_; }

  int width() const;  // window coordinates
  int height() const;
  int drawableWidth() const;  // framebuffer pixels
  int drawableHeight() const;
  float pixelScale() const { return float(drawableWidth()) / float(std::max(1, width())); }
  // Framebuffer pixels per unit of the GUI overlay (the console): it scales with the
  // framebuffer as the game's canvases do (720x1280 is 1, matched half by width, half by
  // height), so a phone's high pixel ratio shows it at the size it has natively.
  float guiScale() const;
  // The GUI overlay's screen in its units.
  float guiWidth() const { return float(drawableWidth()) / guiScale(); }
  float guiHeight() const { return float(drawableHeight()) / guiScale(); }
  // The display's refresh rate in Hz (60 when SDL cannot tell).
  int refreshRate() const;

  Renderer& renderer() { return *renderer_; }

  // Hands every pending event to ImGui, then to `handler` with whether ImGui wants it
  // (a click on a console button, typing into its field). Returns false once quit is asked.
  bool pollEvents(const std::function<void(const SDL_Event&, bool guiCaptured)>& handler);

  // Draws a frame: the scene's draw list (only `damage`'s part of it when the renderer is
  // retained), then, with `gui`, the GUI hook inside an ImGui frame. Without it ImGui has no
  // frame, and sees no events until it has one again.
  void draw(const render::DrawList& list, const render::Damage& damage = {}, bool gui = true);
  void setGuiHook(std::function<void()> hook) { guiHook_ = std::move(hook); }
  // The keys pressed since the last call (arrow repeats included), for the GUI's pass.
  std::vector<SDL_Keycode> takeGuiKeys() { return std::exchange(guiKeys_, {}); }
  // Whether the last frame's GUI overlay drew anything.
  bool guiVisible() const { return guiShown_; }
  void present();
  // Whether a swap leaves the back buffer as it was (Mesa's software rasteriser on X11,
  // whose swap copies the buffer to the window), so a frame may draw only what changed.
  bool swapKeepsBackBuffer() const;
  // Waits until the console's font atlas, built on a worker at start-up, is ready; call it
  // before anything reads the ImGui fonts outside a window's frame.
  static void waitForGuiFonts();
  // Makes this window's context current (several windows may be open, as in tests).
  void makeCurrent() const;
  // After the GL context was lost and restored (a browser's WebGL): every GL resource of the
  // old one is gone, so the renderer (shaders, buffers, textures, the font atlas, the shadow
  // map) and ImGui's are made anew.
  void rebuildGraphics();

  // The frame just drawn (before present) as RGBA rows from the top.
  std::vector<std::uint8_t> capture() const;
  // Writes the frame just drawn as a PNG; throws naming the file on failure.
  void saveScreenshot(const std::string& path) const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  void trackGuiPointer(const SDL_Event& event);

  std::function<void()> guiHook_;
  std::vector<SDL_Keycode> guiKeys_;
  bool imgui_ = false;
  bool guiShown_ = false;  // the last frame's ImGui frame drew something
  struct GuiPointer {
    float x = 0, y = 0;
    bool known = false, down = false;
    bool pressed = false;  // went down since the last GUI frame (a click within one frame)
  } gui_;
};

// Writes RGBA rows (top first) as a PNG; throws std::runtime_error naming the file.
void writePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba);

}  // namespace engine::sdl
