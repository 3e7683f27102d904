/*
 * Owns an SDL window with its GL context, renderer and optional ImGui overlay, and takes input and
 * frames through them. pollEvents hands events to ImGui and to the caller's handler and tracks the
 * pointer; draw renders the list and then runs the GUI hook inside an ImGui frame; present swaps
 * the buffers as a separate step. What draw learns about the GUI being visible decides whether the
 * next pollEvents feeds ImGui. The counters and the font thread are shared by all windows without
 * a lock, so windows have to be made and destroyed on one thread.
 */
#include "engine/backend/sdl/window.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/log.h"
#include "engine/startup_trace.h"

namespace engine::sdl {

namespace {

// SDL video is process-wide; windows share one initialisation and the GL table.
int videoUsers = 0;
// Counts the users of the shared GL table, which the last window to close resets.
int openWindows = 0;
// Rasterising the console's fonts takes about 20 ms, so it runs beside the rest of start-up
// (the browser builds them at once); the atlas is touched only once it is done.
std::thread guiFontBuilder;

// Only the first user starts SDL video; later ones just raise the count. If both attempts fail the
// count is put back, so that a later window tries again. Each success needs one quitVideo.
void initVideo() {
  if (videoUsers++ > 0) return;
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // real touches arrive as fingers only
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is turned into a finger by input
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
  // No display: SDL's offscreen driver renders through EGL without one.
  std::string first = SDL_GetError();
  // The first error was copied above because the second attempt can replace SDL's message, and the
  // exception reports both.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
  --videoUsers;
  throw std::runtime_error(fmt::format("window: cannot start SDL video ({}; offscreen driver: {})",
                                       first, SDL_GetError()));
}

void quitVideo() {
  if (--videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// SDL keeps these attributes between calls, so all three are set each time and the second attempt
// inherits nothing from the first.
SDL_GLContext makeContext(SDL_Window* window, bool gles) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  return SDL_GL_CreateContext(window);
}

}  // namespace

// Acquires video, window, context and renderer in that order. The destructor does not run for a
// constructor that throws, so each failure up to the renderer releases by hand what was gained
// before it.
Window::Window(const WindowOptions& options) {
  initVideo();
  startup::mark("SDL video started");
  // SDL chooses the pixel format when it creates the window, so these have to come first.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (!window_) {
    std::string reason = SDL_GetError();
    quitVideo();
    throw std::runtime_error("window: cannot create the window: " + reason);
  }
  startup::mark("window created");
  bool gles = options.gles;
  context_ = makeContext(window_, gles);
  if (!context_) {
    gles = !gles;  // some drivers offer only the other flavour
    context_ = makeContext(window_, gles);
  }
  if (!context_) {
    // Copied before the clean-up, whose SDL calls may change the message.
    std::string reason = SDL_GetError();
    SDL_DestroyWindow(window_);
    quitVideo();
    throw std::runtime_error("window: cannot create a GL 3.3 or GLES 3.0 context: " + reason);
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  ++openWindows;
  try {
    gl().load(SDL_GL_GetProcAddress, gles);
    startup::mark("GL context made");
    renderer_ = std::make_unique<Renderer>();
    startup::mark("renderer ready");
  } catch (...) {
    --openWindows;
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    quitVideo();
    throw;
  }
  // ImGui has one context per process: the first window with it keeps it.
#ifdef __EMSCRIPTEN__
  constexpr bool imguiOnGles = true;  // built here from source for WebGL 2
#else
  constexpr bool imguiOnGles = false;  // Debian's ImGui is built for desktop GL only
#endif
  // The test uses the flavour that was obtained, not the one asked for: a desktop request that
  // fell back to GLES leaves a desktop build without the overlay.
  if (options.imgui && (!gles || imguiOnGles) && !ImGui::GetCurrentContext()) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the game
    ImGui::StyleColorsDark();
    // DejaVu with Cyrillic, so the console shows the game's Russian lines.
    ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->AddFontFromFileTTF(Font::consolePath().c_str(), 18.0f, nullptr,
                                      io.Fonts->GetGlyphRangesCyrillic()))
      io.Fonts->AddFontDefault();
    // The same face large, last in the atlas, for the console's bigger texts.
    io.Fonts->AddFontFromFileTTF(Font::defaultPath().c_str(), 48.0f, nullptr,
                                 io.Fonts->GetGlyphRangesCyrillic());
#ifdef __EMSCRIPTEN__
    io.Fonts->Build();
#else
    // The atlas belongs to the ImGui context, so the thread must be joined before anything reads
    // the atlas or destroys the context; waitForGuiFonts does that.
    guiFontBuilder = std::thread([atlas = io.Fonts] { atlas->Build(); });
#endif
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core");
    imgui_ = true;
    startup::mark("ImGui ready");
  }
}

