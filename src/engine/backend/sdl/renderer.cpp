/*
 * Turns a DrawList into OpenGL calls: shadow map, sky, lit instanced meshes, labels in the world,
 * vignette and UI, in that order. For a frame, render uploads the instances once, brings the
 * shadow map up to date, then runs drawPicture over the whole target or once for each damaged area
 * under the scissor. Rectangles and glyphs collect in sprites_ until flushSprites draws them with
 * one texture and mode, so the flush has to come before a change of the GL state they need. The
 * retained picture and the shadow map outlive the frame, each with a flag that says whether it can
 * be reused.
 */
#include "engine/backend/sdl/renderer.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "engine/log.h"
#include "engine/startup_trace.h"

namespace engine::sdl {

namespace {

// The matrix takes locations 2 to 5, one for each column, which is why the colour sits at 6. The
// constructor and bindBatch rely on these numbers. The world position goes through the light's
// matrix as well, so the fragment shader can look itself up in the shadow map.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
out vec4 vLight;
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  gl_Position = uViewProj * world;
  vNormal = mat3(aModel) * aNormal;
  vColor = aColor;
  vWorld = world.xyz;
  vLight = uLightViewProj * world;
}
)";

const char* kMeshFragment = R"(
#ifdef GL_ES
precision highp sampler2DShadow;
#endif
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
in vec4 vLight;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform float uUnlit;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadow;      // strength, texel size, on (1) or off (0), unused
uniform vec3 uCameraPos;
uniform vec4 uFog;         // start, end, on, unused
uniform vec3 uFogColor;
uniform vec4 uNearFade;    // start, end, on, dissolve (opaque) or blend
out vec4 fragColor;

float sunVisible(float slope) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = mix(0.0006, 0.003, slope);
  float t = uShadow.y;
  // Four taps of the hardware-filtered compare, half a texel out: soft edges, cheaply.
  float z = p.z - bias;
  float sum = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * t, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * t, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * t, z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * t, z));
  return sum * 0.25;
}

void main() {
  float alpha = vColor.a;
  if (uNearFade.z > 0.5) {
    float shown = smoothstep(uNearFade.x, uNearFade.y, distance(vWorld, uCameraPos));
    // Opaque pieces dissolve in a fine noise pattern (they need no sorting); blended ones fade.
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    if (shown <= noise * uNearFade.w) discard;
    alpha *= mix(shown, 1.0, uNearFade.w);
  }
  vec3 n = normalize(vNormal);
  float facing = dot(n, -uLightDir);
  float diffuse = max(facing, 0.0);
  if (uShadow.z > 0.5 && diffuse > 0.0)
    diffuse *= mix(1.0, sunVisible(1.0 - clamp(facing, 0.0, 1.0)), uShadow.x);
  // A little light from below keeps the shadowed sides from going flat.
  float fill = 0.15 * max(dot(n, uLightDir), 0.0);
  vec3 lit = vColor.rgb * (uAmbient + (1.0 - uAmbient) * (diffuse + fill) * uLightColor);
  vec3 color = mix(lit, vColor.rgb, uUnlit);
  if (uFog.z > 0.5) {
    float f = smoothstep(uFog.x, uFog.y, distance(vWorld, uCameraPos));
    color = mix(color, uFogColor, f);
  }
  fragColor = vec4(color, alpha);
}
)";

// Uses the same locations for position and matrix as the mesh shader, so bindBatch and the meshes'
// vertex arrays serve both programs. The normal and the colour are simply not read.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * (aModel * vec4(aPosition, 1.0));
}
)";

// The shadow framebuffer has no colour buffer, so this output goes nowhere; the depth written by
// the fixed part of the pipeline is what counts.
const char* kDepthFragment = R"(
out vec4 fragColor;
void main() {
  fragColor = vec4(1.0);
}
)";

// Positions are pixels or world units depending on uMvp: flushSprites gets a screen projection for
// flat things and the camera's matrix for world labels.
const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
}
)";

