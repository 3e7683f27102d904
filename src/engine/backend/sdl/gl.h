#pragma once
// GL entry points, loaded through SDL so one binary serves desktop GL 3.3 core and GLES 3.
// Only the GLES 3.0 subset is used; its enums are the same in both.
#include <GLES3/gl3.h>

#include <string>

// clang-format off
#define PANROLL_GL_FUNCTIONS(X) \
  X(glActiveTexture) \
  X(glAttachShader) \
  X(glBindAttribLocation) \
  X(glBindBuffer) \
  X(glBindFramebuffer) \
  X(glBindRenderbuffer) \
  X(glBindTexture) \
  X(glBindVertexArray) \
  X(glBlendFuncSeparate) \
  X(glBlitFramebuffer) \
  X(glBufferData) \
  X(glBufferSubData) \
  X(glCheckFramebufferStatus) \
  X(glClear) \
  X(glClearColor) \
  X(glCompileShader) \
  X(glCreateProgram) \
  X(glCreateShader) \
  X(glCullFace) \
  X(glDeleteBuffers) \
  X(glDeleteFramebuffers) \
  X(glDeleteProgram) \
  X(glDeleteRenderbuffers) \
  X(glDeleteShader) \
  X(glDeleteTextures) \
  X(glDeleteVertexArrays) \
  X(glDepthFunc) \
  X(glDepthMask) \
  X(glDisable) \
  X(glDrawArrays) \
  X(glDrawBuffers) \
  X(glDrawElements) \
  X(glDrawElementsInstanced) \
  X(glEnable) \
  X(glEnableVertexAttribArray) \
  X(glFinish) \
  X(glFramebufferRenderbuffer) \
  X(glFrontFace) \
  X(glFramebufferTexture2D) \
  X(glGenBuffers) \
  X(glGenFramebuffers) \
  X(glGenRenderbuffers) \
  X(glGenTextures) \
  X(glGenVertexArrays) \
  X(glGetError) \
  X(glGetIntegerv) \
  X(glGetProgramInfoLog) \
  X(glGetProgramiv) \
  X(glGetShaderInfoLog) \
  X(glGetShaderiv) \
  X(glGetString) \
  X(glGetUniformLocation) \
  X(glLinkProgram) \
  X(glPixelStorei) \
  X(glPolygonOffset) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glRenderbufferStorage) \
  X(glScissor) \
  X(glShaderSource) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glUniform1f) \
  X(glUniform1i) \
  X(glUniform3fv) \
  X(glUniform4fv) \
  X(glUniformMatrix4fv) \
  X(glUseProgram) \
  X(glVertexAttribDivisor) \
  X(glVertexAttribPointer) \
  X(glViewport)
// clang-format on

namespace engine::sdl {

struct GlApi {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is a name, not an expression
#define PANROLL_GL_MEMBER(name) decltype(&::name) name = nullptr;
  PANROLL_GL_FUNCTIONS(PANROLL_GL_MEMBER)
#undef PANROLL_GL_MEMBER

  bool es = false;  // the context is GLES (shaders get "#version 300 es")

  // Loads every entry point from the current context; throws naming the first missing one.
  void load(void* (*getProcAddress)(const char*), bool isEs);
  bool loaded() const {
    return glClear != nullptr;
  }
  const char* shaderHeader() const;
};

// The process's one GL table, valid while a context is current.
GlApi& gl();

// Throws std::runtime_error "<where>: GL error 0x…" when GL has recorded an error.
void checkGl(const char* where);

}  // namespace engine::sdl
