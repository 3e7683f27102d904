#pragma once
// Runs a runtime in a real window: SDL events become the core's input (fingers are
// touches, the left mouse button is one finger, keys and text), the render module draws
// into the window, the audio module plays through the device, and the GUI hook (the
// console) is drawn last with Dear ImGui, which takes the input it wants.
//
//   engine::sdl::WindowBackend::run(runtime, 0, "");              // play until closed
//   engine::sdl::WindowBackend::run(runtime, 120, "shot.png");     // 120 frames, then a PNG
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/sdl/audio_device.h"
#include "engine/backend/sdl/haptic_device.h"
#include "engine/backend/sdl/imgui_gui.h"
#include "engine/backend/sdl/window.h"
#include "engine/runtime.h"

namespace engine::sdl {

struct BackendOptions {
  WindowOptions window;
  bool audio = true;
  // Keep the last picture on screen while nothing visible changes, and draw again only the
  // part of it that changed (an idle menu with a bouncing ball then costs little); such small
  // changes show at half the display's rate while no input came for a second. Fixed-frame
  // and screenshot runs draw every frame whole.
  bool skipUnchangedFrames = true;
};

class WindowBackend {
 public:
  // Throws std::runtime_error when no window can be opened (see Window).
  explicit WindowBackend(const BackendOptions& options = {});
  ~WindowBackend();

  // Installs the presentation modules on the runtime and connects them to this window. The
  // runtime must outlive the backend: the backend disconnects from it when destroyed.
  void attach(Runtime& runtime);
  // Drawn after the runtime's GUI drawers (the console), inside the same ImGui frame.
  void setGuiHook(std::function<void()> hook) { userGuiHook_ = std::move(hook); }

  // Hands pending SDL events to the runtime's input; false once the window was closed.
  bool pumpEvents(Runtime& runtime);
  // One frame: events, runtime.frame(dt) (which draws), then the buffer swap. False when
  // the game should stop (window closed or the game asked to quit).
  bool frame(Runtime& runtime, float dt);
  // Shows the frame drawn by frame(), unless it was skipped as unchanged.
  void present();
  // Call after present() in real-time play: keeps the frame rate at the display's.
  void waitForNextFrame();

  // frames <= 0: real-time frames until quit. frames > 0: that many frames of a fixed
  // 1/60 s (deterministic), then the last frame is written to `screenshotPath` if given.
  // Returns the number of frames run.
  int loop(Runtime& runtime, int frames, const std::string& screenshotPath);
  static int run(Runtime& runtime, int frames, const std::string& screenshotPath,
                 const BackendOptions& options = {});

  // For a process about to exit: detaches from the runtime and stops the sound, and leaves
  // the window, its GL context and SDL to the exit, whose teardown costs tens of
  // milliseconds. Call it on a backend that is then never destroyed (released from its owner).
  void leaveToProcessExit();

  // The GL context came back after a loss: its resources are made anew, the next frame whole.
  void rebuildGraphics();

  Window& window() { return *window_; }
  // The immediate GUI the runtime's drawers get; null when the window has no ImGui.
  ImGuiGui* gui() { return gui_.get(); }
  AudioDevice* audio() { return audio_.get(); }

 private:
  void updateScreenSize();
  void detach();
  void drawGui();
  // Whether this frame has a GUI pass: a user hook, or a drawer with something to show.
  bool guiWanted() const;
  std::unique_ptr<Window> window_;
  std::unique_ptr<ImGuiGui> gui_;
  std::function<void()> userGuiHook_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<HapticDevice> haptics_;
  Runtime* attached_ = nullptr;
  void draw(const render::DrawList& list);
  bool drewThisFrame_ = false;
  bool hasDrawn_ = false;      // lastDrawn_ is on screen, at the window's present size
  int idleFramesSkipped_ = 0;  // small changes not drawn since the last frame drawn
  bool skipUnchanged_ = true;
  bool presentPending_ = false;
  int redrawFrames_ = 0;        // frames still drawn in full after input or a window change
  render::DrawList lastDrawn_;  // what is on screen
  double nextFrame_ = 0;        // when the next frame is due, in seconds of the performance counter
};

// SDL key to the core's key code (KeyCode::None for keys the game does not know).
KeyCode keyFromSdl(SDL_Keycode key);

}  // namespace engine::sdl