// Modes: 0 solid colour, a rounded rectangle when the shape says so (half width, half
// height, corner radius, edge softness, in pixels, with uv the offset from its centre); 1 colour
// times texture; 2 text from the distance-field atlas, with the edge at the shape's x; 3 the
// vignette, shape x its strength.
const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uMode == 0) {
    if (vShape.z > 0.0 || vShape.w > 0.0) {
      // uv is the pixel offset from the rectangle's centre here.
      vec2 q = abs(vUv) - vShape.xy + vec2(vShape.z);
      float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
      float soft = max(vShape.w, 0.5);
      c.a *= 1.0 - smoothstep(-soft, soft, d);
    }
  } else if (uMode == 1) {
    c *= texture(uTexture, vUv);
  } else if (uMode == 2) {
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d), 0.0001) * 0.75;
    c.a *= smoothstep(vShape.x - w, vShape.x + w, d);
  } else {
    vec2 p = (vUv - 0.5) * 2.0;
    c.a *= vShape.x * smoothstep(0.55, 1.45, length(p));
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

// Throws with the driver's log when a shader or program failed (`what` says which step).
template <class GetIv, class GetLog, class Delete>
void checkBuilt(GLuint object, GLenum status, GetIv getIv, GetLog getLog, Delete destroy,
                const char* what, const char* name) {
  // Shaders and programs have separate query functions in GL, so the caller passes in the matching
  // ones. A failed object is deleted before the throw, after its log has been read; a log longer
  // than the buffer is cut off.
  GLint ok = 0;
  getIv(object, status, &ok);
  if (ok) return;
  char log[2048];
  getLog(object, sizeof log, nullptr, log);
  destroy(object);
  throw std::runtime_error(fmt::format("renderer: '{}' {}: {}", name, what, log));
}

// The sources above have no version line of their own, so the header from gl() is handed over as
// the first string and GL joins the two. `name` is only used in the error text.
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

// Deleting an attached shader just marks it: GL keeps it until the program lets go of it, so the
// program owns both from here on and deleting the program frees them.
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

// Leaves the new texture bound on whichever unit is active. Null pixels would reserve the storage
// without filling it.
GLuint makeTexture(int width, int height, GLenum format, const void* pixels, bool smooth) {
  auto& g = gl();
  GLuint texture = 0;
  g.glGenTextures(1, &texture);
  g.glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are packed tightly. With GL's default alignment of 4, a one-byte-per-pixel row 5 pixels
  // wide would be read as 8 bytes and the glyph atlas would come out slanted.
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
  g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
  // There are no mipmaps, and GL's default minifying filter wants them: without this setting the
  // texture would be incomplete and sample as black.
  GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

// Needs a loaded GL context and throws without one, or when a shader fails to build. A missing
// shadow framebuffer is only logged, as the picture can be drawn without shadows.
Renderer::Renderer(std::string iconDir)
    : iconDir_(std::move(iconDir)), font_(std::make_unique<Font>()) {
  auto& g = gl();
  if (!g.loaded()) throw std::runtime_error("renderer: no GL context is loaded");
  startup::mark("font atlas ready");
  meshProgram_ = link(kMeshVertex, kMeshFragment, "mesh");
  // Locations stay fixed once a program is linked, so they are looked up once here. GL gives -1
  // for a uniform the driver dropped as unused and ignores values set to -1, so no check is
  // needed.
  uViewProj_ = g.glGetUniformLocation(meshProgram_, "uViewProj");
  uLightDir_ = g.glGetUniformLocation(meshProgram_, "uLightDir");
  uLightColor_ = g.glGetUniformLocation(meshProgram_, "uLightColor");
  uAmbient_ = g.glGetUniformLocation(meshProgram_, "uAmbient");
  uUnlit_ = g.glGetUniformLocation(meshProgram_, "uUnlit");
  uLightViewProj_ = g.glGetUniformLocation(meshProgram_, "uLightViewProj");
  uShadowMap_ = g.glGetUniformLocation(meshProgram_, "uShadowMap");
  uShadow_ = g.glGetUniformLocation(meshProgram_, "uShadow");
  uCameraPos_ = g.glGetUniformLocation(meshProgram_, "uCameraPos");
  uFog_ = g.glGetUniformLocation(meshProgram_, "uFog");
  uFogColor_ = g.glGetUniformLocation(meshProgram_, "uFogColor");
  uNearFade_ = g.glGetUniformLocation(meshProgram_, "uNearFade");
  depthProgram_ = link(kDepthVertex, kDepthFragment, "shadow depth");
  uDepthLightViewProj_ = g.glGetUniformLocation(depthProgram_, "uLightViewProj");
  spriteProgram_ = link(kSpriteVertex, kSpriteFragment, "sprite");
  uSpriteMvp_ = g.glGetUniformLocation(spriteProgram_, "uMvp");
  uSpriteMode_ = g.glGetUniformLocation(spriteProgram_, "uMode");
  uSpriteTexture_ = g.glGetUniformLocation(spriteProgram_, "uTexture");
  startup::mark("shaders built");

  // One buffer holds the instances of all shapes; each shape's own vertex array points into it at
  // the moment a batch is drawn.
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
    // The index buffer binding is stored in the vertex array, so it has to be bound while m.vao
    // is. The vertex buffer is remembered differently, by each glVertexAttribPointer call above.
    g.glGenBuffers(1, &m.indices);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = GLsizei(data.indices.size());
    // Per-instance model matrix (four columns) and colour; pointed at each frame's data
    // when the batch is drawn.
    for (int a = 2; a <= 6; ++a) {
      // A divisor of 1 steps the attribute once per instance instead of once per vertex: all
      // vertices of instance 7 read record 7.
      g.glEnableVertexAttribArray(a);
      g.glVertexAttribDivisor(a, 1);
    }
  }

  // These pointers refer to the buffer object and not to its storage, so flushSprites can
  // reallocate spriteBuffer_ as it grows without setting them again.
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
  g.glEnableVertexAttribArray(3);
  g.glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, shape)));
  // Unbound so that later buffer work cannot change the sprite vertex array by accident.
  g.glBindVertexArray(0);

  // The shadow map: a depth texture compared in the lookup (GLES 3 and WebGL 2 have both).
  g.glGenTextures(1, &shadowTexture_);
  g.glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  g.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // With the compare mode below, linear filtering blends the results of the comparisons and not
  // the depths, which gives each tap in the mesh shader a soft value between 0 and 1.
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // The lookup yields 1, meaning lit, where the fragment's depth is no greater than the nearest
  // depth stored from the light.
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  g.glGenFramebuffers(1, &shadowFramebuffer_);
  g.glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // Only depth is attached, so drawing and reading colour are switched off; some desktop drivers
  // call the framebuffer incomplete otherwise.
  const GLenum none = GL_NONE;
  g.glDrawBuffers(1, &none);
  g.glReadBuffer(GL_NONE);
  GLenum status = g.glCheckFramebufferStatus(GL_FRAMEBUFFER);
  g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::instance().warning(fmt::format(
        "renderer: no shadows, the shadow framebuffer is incomplete (0x{:04x})", status));
    g.glDeleteFramebuffers(1, &shadowFramebuffer_);
    // Zero is the mark for no shadows: drawShadowMap tests it and turns shadowsOn_ off. The depth
    // texture is kept, as drawBatches still binds it.
    shadowFramebuffer_ = 0;
  }

  fontTexture_ =
      makeTexture(font_->atlasWidth(), font_->atlasHeight(), GL_RED, font_->atlas().data(), true);
  // One white texel serves solid colours, where the shader does not sample it, and icons that
  // failed to load, which then show as a plain rectangle in the item's colour.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = makeTexture(1, 1, GL_RGBA, white, false);
  checkGl("renderer setup");
}

