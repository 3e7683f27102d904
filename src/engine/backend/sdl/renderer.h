#pragma once
// Draws a DrawList with GL: instanced lit meshes, world-space text, then the screen-space UI.
// Needs a current GL context with the GlApi loaded.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/font.h"
#include "engine/backend/sdl/gl.h"
#include "engine/render/draw_list.h"

namespace engine::sdl {

struct RenderStats {
  int drawCalls = 0;
  std::size_t instances = 0;
  std::size_t glyphs = 0;
};

class Renderer {
 public:
  explicit Renderer(std::string iconDir = std::string(PANROLL_ASSETS_DIR) + "/icons");
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the bound framebuffer of the given size in pixels (UI rectangles are in
  // the same pixels).
  void render(const render::DrawList& list, int width, int height);
  const RenderStats& stats() const { return stats_; }
  const Font& font() const { return *font_; }

  // The bound framebuffer's pixels as RGBA rows, top row first.
  static std::vector<std::uint8_t> readPixels(int width, int height);

 private:
  struct MeshBuffers {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
  };
  struct SpriteVertex {
    float x, y, z, u, v;
    Color color;
  };
  enum class SpriteMode { Solid = 0, Texture = 1, Distance = 2 };

  void uploadInstances(const render::DrawList& list);
  void drawBatches(const render::DrawList& list, bool transparent);
  void drawWorldTexts(const render::DrawList& list);
  void drawUi(const render::DrawList& list, int width, int height);
  void flushSprites(const Matrix4& mvp, GLuint texture, SpriteMode mode);
  void addRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               const Color& color, float z = 0);
  GLuint icon(const std::string& name);

  std::string iconDir_;
  std::unique_ptr<Font> font_;
  GLuint meshProgram_ = 0, spriteProgram_ = 0;
  GLint uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uUnlit_ = -1;
  GLint uSpriteMvp_ = -1, uSpriteMode_ = -1, uSpriteTexture_ = -1;
  MeshBuffers meshes_[render::kMeshShapeCount];
  GLuint instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;
  std::vector<std::size_t> instanceOffsets_;  // per batch, into the instance buffer
  GLuint spriteVao_ = 0, spriteBuffer_ = 0;
  std::size_t spriteCapacity_ = 0;
  std::vector<SpriteVertex> sprites_;
  GLuint fontTexture_ = 0, whiteTexture_ = 0;
  std::map<std::string, GLuint> icons_;
  RenderStats stats_;
};

}  // namespace engine::sdl
