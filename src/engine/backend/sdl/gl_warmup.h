#pragma once
// Loading the GL driver is the slowest step of opening a window: with Mesa it takes tens of
// milliseconds, most of them relocating LLVM. On X11 a worker loads it early, through an X
// connection of its own, while the main thread starts SDL and the game; the window's own
// GL set-up then finds the driver loaded.
namespace engine::sdl::gl_warmup {

// Starts the worker, once. It does nothing in the browser, without an X display, or where
// SDL is told to use another video driver; any failure just leaves the loading to SDL.
void start();

// Waits for the worker. The window calls it before it makes its GL window, so that GLX is
// never entered from two threads at once.
void finish();

}  // namespace engine::sdl::gl_warmup