// Needs the same GL context to be current. If GL is not loaded there is nothing to call, so the
// names are left alone.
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
  g.glDeleteTextures(1, &shadowTexture_);
  if (shadowFramebuffer_) g.glDeleteFramebuffers(1, &shadowFramebuffer_);
  releaseScene();
  g.glDeleteProgram(depthProgram_);
  // Icons that failed to load share whiteTexture_, which is already deleted above, so they are
  // skipped here.
  for (auto& [name, texture] : icons_)
    if (texture != whiteTexture_) g.glDeleteTextures(1, &texture);
  g.glDeleteProgram(meshProgram_);
  g.glDeleteProgram(spriteProgram_);
}

// A change drops the retained picture and its valid flag, so the next frame is drawn whole.
// Setting the same mode again costs nothing and keeps the picture.
void Renderer::setRetention(Retention retention) {
  if (retention == retention_) return;
  retention_ = retention;
  releaseScene();
}

// Works at any stage, also when only some of the objects were made: names still at zero are
// skipped, and all are reset to zero so a second call does nothing.
void Renderer::releaseScene() {
  auto& g = gl();
  if (sceneFramebuffer_) g.glDeleteFramebuffers(1, &sceneFramebuffer_);
  if (sceneColor_) g.glDeleteRenderbuffers(1, &sceneColor_);
  if (sceneDepth_) g.glDeleteRenderbuffers(1, &sceneDepth_);
  sceneFramebuffer_ = sceneColor_ = sceneDepth_ = 0;
  sceneWidth_ = sceneHeight_ = 0;
  sceneValid_ = false;
}

// Makes the framebuffer that keeps the picture between frames, or returns at once when one of this
// size exists. A new size goes through releaseScene, which clears sceneValid_, so the fresh and
// undefined contents are painted whole before a partial frame builds on them.
bool Renderer::prepareScene(int width, int height) {
  if (sceneFramebuffer_ && width == sceneWidth_ && height == sceneHeight_) return true;
  releaseScene();
  auto& g = gl();
  g.glGenRenderbuffers(1, &sceneColor_);
  g.glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
  g.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  g.glGenRenderbuffers(1, &sceneDepth_);
  g.glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  g.glBindRenderbuffer(GL_RENDERBUFFER, 0);
  g.glGenFramebuffers(1, &sceneFramebuffer_);
  g.glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
  g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
  g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  GLenum status = g.glCheckFramebufferStatus(GL_FRAMEBUFFER);
  g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Giving up is lasting: retention_ becomes None, so later frames go straight to the window and
  // this is neither tried nor logged again until setRetention asks for it.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::instance().warning(fmt::format(
        "renderer: every frame drawn whole, the retained framebuffer is incomplete (0x{:04x})",
        status));
    releaseScene();
    retention_ = Retention::None;
    return false;
  }
  sceneWidth_ = width;
  sceneHeight_ = height;
  return true;
}

// Draws one frame into the window's framebuffer. `damage` says what changed since the last frame;
// it is only followed when the picture of that frame is still there, otherwise everything is
// drawn.
void Renderer::render(const render::DrawList& list, int width, int height,
                      const render::Damage& damage) {
  auto& g = gl();
  stats_ = {};
  // prepareScene sets retention_ to None when it fails, so it has to run before the lines below
  // read retention_ again.
  const bool own = retention_ == Retention::OwnFramebuffer && prepareScene(width, height);
  // In this mode the window's own buffer holds the picture and there is nothing to allocate. The
  // scene size fields only serve to notice a resize, which makes the old picture useless.
  if (retention_ == Retention::WindowBuffer && (width != sceneWidth_ || height != sceneHeight_)) {
    sceneWidth_ = width;
    sceneHeight_ = height;
    sceneValid_ = false;
  }
  const bool retained = own || retention_ == Retention::WindowBuffer;
  // Three things are needed for a partial frame: a target that keeps its contents, a finished
  // frame in it, and damage that does not cover everything.
  const bool partial = retained && sceneValid_ && !damage.whole;
  // Alpha has its own factors so that the target stays opaque. Blending alpha 0.5 over 1 gives 0.5
  // + 1 * 0.5 = 1; with the colour factors it would be 0.5 * 0.5 + 0.5 = 0.75, and a window that
  // is composited could show through.
  g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (list.hasCamera) {
    // The upload comes first because both the shadow pass and the picture read instanceOffsets_
    // and the buffer. When the frame is not partial the casters are passed as null, which redraws
    // the shadow map in full.
    uploadInstances(list);
    drawShadowMap(list, float(width) / float(std::max(1, height)),
                  partial ? &damage.casters : nullptr);
  }
  // The shadow pass may have left its own framebuffer and viewport set, so both are set here in
  // each case.
  g.glBindFramebuffer(GL_FRAMEBUFFER, own ? sceneFramebuffer_ : 0);
  g.glViewport(0, 0, width, height);
  if (!partial) {
    drawPicture(list, width, height);
  } else {
    g.glEnable(GL_SCISSOR_TEST);
    // The whole picture is submitted again for each area and the scissor cuts it, the clear
    // included. An area at y 100, 50 high, in a window 1080 high starts at GL row 1080 - 150 =
    // 930. With no areas, nothing is drawn and the old picture stands.
    for (const render::Rect& a : damage.areas) {
      // GL counts rows from the bottom.
      g.glScissor(GLint(a.x), GLint(float(height) - (a.y + a.height)), GLsizei(a.width),
                  GLsizei(a.height));
      drawPicture(list, width, height);
    }
    // Has to be off before finishScene, as the blit obeys the scissor too and would copy only the
    // last area.
    g.glDisable(GL_SCISSOR_TEST);
  }
  g.glBindVertexArray(0);
  // From now on the target holds a complete picture, so the next frame may be partial.
  sceneValid_ = retained;
  if (own) finishScene(width, height);
}

