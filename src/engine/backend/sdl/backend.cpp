#include "engine/backend/sdl/backend.h"

#include <fmt/format.h>

#include <utility>

#include "engine/audio/audio.h"
#include "engine/gui/gui_module.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/render_module.h"
#include "engine/setup/engine_types.h"
#include "engine/setup/modules.h"

namespace engine::sdl {

KeyCode keyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_0 && key <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_a && key <= SDLK_z) return KeyCode(int(KeyCode::A) + (key - SDLK_a));
  static const std::pair<SDL_Keycode, KeyCode> table[] = {{SDLK_SPACE, KeyCode::Space},
                                                          {SDLK_RETURN, KeyCode::Return},
                                                          {SDLK_KP_ENTER, KeyCode::Return},
                                                          {SDLK_ESCAPE, KeyCode::Escape},
                                                          {SDLK_TAB, KeyCode::Tab},
                                                          {SDLK_BACKSPACE, KeyCode::Backspace},
                                                          {SDLK_BACKQUOTE, KeyCode::BackQuote},
                                                          {SDLK_UP, KeyCode::UpArrow},
                                                          {SDLK_DOWN, KeyCode::DownArrow},
                                                          {SDLK_LEFT, KeyCode::LeftArrow},
                                                          {SDLK_RIGHT, KeyCode::RightArrow},
                                                          {SDLK_DELETE, KeyCode::Delete},
                                                          {SDLK_HOME, KeyCode::Home},
                                                          {SDLK_END, KeyCode::End},
                                                          {SDLK_PAGEUP, KeyCode::PageUp},
                                                          {SDLK_PAGEDOWN, KeyCode::PageDown},
                                                          {SDLK_LSHIFT, KeyCode::LeftShift},
                                                          {SDLK_RSHIFT, KeyCode::RightShift},
                                                          {SDLK_LCTRL, KeyCode::LeftControl},
                                                          {SDLK_RCTRL, KeyCode::RightControl},
                                                          {SDLK_F1, KeyCode::F1}};
  for (auto [sdl, code] : table)
    if (sdl == key) return code;
  return KeyCode::None;
}

WindowBackend::WindowBackend(const BackendOptions& options)
    : window_(std::make_unique<Window>(options.window)),
      skipUnchanged_(options.skipUnchangedFrames) {
#ifndef __EMSCRIPTEN__
  // The browser shows the canvas as drawn; elsewhere the picture is kept to draw only what
  // changed into.
  if (skipUnchanged_)
    window_->renderer().setRetention(window_->swapKeepsBackBuffer()
                                         ? Renderer::Retention::WindowBuffer
                                         : Renderer::Retention::OwnFramebuffer);
#endif
  if (options.audio) audio_ = std::make_unique<AudioDevice>();
  haptics_ = std::make_unique<HapticDevice>();
  if (window_->hasImGui()) {
    gui_ = std::make_unique<ImGuiGui>(*window_);
    window_->setGuiHook([this] { drawGui(); });
  }
}

WindowBackend::~WindowBackend() {
  detach();
}

void WindowBackend::detach() {
  if (!attached_) return;
  if (auto* render = attached_->module<RenderModule>()) render->setSink(nullptr);
  if (auto* guiModule = gui::GuiModule::of(*attached_)) guiModule->setGui(nullptr);
  attached_ = nullptr;
}

void WindowBackend::leaveToProcessExit() {
  if (audio_) audio_->abandon();
  detach();
}

void WindowBackend::drawGui() {
  gui_->beginPass(window_->takeGuiKeys());
  if (attached_)
    if (auto* guiModule = gui::GuiModule::of(*attached_)) guiModule->draw();
  gui_->endPass();
  if (userGuiHook_) userGuiHook_();
}

void WindowBackend::attach(Runtime& runtime) {
  registerEngineTypes();
  addPresentationModules(runtime);
  runtime.module<RenderModule>()->setSink([this](const render::DrawList& list) { draw(list); });
  if (gui_) {
    if (!gui::GuiModule::of(runtime)) runtime.addModule<gui::GuiModule>();
    gui::GuiModule::of(runtime)->setGui(gui_.get());
  }
  attached_ = &runtime;
  updateScreenSize();
}

void WindowBackend::draw(const render::DrawList& list) {
  drewThisFrame_ = true;
  const bool gui = guiWanted();
  // Input may open or change the GUI overlay, which the draw list does not show; an open
  // overlay is drawn every frame.
  bool mustDraw = !skipUnchanged_ || redrawFrames_ > 0 || gui || window_->guiVisible();
  render::Damage damage;  // whole
  // The GUI overlay draws over the picture, so the frame after one that showed it is whole.
  if (skipUnchanged_ && hasDrawn_ && !gui && !window_->guiVisible())
    damage = render::damageBetween(list, lastDrawn_, window_->drawableWidth(),
                                   window_->drawableHeight());
  if (!mustDraw && damage.none()) return;
  // Small changes with nobody touching the game (a ball bouncing on the idle menu) show at
  // a quarter of the display's rate: a software rasteriser then spends a quarter as much on
  // them, most of it waking its threads. Any input brings the full rate back for a second.
  constexpr int kIdleRateDivisor = 4;
  if (!mustDraw && !damage.whole) {
    if (++idleFramesSkipped_ < kIdleRateDivisor) return;
  }
  idleFramesSkipped_ = 0;
  window_->draw(list, damage, gui);
  presentPending_ = true;
  hasDrawn_ = true;
  if (skipUnchanged_) lastDrawn_ = render::pictureAfter(list, damage, lastDrawn_);
}