// The order matters: the context is made current for the GL clean-up, the font thread ends before
// DestroyContext frees its atlas, and the renderer goes while the GL table and context still
// exist.
Window::~Window() {
  makeCurrent();
  if (imgui_) {
    waitForGuiFonts();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  renderer_.reset();
  if (--openWindows == 0) gl() = GlApi{};
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  quitVideo();
}

// Tells whether the picture may be retained in the window's own back buffer. A null renderer
// string becomes an empty name, which matches neither rasteriser and gives false.
bool Window::swapKeepsBackBuffer() const {
  makeCurrent();
  const auto* renderer = reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER));
  std::string name = renderer ? renderer : "";
  return std::string(videoDriver()) == "x11" &&
         (name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos);
}

// After the first join the thread is no longer joinable, so calling this in each frame costs next
// to nothing.
void Window::waitForGuiFonts() {
  if (guiFontBuilder.joinable()) guiFontBuilder.join();
}

const char* Window::videoDriver() const {
  return SDL_GetCurrentVideoDriver();
}

// A rate outside 24 to 360, such as the 0 SDL gives when it does not know, becomes 60.
int Window::refreshRate() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
      mode.refresh_rate <= 360)
    return mode.refresh_rate;
  return 60;
}

// In window units, which on a high-DPI display can be fewer than the pixels drawableWidth returns.
int Window::width() const {
  int w, h;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w, h;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

int Window::drawableWidth() const {
  int w, h;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w, h;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Drains the whole queue even after a quit event and then returns false. The handler gets every
// event, with a flag that is true when the GUI wants it for itself.
bool Window::pollEvents(const std::function<void(const SDL_Event&, bool)>& handler) {
  bool running = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    bool captured = false;
    // Runs even while no GUI is shown, so that its first frame already knows where the pointer is.
    if (imgui_) trackGuiPointer(event);
    if (guiShown_) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      // Key repeats are dropped except for Up and Down, which keep stepping while held.
      if (event.type == SDL_KEYDOWN && (!event.key.repeat || event.key.keysym.sym == SDLK_UP ||
                                        event.key.keysym.sym == SDLK_DOWN))
        guiKeys_.push_back(event.key.keysym.sym);
      const ImGuiIO& io = ImGui::GetIO();
      switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
          // ImGui works these flags out in NewFrame, so they describe the last GUI frame drawn.
          captured = io.WantCaptureMouse;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
          captured = io.WantCaptureKeyboard;
          break;
        default:
          break;
      }
    }
    if (event.type == SDL_QUIT) running = false;
    if (handler) handler(event, captured);
  }
  return running;
}

// The geometric mean of both ratios, so turning the screen keeps the scale: 720x1280 and 1280x720
// both give 1, and 1440x2560 gives 2. The lower bounds keep it above zero, since pointer positions
// are divided by it.
float Window::guiScale() const {
  constexpr float kReferenceWidth = 720, kReferenceHeight = 1280;
  const float scale = std::sqrt(float(std::max(1, drawableWidth())) / kReferenceWidth *
                                float(std::max(1, drawableHeight())) / kReferenceHeight);
  return std::max(scale, 0.25f);
}

// For use after the context was lost and restored: ImGui's GL objects and the renderer are dropped
// and made again, while the ImGui context and its state live on.
void Window::rebuildGraphics() {
  makeCurrent();
  if (imgui_) ImGui_ImplOpenGL3_Shutdown();
  // The old names mean nothing to the new context: deleting them does nothing.
  renderer_.reset();
  // Clears errors left over from the old objects; the limit of 16 ends the loop even if the
  // context keeps reporting one.
  for (int i = 0; i < 16 && gl().glGetError() != GL_NO_ERROR; ++i) {
  }
  renderer_ = std::make_unique<Renderer>();
  if (imgui_) ImGui_ImplOpenGL3_Init(gl().es ? "#version 300 es" : "#version 330 core");
  Log::instance().info("graphics: the GL context was restored; its resources are made anew");
}