void Renderer::finishScene(int width, int height) {
  // The retained picture goes to the window whole: what a swap leaves there is undefined.
  auto& g = gl();
  // Reading and drawing are bound separately for the copy. Source and target have the same size,
  // so pixels map one to one and the filter has no effect.
  g.glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFramebuffer_);
  g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Binds the window for both reading and drawing, so a readPixels call after render reads the
  // window and not the retained framebuffer.
  g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Paints back to front: sky, opaque meshes, blended meshes, world labels, vignette, UI. It sets
// the GL state it needs at each step, since it can run several times in a frame.
void Renderer::drawPicture(const render::DrawList& list, int width, int height) {
  auto& g = gl();
  Color bg = list.hasCamera ? list.camera.background : Color{0, 0, 0, 1};
  g.glClearColor(bg.r, bg.g, bg.b, bg.a);
  // The clear obeys the depth mask: with writing off, the old depths would stay and hide new
  // geometry.
  g.glDepthMask(GL_TRUE);
  g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The vertical limits are swapped, height at the bottom and 0 at the top, so sprite coordinates
  // are pixels from the top left corner with y down.
  Matrix4 ortho = Matrix4::orthographic(0, float(width), float(height), 0, -1, 1);
  if (list.hasCamera) {
    g.glDisable(GL_DEPTH_TEST);
    g.glDisable(GL_CULL_FACE);
    g.glDisable(GL_BLEND);
    // The sky: from its top colour at the top of the screen to the horizon colour below.
    addGradient(0, 0, float(width), float(height), list.camera.skyTop, list.camera.background);
    // Flushed here and not later, because the sky must be drawn while the depth test is off;
    // queued sprites take on the state in force when they are flushed.
    flushSprites(ortho, whiteTexture_, SpriteMode::Solid);
    g.glEnable(GL_DEPTH_TEST);
    g.glDepthFunc(GL_LEQUAL);
    g.glEnable(GL_CULL_FACE);
    g.glCullFace(GL_BACK);
    // The world is authored left-handed and the view flips z, so outside faces wind clockwise.
    g.glFrontFace(GL_CW);
    // Opaque batches go first and write depth. The blended ones after them are tested against it
    // but do not write it, so one pane does not cut out another behind it. Within each pass the
    // order is that of the list; no sorting happens here.
    drawBatches(list, false);
    g.glEnable(GL_BLEND);
    g.glDepthMask(GL_FALSE);
    drawBatches(list, true);
    // Labels are flat and can be seen from behind, and their winding depends on their axes, so
    // culling is off for them. They still hide behind opaque meshes, as the depth test stays on.
    g.glDisable(GL_CULL_FACE);
    drawWorldTexts(list);
    g.glDepthMask(GL_TRUE);
  }
  g.glDisable(GL_DEPTH_TEST);
  g.glDisable(GL_CULL_FACE);
  g.glEnable(GL_BLEND);
  // Drawn before the UI so that only the world is darkened. The shader measures from the screen's
  // centre: the middle of an edge is at length 1 and gets half the strength, a corner at 1.41
  // nearly all of it.
  if (list.hasCamera && list.camera.vignette > 0) {
    addRect(0, 0, float(width), float(height), 0, 0, 1, 1, Color{0.02f, 0.02f, 0.08f, 1}, 0,
            {list.camera.vignette, 0, 0, 0});
    flushSprites(ortho, whiteTexture_, SpriteMode::Vignette);
  }
  drawUi(list, width, height);
}

