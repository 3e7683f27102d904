#include "engine/backend/sdl/renderer.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <cstddef>
#include <stdexcept>

#include "engine/log.h"

namespace engine::sdl {

namespace {

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
void main() {
  gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0));
  vNormal = mat3(aModel) * aNormal;
  vColor = aColor;
}
)";

const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform float uUnlit;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  // A little light from below keeps the shadowed sides from going flat.
  float fill = 0.15 * max(dot(n, uLightDir), 0.0);
  vec3 lit = vColor.rgb * (uAmbient + (1.0 - uAmbient) * (diffuse + fill) * uLightColor);
  fragColor = vec4(mix(lit, vColor.rgb, uUnlit), vColor.a);
}
)";

const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// Modes: 0 solid colour, 1 colour times texture, 2 text from the distance-field atlas.
const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uMode == 1) {
    c *= texture(uTexture, vUv);
  } else if (uMode == 2) {
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d), 0.0001) * 0.75;
    c.a *= smoothstep(0.5 - w, 0.5 + w, d);
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

// Throws with the driver's log when a shader or program failed (`what` says which step).
template <class GetIv, class GetLog, class Delete>
void checkBuilt(GLuint object, GLenum status, GetIv getIv, GetLog getLog, Delete destroy,
                const char* what, const char* name) {
  GLint ok = 0;
  getIv(object, status, &ok);
  if (ok) return;
  char log[2048];
  getLog(object, sizeof log, nullptr, log);
  destroy(object);
  throw std::runtime_error(fmt::format("renderer: '{}' {}: {}", name, what, log));
}

GLuint compile(GLenum kind, const char* source, const char* name) {
  auto& g = gl();
  GLuint shader = g.glCreateShader(kind);
  const char* parts[] = {g.shaderHeader(), source};
  g.glShaderSource(shader, 2, parts, nullptr);
  g.glCompileShader(shader);
  checkBuilt(shader, GL_COMPILE_STATUS, g.glGetShaderiv, g.glGetShaderInfoLog, g.glDeleteShader,
             kind == GL_VERTEX_SHADER ? "vertex shader does not compile"
                                      : "fragment shader does not compile",
             name);
  return shader;
}

GLuint link(const char* vertex, const char* fragment, const char* name) {
  auto& g = gl();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name);
  GLuint program = g.glCreateProgram();
  g.glAttachShader(program, vs);
  g.glAttachShader(program, fs);
  g.glLinkProgram(program);
  g.glDeleteShader(vs);
  g.glDeleteShader(fs);
  checkBuilt(program, GL_LINK_STATUS, g.glGetProgramiv, g.glGetProgramInfoLog, g.glDeleteProgram,
             "program does not link", name);
  return program;
}

GLuint makeTexture(int width, int height, GLenum format, const void* pixels, bool smooth) {
  auto& g = gl();
  GLuint texture = 0;
  g.glGenTextures(1, &texture);
  g.glBindTexture(GL_TEXTURE_2D, texture);
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
  g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
  GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

Renderer::Renderer(std::string iconDir)
    : iconDir_(std::move(iconDir)), font_(std::make_unique<Font>()) {
  auto& g = gl();
  if (!g.loaded()) throw std::runtime_error("renderer: no GL context is loaded");
  meshProgram_ = link(kMeshVertex, kMeshFragment, "mesh");
  uViewProj_ = g.glGetUniformLocation(meshProgram_, "uViewProj");
  uLightDir_ = g.glGetUniformLocation(meshProgram_, "uLightDir");
  uLightColor_ = g.glGetUniformLocation(meshProgram_, "uLightColor");
  uAmbient_ = g.glGetUniformLocation(meshProgram_, "uAmbient");
  uUnlit_ = g.glGetUniformLocation(meshProgram_, "uUnlit");
  spriteProgram_ = link(kSpriteVertex, kSpriteFragment, "sprite");
  uSpriteMvp_ = g.glGetUniformLocation(spriteProgram_, "uMvp");
  uSpriteMode_ = g.glGetUniformLocation(spriteProgram_, "uMode");
  uSpriteTexture_ = g.glGetUniformLocation(spriteProgram_, "uTexture");

  g.glGenBuffers(1, &instanceBuffer_);
  for (int i = 0; i < render::kMeshShapeCount; ++i) {
    render::MeshData data = render::makeMesh(render::MeshShape(i));
    MeshBuffers& m = meshes_[i];
    g.glGenVertexArrays(1, &m.vao);
    g.glBindVertexArray(m.vao);
    g.glGenBuffers(1, &m.vertices);
    g.glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(render::Vertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    g.glEnableVertexAttribArray(0);
    g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(render::Vertex),
                            reinterpret_cast<void*>(offsetof(render::Vertex, position)));
    g.glEnableVertexAttribArray(1);
    g.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(render::Vertex),
                            reinterpret_cast<void*>(offsetof(render::Vertex, normal)));
    g.glGenBuffers(1, &m.indices);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = GLsizei(data.indices.size());
    // Per-instance model matrix (four columns) and colour; pointed at each frame's data
    // when the batch is drawn.
    for (int a = 2; a <= 6; ++a) {
      g.glEnableVertexAttribArray(a);
      g.glVertexAttribDivisor(a, 1);
    }
  }

  g.glGenVertexArrays(1, &spriteVao_);
  g.glBindVertexArray(spriteVao_);
  g.glGenBuffers(1, &spriteBuffer_);
  g.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
  g.glEnableVertexAttribArray(0);
  g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
  g.glEnableVertexAttribArray(1);
  g.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, u)));
  g.glEnableVertexAttribArray(2);
  g.glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  g.glBindVertexArray(0);

  fontTexture_ =
      makeTexture(font_->atlasWidth(), font_->atlasHeight(), GL_RED, font_->atlas().data(), true);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = makeTexture(1, 1, GL_RGBA, white, false);
  checkGl("renderer setup");
}