void WindowBackend::rebuildGraphics() {
  window_->rebuildGraphics();
  hasDrawn_ = false;
  redrawFrames_ = 60;
}

bool WindowBackend::guiWanted() const {
  if (!gui_) return false;
  const gui::GuiModule* guiModule = attached_ ? gui::GuiModule::of(*attached_) : nullptr;
  return userGuiHook_ || (guiModule && guiModule->showsAnything());
}

void WindowBackend::present() {
  if (!presentPending_) return;
  window_->present();
  presentPending_ = false;
}

void WindowBackend::updateScreenSize() {
  if (attached_)
    attached_->input().setScreenSize(window_->drawableWidth(), window_->drawableHeight());
}

bool WindowBackend::pumpEvents(Runtime& runtime) {
  InputState& input = runtime.input();
  // Touch and mouse positions become screen pixels with y up, as the game reads them.
  float w = float(window_->drawableWidth()), h = float(window_->drawableHeight());
  float scale = window_->pixelScale();
  auto mouse = [&](int x, int y) { return Vector2(float(x) * scale, h - float(y) * scale); };
  auto pushFlag = [&](InputEvent::Type type, bool value) {
    InputEvent event;
    event.type = type;
    event.value = value;
    input.push(event);
  };
  if (redrawFrames_ > 0) --redrawFrames_;
  return window_->pollEvents([&](const SDL_Event& e, bool captured) {
    // A second of full frames after any event: what it changes shows at once.
    constexpr int kRedrawFramesAfterEvent = 60;
    redrawFrames_ = kRedrawFramesAfterEvent;
    switch (e.type) {
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (captured) break;
        int id = int(e.tfinger.fingerId & 0x3fffffff) + 1;  // 0 is the mouse's finger
        Vector2 p{e.tfinger.x * w, (1 - e.tfinger.y) * h};
        if (e.type == SDL_FINGERDOWN)
          input.fingerDown(id, p);
        else if (e.type == SDL_FINGERMOTION)
          input.fingerMove(id, p);
        else
          input.fingerUp(id, p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (!captured && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          input.mouseDown(mouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        // Released even over the GUI, so the finger never sticks.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          input.mouseUp(mouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) input.mouseMove(mouse(e.motion.x, e.motion.y));
        break;
      case SDL_KEYDOWN:
        if (!captured && !e.key.repeat)
          if (KeyCode k = keyFromSdl(e.key.keysym.sym); k != KeyCode::None) input.keyDown(k);
        break;
      case SDL_KEYUP:
        if (KeyCode k = keyFromSdl(e.key.keysym.sym); k != KeyCode::None) input.keyUp(k);
        break;
      case SDL_TEXTINPUT:
        if (!captured) input.text(e.text.text);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            hasDrawn_ = false;  // the next frame is drawn whole
            updateScreenSize();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            pushFlag(InputEvent::Type::Focus, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            pushFlag(InputEvent::Type::Pause, e.window.event == SDL_WINDOWEVENT_MINIMIZED);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }) && !runtime.quitRequested();
}

bool WindowBackend::frame(Runtime& runtime, float dt) {
  if (attached_ != &runtime) attach(runtime);
  if (audio_) audio_->poll();
  bool running = pumpEvents(runtime);
  drewThisFrame_ = false;
  runtime.frame(dt);
  // A runtime without a render module still shows the GUI over a cleared screen.
  if (!drewThisFrame_) {
    window_->draw(render::DrawList{}, {}, guiWanted());
    presentPending_ = true;
  }
  return running && !runtime.quitRequested();
}

int WindowBackend::loop(Runtime& runtime, int frames, const std::string& screenshotPath) {
  int count = 0;
  if (frames > 0) {
    for (; count < frames; ++count) {
      bool running = frame(runtime, 1.0f / 60.0f);
      bool last = count + 1 == frames || !running;
      if (last && !screenshotPath.empty()) {
        window_->saveScreenshot(screenshotPath);
        Log::instance().info(
            fmt::format("screenshot: {} after {} frames", screenshotPath, count + 1));
      }
      present();
      if (!running) return count + 1;
    }
    return count;
  }
  Uint64 last = SDL_GetPerformanceCounter();
  float dt = 1.0f / 60.0f;
  while (frame(runtime, dt)) {
    present();
    waitForNextFrame();
    ++count;
    Uint64 now = SDL_GetPerformanceCounter();
    dt = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
    last = now;
  }
  return count + 1;
}

void WindowBackend::waitForNextFrame() {
  // Frames follow the display. Where the swap does not wait for it (no vsync, as under
  // Xvfb), this sleeps out the rest of the display's frame.
  const double frequency = double(SDL_GetPerformanceFrequency());
  const double period = 1.0 / double(window_->refreshRate());
  double now = double(SDL_GetPerformanceCounter()) / frequency;
  if (nextFrame_ > now && nextFrame_ - now <= period) {
    SDL_Delay(Uint32((nextFrame_ - now) * 1000.0));
    nextFrame_ += period;
  } else {
    nextFrame_ = now + period;  // late, or the swap waited: pace from here
  }
}

int WindowBackend::run(Runtime& runtime, int frames, const std::string& screenshotPath,
                       const BackendOptions& options) {
  BackendOptions o = options;
  if (frames > 0) {  // screenshot runs go as fast as they can, and draw every frame
    o.window.vsync = false;
    o.skipUnchangedFrames = false;
  }
  WindowBackend backend(o);
  return backend.loop(runtime, frames, screenshotPath);
}

}  // namespace engine::sdl