// Returns the matrix from world space to the light's clip space, used both to draw the shadow map
// and to look things up in it. `aspect` is the picture's width over its height.
Matrix4 Renderer::shadowMatrix(const render::DrawList& list, float aspect) const {
  // An orthographic view along the light around a sphere that holds the camera's view out
  // to the shadow distance. The sphere's size does not change as the camera turns, and its
  // centre moves in whole texels, so shadow edges do not crawl.
  const render::CameraView& cam = list.camera;
  // The rows of the view's rotation are the camera's axes in world space, so no inverse is needed.
  Vector3 right{cam.view.at(0, 0), cam.view.at(0, 1), cam.view.at(0, 2)};
  Vector3 up{cam.view.at(1, 0), cam.view.at(1, 1), cam.view.at(1, 2)};
  Vector3 forward = cam.forward.normalized();
  // The field of view is the full vertical angle in degrees. For 60 this is tan 30 = 0.577, so at
  // distance 50 with an aspect of 16:9 the view reaches 28.9 up and 51.3 sideways.
  float tanHalf = std::tan(cam.fieldOfView * 0.5f * 3.14159265f / 180.0f);
  Vector3 corners[8];
  int n = 0;
  // Near and far rectangle of the view, four corners each. The far one lies at the shadow distance
  // and not at the far clip plane, which keeps the map's texels small.
  for (float d : {cam.nearClip, list.light.shadowDistance})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        corners[n++] = cam.position + forward * d + right * (sx * d * tanHalf * aspect) +
                       up * (sy * d * tanHalf);
  Vector3 center;
  for (const Vector3& c : corners) center = center + c * 0.125f;
  float radius = 0;
  for (const Vector3& c : corners) radius = std::max(radius, (c - center).magnitude());
  // Rounded up so that tiny float differences as the camera turns do not change the scale: 43.02
  // and 43.07 both give 44, and with it the same texel size.
  radius = std::ceil(radius);
  Vector3 f = list.light.direction.normalized();
  // A light straight up or down is parallel to the y axis and their cross product would vanish, so
  // z takes over as the helper.
  Vector3 helper = std::fabs(f.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
  Vector3 s = Vector3::cross(helper, f).normalized();
  Vector3 u = Vector3::cross(f, s);
  // The side of one shadow texel in world units; the map spans two radii.
  float texel = 2 * radius / float(kShadowSize);
  float cx = Vector3::dot(s, center), cy = Vector3::dot(u, center);
  // Moves the centre down to a multiple of the texel along both map axes. With a texel of 0.25 and
  // cx at 10.3 it goes to floor(41.2) * 0.25 = 10.25, a shift of -0.05.
  center = center + s * (std::floor(cx / texel) * texel - cx) +
           u * (std::floor(cy / texel) * texel - cy);
  // Depth spans three radii either way along the light, so casters behind the view still
  // throw their shadows into it.
  float depthRange = 3 * radius;
  Matrix4 m;
  // Each row is an axis of the light divided by its half extent, so a point one radius from the
  // centre along s lands at x = 1. The third axis runs with the light: things farther from it get
  // a greater depth, as the LEQUAL tests expect.
  const float rows[3][3] = {{s.x, s.y, s.z}, {u.x, u.y, u.z}, {f.x, f.y, f.z}};
  const float scales[3] = {radius, radius, depthRange};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m.at(row, col) = rows[row][col] / scales[row];
  m.at(0, 3) = -Vector3::dot(s, center) / radius;
  m.at(1, 3) = -Vector3::dot(u, center) / radius;
  m.at(2, 3) = -Vector3::dot(f, center) / depthRange;
  return m;
}

// Brings the shadow map up to date. Null `casters` redraws it whole; a box redraws just that part
// if the map is still valid for the same light matrix.
void Renderer::drawShadowMap(const render::DrawList& list, float aspect,
                             const render::WorldBox* casters) {
  shadowsOn_ = list.light.shadows && shadowFramebuffer_ != 0;
  if (!shadowsOn_) {
    // Casters are not tracked while shadows are off, so the map must be redrawn whole once they
    // come back.
    shadowMapValid_ = false;
    return;
  }
  auto& g = gl();
  Matrix4 light = shadowMatrix(list, aspect);
  // The map from the last frame stays right but where the casters named moved, as long as
  // the light looks the same way.
  const bool update = casters && shadowMapValid_ && light.m == lightViewProj_.m;
  // Nothing that casts has moved and the light is the same, so the old map is used as it is. This
  // is what makes a still scene cheap.
  if (update && casters->empty()) return;
  // Kept for two uses: drawBatches hands it to the mesh shader, and the next frame compares its
  // own matrix with it.
  lightViewProj_ = light;
  g.glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  g.glViewport(0, 0, kShadowSize, kShadowSize);
  if (update) {
    // The casters' box in the map's texels, with two texels of margin for the filtered taps.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The bits of the counter choose between min and max on each axis: corner 5 is binary 101 and
    // takes max x, min y, max z. The rotated box's bounds come from all eight.
    for (int corner = 0; corner < 8; ++corner) {
      Vector3 p{corner & 1 ? casters->max.x : casters->min.x,
                corner & 2 ? casters->max.y : casters->min.y,
                corner & 4 ? casters->max.z : casters->min.z};
      // The projection is orthographic, so w is 1 and no division is needed. Depth is left out,
      // since only the area on the map matters.
      float x = light.at(0, 0) * p.x + light.at(0, 1) * p.y + light.at(0, 2) * p.z + light.at(0, 3);
      float y = light.at(1, 0) * p.x + light.at(1, 1) * p.y + light.at(1, 2) * p.z + light.at(1, 3);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    // Maps -1..1 to 0..kShadowSize: 0.5 becomes three quarters of the size. The limits are rounded
    // outwards before the margin is added, then clamped to the map.
    auto texel = [](float ndc) { return (ndc * 0.5f + 0.5f) * float(kShadowSize); };
    GLint left = std::clamp(GLint(std::floor(texel(x0))) - 2, 0, kShadowSize);
    GLint bottom = std::clamp(GLint(std::floor(texel(y0))) - 2, 0, kShadowSize);
    GLint right = std::clamp(GLint(std::ceil(texel(x1))) + 2, 0, kShadowSize);
    GLint top = std::clamp(GLint(std::ceil(texel(y1))) + 2, 0, kShadowSize);
    // Leaves the shadow framebuffer bound, which is fine because render binds its own target next.
    if (right <= left || top <= bottom) return;  // outside the map: nothing of it changes
    // From here the clear and the draws touch only this box. Casters that did not move are drawn
    // again as well, since the clear removes their part inside the box.
    g.glEnable(GL_SCISSOR_TEST);
    g.glScissor(left, bottom, right - left, top - bottom);
  }
  g.glDepthMask(GL_TRUE);
  g.glClear(GL_DEPTH_BUFFER_BIT);
  g.glEnable(GL_DEPTH_TEST);
  g.glDepthFunc(GL_LEQUAL);
  g.glDisable(GL_BLEND);
  g.glDisable(GL_CULL_FACE);  // thin pieces cast from both sides
  // Pushes the stored depths a little away from the light, more on steep faces, so lit surfaces do
  // not shadow themselves. It works together with the bias in the mesh shader.
  g.glEnable(GL_POLYGON_OFFSET_FILL);
  g.glPolygonOffset(1.5f, 2.0f);
  g.glUseProgram(depthProgram_);
  g.glUniformMatrix4fv(uDepthLightViewProj_, 1, GL_FALSE, lightViewProj_.m.data());
  for (const render::MeshBatch& batch : list.batches) {
    // Unlit and see-through things (effects, glass, zones) cast no shadow.
    if (batch.transparent || batch.unlit || !batch.castsShadow || batch.instances.empty()) continue;
    // bindBatch counts the call in drawCalls too, so shadow draws appear in both numbers.
    bindBatch(list, batch);
    ++stats_.shadowDrawCalls;
  }
  g.glDisable(GL_POLYGON_OFFSET_FILL);
  // Also right when the scissor was never turned on. Left on, it would cut the picture that render
  // draws next to the box in the map.
  g.glDisable(GL_SCISSOR_TEST);
  shadowMapValid_ = true;
}

// Draws all instances of a batch with whichever program is in use. `batch` has to be a reference
// into list.batches, because its position there finds its offset; a copy would give a wrong index.
// uploadInstances must have run for the same list.
void Renderer::bindBatch(const render::DrawList& list, const render::MeshBatch& batch) {
  auto& g = gl();
  const MeshBuffers& m = meshes_[int(batch.mesh)];
  g.glBindVertexArray(m.vao);
  g.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  std::size_t base = instanceOffsets_[std::size_t(&batch - list.batches.data())];
  // Five vectors of 16 bytes each: offsets 0 to 48 for the matrix columns and 64 for the colour,
  // so InstanceData must begin with them in that order. The pointers are set for each draw because
  // the base differs from batch to batch.
  for (GLuint c = 0; c < 5; ++c)
    g.glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(render::InstanceData),
                            reinterpret_cast<void*>(base + std::size_t(c) * 16));
  // Null is an offset of 0 into the index buffer held by the vertex array. Indices are 16 bits
  // wide, matching what the constructor uploaded.
  g.glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            GLsizei(batch.instances.size()));
  ++stats_.drawCalls;
}