Renderer::~Renderer() {
  auto& g = gl();
  if (!g.loaded()) return;
  for (MeshBuffers& m : meshes_) {
    g.glDeleteVertexArrays(1, &m.vao);
    g.glDeleteBuffers(1, &m.vertices);
    g.glDeleteBuffers(1, &m.indices);
  }
  g.glDeleteBuffers(1, &instanceBuffer_);
  g.glDeleteVertexArrays(1, &spriteVao_);
  g.glDeleteBuffers(1, &spriteBuffer_);
  g.glDeleteTextures(1, &fontTexture_);
  g.glDeleteTextures(1, &whiteTexture_);
  for (auto& [name, texture] : icons_)
    if (texture != whiteTexture_) g.glDeleteTextures(1, &texture);
  g.glDeleteProgram(meshProgram_);
  g.glDeleteProgram(spriteProgram_);
}

void Renderer::render(const render::DrawList& list, int width, int height) {
  auto& g = gl();
  stats_ = {};
  g.glViewport(0, 0, width, height);
  Color bg = list.hasCamera ? list.camera.background : Color{0, 0, 0, 1};
  g.glClearColor(bg.r, bg.g, bg.b, bg.a);
  g.glDepthMask(GL_TRUE);
  g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (list.hasCamera) {
    g.glEnable(GL_DEPTH_TEST);
    g.glDepthFunc(GL_LEQUAL);
    g.glEnable(GL_CULL_FACE);
    g.glCullFace(GL_BACK);
    // The world is authored left-handed and the view flips z, so outside faces wind clockwise.
    g.glFrontFace(GL_CW);
    g.glDisable(GL_BLEND);
    uploadInstances(list);
    drawBatches(list, false);
    g.glEnable(GL_BLEND);
    g.glDepthMask(GL_FALSE);
    drawBatches(list, true);
    g.glDisable(GL_CULL_FACE);
    drawWorldTexts(list);
    g.glDepthMask(GL_TRUE);
  }
  g.glDisable(GL_DEPTH_TEST);
  g.glDisable(GL_CULL_FACE);
  g.glEnable(GL_BLEND);
  drawUi(list, width, height);
  g.glBindVertexArray(0);
}

void Renderer::drawBatches(const render::DrawList& list, bool transparent) {
  auto& g = gl();
  bool programSet = false;
  for (const render::MeshBatch& batch : list.batches) {
    if (batch.transparent != transparent || batch.instances.empty()) continue;
    if (!programSet) {
      Matrix4 viewProj = list.camera.projection * list.camera.view;
      g.glUseProgram(meshProgram_);
      g.glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m.data());
      const auto& light = list.light;
      Vector3 dir = light.direction.normalized();
      g.glUniform3fv(uLightDir_, 1, &dir.x);
      g.glUniform3fv(uLightColor_, 1, &light.color.r);
      g.glUniform1f(uAmbient_, light.ambient);
      programSet = true;
    }
    g.glUniform1f(uUnlit_, batch.unlit ? 1.0f : 0.0f);
    const MeshBuffers& m = meshes_[int(batch.mesh)];
    g.glBindVertexArray(m.vao);
    g.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    std::size_t base = instanceOffsets_[std::size_t(&batch - list.batches.data())];
    for (int c = 0; c < 5; ++c)
      g.glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(render::InstanceData),
                              reinterpret_cast<void*>(base + std::size_t(c) * 16));
    g.glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                              GLsizei(batch.instances.size()));
    ++stats_.drawCalls;
    stats_.instances += batch.instances.size();
  }
}

void Renderer::uploadInstances(const render::DrawList& list) {
  // Every batch's instances in one upload before the first draw: a driver never has to
  // wait for a draw that still reads the buffer.
  auto& g = gl();
  instanceOffsets_.clear();
  std::size_t bytes = 0;
  for (const render::MeshBatch& batch : list.batches) {
    instanceOffsets_.push_back(bytes);
    bytes += batch.instances.size() * sizeof(render::InstanceData);
  }
  if (bytes == 0) return;
  g.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  if (bytes > instanceCapacity_) instanceCapacity_ = bytes * 2;
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  for (std::size_t i = 0; i < list.batches.size(); ++i)
    if (!list.batches[i].instances.empty())
      g.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(instanceOffsets_[i]),
                        GLsizeiptr(list.batches[i].instances.size() * sizeof(render::InstanceData)),
                        list.batches[i].instances.data());
}

