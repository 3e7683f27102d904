/*
 * Keeps the process's one table of GL functions, fills it by name through the given loader, and
 * turns a recorded GL error into an exception.
 */
#include "engine/backend/sdl/gl.h"

#include <fmt/format.h>

#include <stdexcept>

namespace engine::sdl {

GlApi& gl() {
  static GlApi api;
  return api;
}

// Expands the header's list into one lookup and check per function, so a function added there is
// loaded here too.
void GlApi::load(void* (*getProcAddress)(const char*), bool isEs) {
// NOLINTBEGIN(bugprone-macro-parentheses): the argument is a name, not an expression
#define PANROLL_GL_LOAD(name)                                     \
  name = reinterpret_cast<decltype(name)>(getProcAddress(#name)); \
  if (!name) throw std::runtime_error("GL loader: the context has no entry point " #name);
  PANROLL_GL_FUNCTIONS(PANROLL_GL_LOAD)
#undef PANROLL_GL_LOAD
  // NOLINTEND(bugprone-macro-parentheses)
  es = isEs;
}

const char* GlApi::shaderHeader() const {
  return es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

void checkGl(const char* where) {
  GLenum error = gl().glGetError();
  if (error != GL_NO_ERROR)
    throw std::runtime_error(fmt::format("{}: GL error 0x{:04x}", where, error));
}

}  // namespace engine::sdl
