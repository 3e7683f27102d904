#include "engine/backend/sdl/gl_warmup.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include "engine/startup_trace.h"

namespace engine::sdl::gl_warmup {

namespace {

#ifndef __EMSCRIPTEN__
std::thread worker;
bool started = false;

// Through dlopen, so that the game needs neither X11 nor GL at link time: SDL loads both
// itself. The names are those SDL's X11 driver loads.
template <typename Function>
Function symbol(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

void loadDriver() {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  void* glx = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
  if (!x11 || !glx) return;
  auto openDisplay = symbol<void* (*)(const char*)>(x11, "XOpenDisplay");
  auto defaultScreen = symbol<int (*)(void*)>(x11, "XDefaultScreen");
  auto freeData = symbol<int (*)(void*)>(x11, "XFree");
  auto frameBufferConfigs = symbol<void* (*)(void*, int, int*)>(glx, "glXGetFBConfigs");
  if (!openDisplay || !defaultScreen || !freeData || !frameBufferConfigs) return;
  // The connection stays open for the process's life: closing it would unload the driver
  // again if the window were not made yet, and an idle connection costs the server nothing.
  void* display = openDisplay(nullptr);
  if (!display) return;
  int count = 0;
  // The first GLX call on a screen makes GLX pick the screen's vendor and load its driver.
  if (void* configs = frameBufferConfigs(display, defaultScreen(display), &count))
    freeData(configs);
  startup::mark("GL driver loaded (worker)");
}
#endif

}  // namespace

void start() {
#ifndef __EMSCRIPTEN__
  if (started) return;
  started = true;
  const char* display = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!display || !*display || (driver && *driver && std::strcmp(driver, "x11") != 0)) return;
  // Xlib takes two threads only once it is told to, before any other call.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  auto initThreads = x11 ? symbol<int (*)()>(x11, "XInitThreads") : nullptr;
  if (!initThreads || !initThreads()) return;
  worker = std::thread(loadDriver);
#endif
}

void finish() {
#ifndef __EMSCRIPTEN__
  if (worker.joinable()) worker.join();
#endif
}

}  // namespace engine::sdl::gl_warmup