// Draws either the opaque or the blended batches and skips empty ones. Blending and depth writing
// are the caller's business.
void Renderer::drawBatches(const render::DrawList& list, bool transparent) {
  auto& g = gl();
  bool programSet = false;
  for (const render::MeshBatch& batch : list.batches) {
    if (batch.transparent != transparent || batch.instances.empty()) continue;
    // The uniforms shared by the whole pass are set at the first batch that qualifies, so a pass
    // without batches sets nothing.
    if (!programSet) {
      const render::CameraView& cam = list.camera;
      Matrix4 viewProj = cam.projection * cam.view;
      g.glUseProgram(meshProgram_);
      g.glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m.data());
      const auto& light = list.light;
      // The shader uses this direction in dot products without normalizing it.
      Vector3 dir = light.direction.normalized();
      g.glUniform3fv(uLightDir_, 1, &dir.x);
      g.glUniform3fv(uLightColor_, 1, &light.color.r);
      g.glUniform1f(uAmbient_, light.ambient);
      g.glUniformMatrix4fv(uLightViewProj_, 1, GL_FALSE, lightViewProj_.m.data());
      const float shadow[4] = {light.shadowStrength, 1.0f / float(kShadowSize),
                               shadowsOn_ ? 1.0f : 0.0f, 0};
      g.glUniform4fv(uShadow_, 1, shadow);
      // The shadow map sits on unit 1. Unit 0 is made active again because makeTexture binds on
      // the active unit and would otherwise replace the shadow map.
      g.glActiveTexture(GL_TEXTURE1);
      g.glBindTexture(GL_TEXTURE_2D, shadowTexture_);
      g.glUniform1i(uShadowMap_, 1);
      g.glActiveTexture(GL_TEXTURE0);
      g.glUniform3fv(uCameraPos_, 1, &cam.position.x);
      // An end that is not beyond the start turns fog off. It also keeps the shader from calling
      // smoothstep with equal edges, which is undefined.
      const float fog[4] = {cam.fogStart, cam.fogEnd, cam.fogEnd > cam.fogStart ? 1.0f : 0.0f, 0};
      g.glUniform4fv(uFog_, 1, fog);
      g.glUniform3fv(uFogColor_, 1, &cam.background.r);
      programSet = true;
    }
    g.glUniform1f(uUnlit_, batch.unlit ? 1.0f : 0.0f);
    const render::CameraView& cam = list.camera;
    // The same guard as for fog, here on top of the batch's own wish to fade.
    const bool fades = batch.fadesNear && cam.nearFadeEnd > cam.nearFadeStart;
    // The last value picks the way to fade: 1 dissolves opaque batches, 0 lowers the alpha of
    // blended ones.
    const float nearFade[4] = {cam.nearFadeStart, cam.nearFadeEnd, fades ? 1.0f : 0.0f,
                               transparent ? 0.0f : 1.0f};
    g.glUniform4fv(uNearFade_, 1, nearFade);
    bindBatch(list, batch);
    // Counts only draws into the picture; with several damaged areas a batch and its instances
    // count once for each area.
    ++stats_.meshDrawCalls;
    stats_.instances += batch.instances.size();
  }
}