void Window::makeCurrent() const {
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

// Puts mouse and finger on one scale, GUI units. Mouse positions become pixels first: x 100 at
// pixel scale 2 and GUI scale 1.6 is 125. Finger positions run from 0 to 1 and are multiplied by
// the GUI's size.
void Window::trackGuiPointer(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      gui_.x = float(e.motion.x) * pixelScale() / guiScale();
      gui_.y = float(e.motion.y) * pixelScale() / guiScale();
      gui_.known = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      gui_.x = float(e.button.x) * pixelScale() / guiScale();
      gui_.y = float(e.button.y) * pixelScale() / guiScale();
      gui_.known = true;
      gui_.down = e.type == SDL_MOUSEBUTTONDOWN;
      // Remembers a press until the next GUI frame. Without it a quick tap, whose down and up
      // arrive in one poll, would never be seen as held.
      gui_.pressed = gui_.pressed || gui_.down;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      gui_.x = e.tfinger.x * guiWidth();
      gui_.y = e.tfinger.y * guiHeight();
      gui_.known = true;
      if (e.type != SDL_FINGERMOTION) gui_.down = e.type == SDL_FINGERDOWN;
      gui_.pressed = gui_.pressed || gui_.down;
      break;
    default:
      break;
  }
}

// Draws the scene and then the GUI over it. Without the GUI it also marks it as hidden, so
// pollEvents stops passing events to ImGui.
void Window::draw(const render::DrawList& list, const render::Damage& damage, bool gui) {
  makeCurrent();
  renderer_->render(list, drawableWidth(), drawableHeight(), damage);
  if (!imgui_ || !gui) {
    guiShown_ = false;
    guiKeys_.clear();  // not for a later GUI frame
    return;
  }
  waitForGuiFonts();
  {
    unsigned char* px;
    int w, h;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  {
    // The overlay in its own units (see guiScale), not the window's.
    ImGuiIO& io = ImGui::GetIO();
    const float scale = guiScale();
    // Has to come after the SDL backend's NewFrame, which sets the size in window units, and
    // before ImGui::NewFrame, which reads it.
    io.DisplaySize = {guiWidth(), guiHeight()};
    io.DisplayFramebufferScale = {scale, scale};
    if (!gui_.known && io.MousePos.x > -FLT_MAX)
      io.MousePos = {io.MousePos.x * pixelScale() / scale, io.MousePos.y * pixelScale() / scale};
  }
  // This ImGui's SDL backend polls the mouse only while the window has keyboard focus;
  // the events say where the pointer (or a finger) is in every case.
  if (gui_.known) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {gui_.x, gui_.y};
    // A latched press counts as down for this one frame; clearing it lets the next frame see the
    // release.
    io.MouseDown[0] = gui_.down || gui_.pressed;
    gui_.pressed = false;
  }
  ImGui::NewFrame();
  // The hook may submit ImGui items only here, between NewFrame and Render.
  if (guiHook_) guiHook_();
  ImGui::Render();
  const ImDrawData* data = ImGui::GetDrawData();
  // A frame that produced no draw lists counts as hidden, even though the hook ran.
  guiShown_ = data && data->Valid && data->CmdListsCount > 0;
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Window::present() {
  SDL_GL_SwapWindow(window_);
}

// Reads the framebuffer that is bound, so it belongs between draw and present: a swap may leave
// the back buffer undefined.
std::vector<std::uint8_t> Window::capture() const {
  makeCurrent();
  return Renderer::readPixels(drawableWidth(), drawableHeight());
}

void Window::saveScreenshot(const std::string& path) const {
  writePng(path, drawableWidth(), drawableHeight(), capture());
}

// Expects four bytes per pixel without row padding, top row first: 2x2 needs exactly 16 bytes. It
// throws on a mismatch and on any failure to open, write or close.
void writePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != std::size_t(width) * height * 4)
    throw std::invalid_argument(
        fmt::format("{}: pixel buffer does not match {}x{}", path, width, height));
  // Written through our own file, so that a write that fails (a full disk) is seen: the
  // library's own file writer reports only whether the file opened.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    throw std::runtime_error(
        fmt::format("{}: cannot write the PNG file: {}", path, std::strerror(errno)));
  // The encoder's callback returns nothing, so a short write shows only in the stream's error
  // flag, read after encoding.
  auto put = [](void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(context));
  };
  const int encoded = stbi_write_png_to_func(put, file, width, height, 4, rgba.data(), width * 4);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which can change errno.
  const int error = errno;
  // fclose comes first in the condition, so the file is closed in every case. It also flushes the
  // last buffered bytes, so a full disk may show only in its result.
  if (std::fclose(file) != 0 || failed || !encoded)
    throw std::runtime_error(fmt::format("{}: writing the PNG file failed: {}", path,
                                         std::strerror(failed ? error : errno)));
}

}  // namespace engine::sdl
