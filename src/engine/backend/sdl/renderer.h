#pragma once
// Draws a DrawList with GL: instanced lit meshes, world-space text, then the screen-space UI.
// Needs a current GL context with the GlApi loaded.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets_root.h"
#include "engine/backend/sdl/font.h"
#include "engine/backend/sdl/gl.h"
#include "engine/render/draw_list.h"

namespace engine::sdl {

struct RenderStats {
  int drawCalls = 0;        // every call, the shadow pass's included
  int meshDrawCalls = 0;    // of those, the lit or unlit meshes' in the picture
  int shadowDrawCalls = 0;  // and the shadow pass's
  std::size_t instances = 0;
  std::size_t glyphs = 0;
};

// Per-vertex shape data of a 2D quad (see the sprite shader's modes).
struct SpriteShape {
  float halfWidth = 0, halfHeight = 0, radius = 0, softness = 0;
};

class Renderer {
 public:
  explicit Renderer(std::string iconDir = (assetsRoot() / "icons").string());
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // How the picture lasts from one frame to the next, so that a frame may draw only inside
  // its damage: not at all (every frame whole); in a framebuffer of the renderer's own,
  // copied whole into the window's after each frame (whose content a swap leaves undefined);
  // or in the window's back buffer itself, where the swap copies it out and keeps it, as
  // Mesa's software rasteriser does on X11 (there a whole copy costs more than the damage).
  enum class Retention { None, OwnFramebuffer, WindowBuffer };
  void setRetention(Retention retention);
  Retention retention() const { return retention_; }

  // Draws into the window's framebuffer of the given size in pixels (UI rectangles are in
  // the same pixels); when retained, only inside `damage` unless it is whole.
  void render(const render::DrawList& list, int width, int height,
              const render::Damage& damage = {});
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
    SpriteShape shape;
  };
  enum class SpriteMode { Solid = 0, Texture = 1, Distance = 2, Vignette = 3 };
  static constexpr int kShadowSize = 1024;

  void uploadInstances(const render::DrawList& list);
  Matrix4 shadowMatrix(const render::DrawList& list, float aspect) const;
  void drawShadowMap(const render::DrawList& list, float aspect, const render::WorldBox* casters);
  void drawPicture(const render::DrawList& list, int width, int height);
  bool prepareScene(int width, int height);
  void finishScene(int width, int height);
  void releaseScene();
  void bindBatch(const render::DrawList& list, const render::MeshBatch& batch);
  void addText(const TextBlock& block, float x, float y, const Color& color, float outline,
               const Color& outlineColor);
  void addGradient(float x0, float y0, float x1, float y1, const Color& top, const Color& bottom);
  void addRoundedRect(const render::Rect& r, float radius, float softness, const Color& color);
  void addTurnedRect(const render::Rect& r, float degrees, const Color& color);
  void drawBatches(const render::DrawList& list, bool transparent);
  void drawWorldTexts(const render::DrawList& list);
  void drawUi(const render::DrawList& list, int width, int height);
  void flushSprites(const Matrix4& mvp, GLuint texture, SpriteMode mode);
  void addRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               const Color& color, float z = 0, const SpriteShape& shape = {});
  GLuint icon(const std::string& name);

  std::string iconDir_;
  std::unique_ptr<Font> font_;
  GLuint meshProgram_ = 0, spriteProgram_ = 0;
  GLint uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uUnlit_ = -1;
  GLint uLightViewProj_ = -1, uShadowMap_ = -1, uShadow_ = -1, uCameraPos_ = -1, uFog_ = -1,
        uFogColor_ = -1, uNearFade_ = -1;
  GLuint depthProgram_ = 0;
  GLint uDepthLightViewProj_ = -1;
  GLuint shadowTexture_ = 0, shadowFramebuffer_ = 0;
  bool shadowsOn_ = false;
  Matrix4 lightViewProj_;
  bool shadowMapValid_ = false;  // holds every caster of the last frame, seen by lightViewProj_
  Retention retention_ = Retention::None;
  GLuint sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneWidth_ = 0, sceneHeight_ = 0;
  bool sceneValid_ = false;  // the retained picture holds the last frame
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