void Renderer::uploadInstances(const render::DrawList& list) {
  // Every batch's instances in one upload before the first draw: a driver never has to
  // wait for a draw that still reads the buffer.
  auto& g = gl();
  // One offset for each batch, empty ones included, so the index matches list.batches. Batches of
  // 3, 0 and 2 instances start at records 0, 3 and 3.
  instanceOffsets_.clear();
  std::size_t bytes = 0;
  for (const render::MeshBatch& batch : list.batches) {
    instanceOffsets_.push_back(bytes);
    bytes += batch.instances.size() * sizeof(render::InstanceData);
  }
  if (bytes == 0) return;
  g.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // Doubling on growth leaves room, so a scene that grows slowly does not change the size each
  // frame. The capacity never shrinks.
  if (bytes > instanceCapacity_) instanceCapacity_ = bytes * 2;
  // Allocating anew with null gives up the old storage: draws still in flight keep it and the
  // writes below go to fresh memory.
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  for (std::size_t i = 0; i < list.batches.size(); ++i)
    if (!list.batches[i].instances.empty())
      g.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(instanceOffsets_[i]),
                        GLsizeiptr(list.batches[i].instances.size() * sizeof(render::InstanceData)),
                        list.batches[i].instances.data());
}

// Queues two triangles, a b c and a c d, from the top left corner clockwise on a y-down screen.
// What `shape` means depends on the mode of the later flush, and the caller has to keep the two in
// step.
void Renderer::addRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, const Color& color, float z, const SpriteShape& shape) {
  SpriteVertex a{x0, y0, z, u0, v0, color, shape}, b{x1, y0, z, u1, v0, color, shape};
  SpriteVertex c{x1, y1, z, u1, v1, color, shape}, d{x0, y1, z, u0, v1, color, shape};
  sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
}

// Top and bottom vertices carry different colours and the rasterizer blends between them. The
// empty shape makes the solid mode fill the quad plainly.
void Renderer::addGradient(float x0, float y0, float x1, float y1, const Color& top,
                           const Color& bottom) {
  SpriteVertex a{x0, y0, 0, 0, 0, top, {}}, b{x1, y0, 0, 1, 0, top, {}};
  SpriteVertex c{x1, y1, 0, 1, 1, bottom, {}}, d{x0, y1, 0, 0, 1, bottom, {}};
  sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
}

void Renderer::addTurnedRect(const render::Rect& r, float degrees, const Color& color) {
  // Screen y is down, so a positive angle turns clockwise.
  const float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2, hw = r.width / 2, hh = r.height / 2;
  // Turns a corner about the rectangle's centre. For half sizes 20 and 10 at 90 degrees, the top
  // left offset (-20, -10) becomes (10, -20), which is the top right. Texture coordinates stay
  // with their corner, so an image turns along.
  auto corner = [&](float sx, float sy, float u, float v) {
    const float x = sx * hw, y = sy * hh;
    return SpriteVertex{cx + x * c - y * s, cy + x * s + y * c, 0, u, v, color, {}};
  };
  SpriteVertex a = corner(-1, -1, 0, 0), b = corner(1, -1, 1, 0);
  SpriteVertex d = corner(1, 1, 1, 1), e = corner(-1, 1, 0, 1);
  sprites_.insert(sprites_.end(), {a, b, d, a, d, e});
}

void Renderer::addRoundedRect(const render::Rect& r, float radius, float softness,
                              const Color& color) {
  float pad = softness + 1;  // room for the soft edge outside the rectangle
  float hw = r.width / 2, hh = r.height / 2;
  // The radius cannot exceed half the shorter side: a 100 by 20 rectangle asked for 30 gets 10 and
  // becomes a pill. Larger values would break the distance formula in the shader.
  SpriteShape shape{hw, hh, std::min(radius, std::min(hw, hh)), softness};
  // The texture coordinates carry the pixel offset from the centre, padding included, so the
  // shader still finds the true edge at the half sizes while the quad reaches beyond it.
  addRect(r.x - pad, r.y - pad, r.x + r.width + pad, r.y + r.height + pad, -hw - pad, -hh - pad,
          hw + pad, hh + pad, color, 0, shape);
}

// Draws what is queued in one call and empties the queue. Does nothing on an empty queue, so
// callers may flush freely. The matrix, texture and mode apply to all queued vertices alike.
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
  // Grown and given up like the instance buffer, which matters more here as several flushes happen
  // in a frame.
  if (bytes > spriteCapacity_) spriteCapacity_ = bytes * 2;
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteCapacity_), nullptr, GL_STREAM_DRAW);
  g.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites_.data());
  g.glDrawArrays(GL_TRIANGLES, 0, GLsizei(sprites_.size()));
  ++stats_.drawCalls;
  // Keeps the vector's memory for the next run of sprites.
  sprites_.clear();
}

// Queues a laid-out block at x, y for a later flush in Distance mode with the font texture. The
// edge value travels in the shape, so outlines and faces share one draw call.
void Renderer::addText(const TextBlock& block, float x, float y, const Color& color, float outline,
                       const Color& outlineColor) {
  // The outline is the same glyphs drawn first with the edge moved outwards in the field.
  constexpr float kEdge = 0.5f;
  // The outline is a fraction of the font size: times kBakeSize it is in atlas pixels. One as wide
  // as kPadding would need an edge of 0, where the field ends, so the edge is held at 0.05.
  // Outlines of the whole block go before the faces, so none covers a neighbouring letter.
  if (outline > 0) {
    float edge =
        std::max(0.05f, kEdge - outline * float(Font::kBakeSize) * 0.5f / float(Font::kPadding));
    for (const GlyphQuad& q : block.quads)
      addRect(x + q.x0, y + q.y0, x + q.x1, y + q.y1, q.u0, q.v0, q.u1, q.v1, outlineColor, 0,
              {edge, 0, 0, 0});
  }
  for (const GlyphQuad& q : block.quads)
    addRect(x + q.x0, y + q.y0, x + q.x1, y + q.y1, q.u0, q.v0, q.u1, q.v1, color, 0,
            {kEdge, 0, 0, 0});
  // Counts each glyph once, although an outline doubles its quads.
  stats_.glyphs += block.quads.size();
}

