#pragma once
// What one frame draws, gathered from the scene without touching GL. The GL renderer of the
// window backend consumes it; tests read it to check what would be drawn.
#include <array>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render/mesh.h"

namespace engine::render {

struct CameraView {
  Matrix4 view;
  Matrix4 projection;
  Vector3 position;
  Vector3 forward{0, 0, 1};
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  Color background{0.45f, 0.62f, 0.85f, 1};  // the sky at the horizon (bottom of the screen)
  Color skyTop{0.45f, 0.62f, 0.85f, 1};      // the sky at the top of the screen
  // Fog blends towards the horizon colour between these distances; an end of 0 turns it off.
  float fogStart = 0, fogEnd = 0;
  float vignette = 0;  // 0 none, 1 strong darkening of the screen's corners
  // Batches and texts that fade near are hidden closer than the start and shown in full from
  // the end; an end of 0 turns it off.
  float nearFadeStart = 0, nearFadeEnd = 0;
  // How much of something this far from the camera shows when it fades near: 0 to 1.
  float nearFadeAt(float distance) const;
};

struct DirectionalLight {
  Vector3 direction{-0.3f, -1.0f, -0.5f};  // the way the light travels
  Color color{1, 1, 1, 1};
  float ambient = 0.35f;
  bool shadows = false;
  float shadowStrength = 0.6f;  // how much of the direct light a shadow takes away
  float shadowDistance = 60;    // shadows are drawn this far in front of the camera
};

// One instance of a mesh; 80 bytes, uploaded as is into the instance buffer.
struct InstanceData {
  Matrix4 model;
  Color color;
};
static_assert(sizeof(InstanceData) == 80);

// Instances that share a mesh and a shading mode draw in one call, whatever their colours.
struct MeshBatch {
  MeshShape mesh = MeshShape::Sphere;
  bool unlit = false;
  bool transparent = false;
  bool castsShadow = true;
  bool fadesNear = false;  // hidden as it comes near the camera (CameraView::nearFadeStart)
  std::vector<InstanceData> instances;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class VerticalAlign : std::uint8_t { Top, Middle, Bottom };

// A label in the world: laid out in the model's xy plane, one unit per `size` em,
// centred on the model's origin.
struct WorldText {
  std::string text;
  Matrix4 model;
  Color color;
  float size = 1;
  bool faceCamera = true;  // turned to the camera, so it never reads mirrored
  float outline = 0;       // outline width as a fraction of the em
  Color outlineColor{0, 0, 0, 1};
};

// Screen rectangle in window pixels, origin top-left, y down.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(float px, float py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool operator==(const Rect&) const = default;
};

struct UiItem {
  enum class Kind : std::uint8_t { Quad, Image, Text };
  Kind kind = Kind::Quad;
  Rect rect;
  Color color;
  std::string image;    // Image: icon name under assets/icons, without ".png"
  std::string text;     // Text: UTF-8, '\n' breaks lines
  float fontSize = 32;  // in window pixels
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool wrap = false;  // Text: break lines at spaces to fit the rectangle's width
  float outline = 0;  // Text: outline width, fraction of the font size
  Color outlineColor{0, 0, 0, 1};
  float cornerRadius = 0;  // Quad and Image: rounded corners, window pixels
  float shadowOffset = 0;  // Quad: a soft drop shadow this far below, window pixels
  float rotation = 0;      // plain Quad and Image: degrees clockwise about the rectangle's centre
};

struct DrawList {
  bool hasCamera = false;
  CameraView camera;
  DirectionalLight light;
  std::vector<MeshBatch> batches;
  std::vector<WorldText> texts;
  std::vector<UiItem> ui;  // in drawing order, back to front

  // The batch for this mesh and mode, made on first use. Cleared batches keep their storage.
  MeshBatch& batch(MeshShape mesh, bool unlit = false, bool transparent = false,
                   bool castsShadow = true, bool fadesNear = false);
  void clear();
  std::size_t instanceCount() const;
};

// Whether two lists draw the same picture (positions within a hair, everything else equal):
// a window may then keep the last frame on screen instead of drawing it again.
bool looksSame(const DrawList& a, const DrawList& b);

// An axis-aligned box in the world; empty until something is added.
struct WorldBox {
  Vector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  bool empty() const { return min.x > max.x; }
  void add(const Vector3& p);
  void add(const WorldBox& box);
};

// What must be drawn again to turn the picture of `before` into that of `now`: nothing, the
// whole screen, or a few rectangles of it. A window that keeps its last picture draws only those.
struct Damage {
  bool whole = true;
  std::vector<Rect> areas;  // window pixels, y down, apart from each other; none: no change
  Rect area;                // their bounds (zero size when there are none)
  WorldBox casters;         // the old and new places of moved shadow casters (their shadows change)
  bool none() const { return !whole && (area.width <= 0 || area.height <= 0) && casters.empty(); }
};

// Local when only mesh instances moved or changed colour, or UI quads and images changed
// (with the same camera, light, texts and counts); the rectangles then cover those things'
// old and new places on the screen and, with shadows on, where their shadows fall (down the
// light, onto the boxes of lit things below them). Rectangles that nearly touch are merged,
// to at most four. Everything else, or over half the screen, is whole. Every mesh fits its
// unit box, so an instance's model matrix bounds it.
Damage damageBetween(const DrawList& now, const DrawList& before, int width, int height);

// What the screen shows once `drawn` was drawn over `before`'s picture with `damage`: the
// next frame's damage is found against it. A partial frame keeps `before`'s camera, so a
// camera that jitters within the view's tolerance cannot drift away from the picture.
DrawList pictureAfter(const DrawList& drawn, const Damage& damage, const DrawList& before);

}  // namespace engine::render