void Renderer::addRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, const Color& color, float z) {
  SpriteVertex a{x0, y0, z, u0, v0, color}, b{x1, y0, z, u1, v0, color};
  SpriteVertex c{x1, y1, z, u1, v1, color}, d{x0, y1, z, u0, v1, color};
  sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
}

void Renderer::flushSprites(const Matrix4& mvp, GLuint texture, SpriteMode mode) {
  if (sprites_.empty()) return;
  auto& g = gl();
  g.glUseProgram(spriteProgram_);
  g.glUniformMatrix4fv(uSpriteMvp_, 1, GL_FALSE, mvp.m.data());
  g.glUniform1i(uSpriteMode_, int(mode));
  g.glUniform1i(uSpriteTexture_, 0);
  g.glActiveTexture(GL_TEXTURE0);
  g.glBindTexture(GL_TEXTURE_2D, texture);
  g.glBindVertexArray(spriteVao_);
  g.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
  auto bytes = sprites_.size() * sizeof(SpriteVertex);
  if (bytes > spriteCapacity_) spriteCapacity_ = bytes * 2;
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteCapacity_), nullptr, GL_STREAM_DRAW);
  g.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites_.data());
  g.glDrawArrays(GL_TRIANGLES, 0, GLsizei(sprites_.size()));
  ++stats_.drawCalls;
  sprites_.clear();
}

void Renderer::drawWorldTexts(const render::DrawList& list) {
  // Glyphs go to world space on the CPU so every label shares one draw call.
  for (const render::WorldText& text : list.texts) {
    TextBlock block = font_->layout(text.text, text.size, render::TextAlign::Center);
    // Layout is y down; the world is y up and the label is centred on its origin.
    float cx = block.width / 2, cy = block.height / 2;
    for (const GlyphQuad& q : block.quads) {
      std::size_t first = sprites_.size();
      addRect(q.x0 - cx, cy - q.y0, q.x1 - cx, cy - q.y1, q.u0, q.v0, q.u1, q.v1, text.color);
      for (std::size_t i = first; i < sprites_.size(); ++i) {
        Vector3 p = text.model.multiplyPoint({sprites_[i].x, sprites_[i].y, 0});
        sprites_[i].x = p.x;
        sprites_[i].y = p.y;
        sprites_[i].z = p.z;
      }
    }
    stats_.glyphs += block.quads.size();
  }
  flushSprites(list.camera.projection * list.camera.view, fontTexture_, SpriteMode::Distance);
}

void Renderer::drawUi(const render::DrawList& list, int width, int height) {
  Matrix4 ortho = Matrix4::orthographic(0, float(width), float(height), 0, -1, 1);
  GLuint texture = whiteTexture_;
  SpriteMode mode = SpriteMode::Solid;
  for (const render::UiItem& item : list.ui) {
    GLuint wantTexture = whiteTexture_;
    SpriteMode wantMode = SpriteMode::Solid;
    if (item.kind == render::UiItem::Kind::Image) {
      wantTexture = icon(item.image);
      wantMode = SpriteMode::Texture;
    } else if (item.kind == render::UiItem::Kind::Text) {
      wantTexture = fontTexture_;
      wantMode = SpriteMode::Distance;
    }
    if (wantTexture != texture || wantMode != mode) {
      flushSprites(ortho, texture, mode);
      texture = wantTexture;
      mode = wantMode;
    }
    const render::Rect& r = item.rect;
    if (item.kind == render::UiItem::Kind::Text) {
      TextBlock block = font_->layout(item.text, item.fontSize, item.align);
      auto [x, y] = Font::place(block, r, item.align, item.verticalAlign);
      for (const GlyphQuad& q : block.quads)
        addRect(x + q.x0, y + q.y0, x + q.x1, y + q.y1, q.u0, q.v0, q.u1, q.v1, item.color);
      stats_.glyphs += block.quads.size();
    } else {
      addRect(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, item.color);
    }
  }
  flushSprites(ortho, texture, mode);
}

GLuint Renderer::icon(const std::string& name) {
  auto it = icons_.find(name);
  if (it != icons_.end()) return it->second;
  std::string path = iconDir_ + "/" + name + ".png";
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  GLuint texture = whiteTexture_;
  if (pixels) {
    texture = makeTexture(w, h, GL_RGBA, pixels, true);
    stbi_image_free(pixels);
  } else {
    Log::instance().warning(
        fmt::format("{}: cannot load icon '{}': {}", path, name, stbi_failure_reason()));
  }
  icons_[name] = texture;
  return texture;
}

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) {
  auto& g = gl();
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  checkGl("readPixels");
  // GL rows start at the bottom; images start at the top.
  std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                     pixels.begin() + (height - 1 - y) * row);
  return pixels;
}

}  // namespace engine::sdl