void Renderer::drawWorldTexts(const render::DrawList& list) {
  // Glyphs go to world space on the CPU so every label shares one draw call.
  const Matrix4& view = list.camera.view;
  // The camera's axes in world space, read from the rows of the view as in shadowMatrix.
  Vector3 camRight{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
  Vector3 camUp{view.at(1, 0), view.at(1, 1), view.at(1, 2)};
  for (const render::WorldText& text : list.texts) {
    TextBlock block = font_->layout(text.text, text.size, render::TextAlign::Center);
    // Layout is y down; the world is y up and the label is centred on its origin.
    float cx = block.width / 2, cy = block.height / 2;
    // Marks where this label's vertices begin, so the loop below moves only them and not labels
    // that are already in world space.
    std::size_t first = sprites_.size();
    addText(block, -cx, -cy, text.color, text.outline, text.outlineColor);
    Vector3 origin{text.model.at(0, 3), text.model.at(1, 3), text.model.at(2, 3)};
    Vector3 xAxis{text.model.at(0, 0), text.model.at(1, 0), text.model.at(2, 0)};
    Vector3 yAxis{text.model.at(0, 1), text.model.at(1, 1), text.model.at(2, 1)};
    // The lengths of the model's axes are its scale; the directions are replaced.
    if (text.faceCamera) {
      // Keep the label's size, turn its face to the camera's plane.
      xAxis = camRight * xAxis.magnitude();
      yAxis = camUp * yAxis.magnitude();
    }
    for (std::size_t i = first; i < sprites_.size(); ++i) {
      // Turns layout coordinates into world ones by flipping y. In a block 2 wide and 1 high the
      // top left vertex was queued at (-1, -0.5) and becomes (-1, 0.5), up and to the left of the
      // origin.
      float lx = sprites_[i].x, ly = -sprites_[i].y;
      Vector3 p = origin + xAxis * lx + yAxis * ly;
      sprites_[i].x = p.x;
      sprites_[i].y = p.y;
      sprites_[i].z = p.z;
    }
  }
  // One flush for all labels, with the depth state that drawPicture set. The vertices are already
  // in world space, so the matrix is only the camera's.
  flushSprites(list.camera.projection * list.camera.view, fontTexture_, SpriteMode::Distance);
}

// Paints the items in list order, later ones on top. Neighbours with the same texture and mode
// share a draw call.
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
    // What is queued must be drawn before the switch, or it would get the wrong texture and lose
    // its place in the order. Two quads, a text and another quad make three draws.
    if (wantTexture != texture || wantMode != mode) {
      flushSprites(ortho, texture, mode);
      texture = wantTexture;
      mode = wantMode;
    }
    const render::Rect& r = item.rect;
    if (item.kind == render::UiItem::Kind::Text) {
      // A wrap width of 0 is passed for text that does not wrap.
      TextBlock block =
          font_->layout(item.text, item.fontSize, item.align, item.wrap ? r.width : 0);
      auto [x, y] = Font::place(block, r, item.align, item.verticalAlign);
      addText(block, x, y, item.color, item.outline, item.outlineColor);
    } else if (item.kind == render::UiItem::Kind::Quad &&
               (item.cornerRadius > 0 || item.shadowOffset > 0)) {
      // The shadow goes first, so that it lies under the rectangle. An offset of 5 moves it down
      // by 5 pixels with a softness of 4, and its alpha follows the item's, so both fade together.
      if (item.shadowOffset > 0) {
        render::Rect shade{r.x, r.y + item.shadowOffset, r.width, r.height};
        addRoundedRect(shade, item.cornerRadius, item.shadowOffset * 0.8f,
                       Color{0.02f, 0.03f, 0.10f, 0.35f * item.color.a});
      }
      // A softness of 0.75 only smooths the outline: the alpha falls off from 0.75 pixels inside
      // the edge to 0.75 outside.
      addRoundedRect(r, item.cornerRadius, 0.75f, item.color);
    } else if (item.rotation != 0) {
      addTurnedRect(r, item.rotation, item.color);
    } else {
      addRect(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, item.color);
    }
  }
  // The last run has no switch after it, so it is drawn here.
  flushSprites(ortho, texture, mode);
}

// Loads an icon at its first use and keeps it until the renderer is destroyed. A failure is stored
// too, as the white texture, so the file is tried and the warning logged once per name and not
// each frame.
GLuint Renderer::icon(const std::string& name) {
  auto it = icons_.find(name);
  if (it != icons_.end()) return it->second;
  std::string path = iconDir_ + "/" + name + ".png";
  int w = 0, h = 0, channels = 0;
  // The last argument makes stb_image return four channels whatever the file has, which GL_RGBA
  // below depends on.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  GLuint texture = whiteTexture_;
  if (pixels) {
    // GL copies the pixels during the upload, so they can be freed right after.
    texture = makeTexture(w, h, GL_RGBA, pixels, true);
    stbi_image_free(pixels);
  } else {
    Log::instance().warning(
        fmt::format("{}: cannot load icon '{}': {}", path, name, stbi_failure_reason()));
  }
  icons_[name] = texture;
  return texture;
}

// Returns RGBA rows from the top down, read from the framebuffer bound for reading, which is the
// window after render. Call it before the swap, since the contents are undefined afterwards.
std::vector<std::uint8_t> Renderer::readPixels(int width, int height) {
  auto& g = gl();
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  checkGl("readPixels");
  // GL rows start at the bottom; images start at the top.
  std::size_t row = std::size_t(width) * 4;
  // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 and rows 1 and
  // 3 change places and row 2 stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                     pixels.begin() + (height - 1 - y) * row);
  return pixels;
}

}  // namespace engine::sdl
