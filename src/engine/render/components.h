#pragma once
// What a scene object can show in the world: a mesh, a camera that looks at the world, a
// text label and the sun. GL-free: the render module turns them into a DrawList.
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

// Authored by name: "Sphere", "Box", ...
ENGINE_ENUM(engine::render::MeshShape, "Sphere", "Box", "Cylinder", "Plane", "Quad");

namespace engine {

class MeshRenderer : public Component {
 public:
  render::MeshShape mesh = render::MeshShape::Box;
  AssetRef<Material> material;   // none: white
  Color color = Color::white();  // multiplies the material's colour

  const Material* sharedMaterial() const { return material.get(); }
  void setMaterial(AssetRef<Material> m) { material = std::move(m); }
  // The colour drawn: material colour times the tint.
  Color effectiveColor() const;

 protected:
  void onActiveChanged(bool active) override;
};

// A perspective camera looking along its object's forward (+z), x to the right and y up:
// the world is left-handed as authored, so the view flips z for GL. Of the active and
// enabled cameras the one with the highest depth renders (the first enabled on a tie).
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // the sky at the horizon
  Color skyColor{0, 0, 0, 0};  // the sky at the top of the screen; unset (alpha 0): flat
  float fogStart = 0;          // fog towards the horizon colour from here...
  float fogEnd = 0;            // ...to here (0: no fog)
  float vignette = 0;          // darkened screen corners, 0 to 1
  // What fades near (materials and labels marked `fadeNear`) is hidden closer than the
  // start and shown in full from the end (0: no fade): pieces the view sweeps past.
  float nearFadeStart = 0;
  float nearFadeEnd = 0;
  // World labels fade out as their top reaches this height of the screen (a fraction from
  // the bottom; 0: anywhere), so that none is drawn over the HUD above it.
  float labelCeiling = 0;

  // The camera that renders this frame, or null.
  static Camera* main();
  Matrix4 viewMatrix() const;
  Matrix4 projectionMatrix(float aspect) const;
  // World point to screen pixels (x right, y up, origin bottom left); z is the distance
  // in front of the camera (negative behind it).
  Vector3 worldToScreenPoint(Vector3 world, float screenWidth, float screenHeight) const;
  // How much of a label whose top is at `top` shows under the label ceiling (0 to 1).
  float shownBelowLabelCeiling(Vector3 top, float aspect) const;

 protected:
  void onActiveChanged(bool active) override;
};

// World-space text ("x3" on a gate, "-5" on a wall), laid out in the object's xy plane,
// centred on it, `characterSize` world units per em.
class TextLabel : public Component {
 public:
  std::string text;
  Color color = Color::white();
  float characterSize = 1;
  bool faceCamera = true;  // turns to the camera so it never reads mirrored
  float outline = 0;       // outline width, fraction of the em
  Color outlineColor{0, 0, 0, 1};
  bool fadeNear = false;  // fades out near the camera (Camera::nearFadeStart)

  void setText(std::string t) { text = std::move(t); }

 protected:
  void onActiveChanged(bool active) override;
};

// The sun: light travels along the object's forward axis.
class DirectionalLight : public Component {
 public:
  Color color = Color::white();
  float intensity = 1;
  float ambient = 0.35f;
  bool shadows = false;  // soft shadows from every lit opaque mesh
  float shadowStrength = 0.6f;
  float shadowDistance = 60;

 protected:
  void onActiveChanged(bool active) override;
};

// How an object and everything below it is drawn for the moment, apart from its transform:
// scaled by `visualScale` about the object's own position, moved by `visualOffset` (world
// units; canvas units on a UI object, y up) and mixed `flashAmount` of the way towards
// `flashColor`. Purely visual: the transform, and so physics, game state and the state hash,
// never see it. The animation module's Tweener drives it.
class VisualPose : public Component {
 public:
  float visualScale = 1;
  Vector3 visualOffset;
  Color flashColor = Color::white();
  float flashAmount = 0;

  bool isRest() const {
    return visualScale == 1 && visualOffset == Vector3::zero() && flashAmount <= 0;
  }
  // `c` mixed towards the flash colour, alpha included (a translucent panel flashes solid).
  Color flashed(Color c) const;

 protected:
  void onActiveChanged(bool active) override;
};

// Something a UI object draws besides its graphics (canvas-space particles). The UI walk
// calls it in drawing order with the object's centre in screen pixels (y down), the screen
// pixels per canvas unit and the opacity its canvas groups leave.
class CanvasDrawable {
 public:
  virtual ~CanvasDrawable() = default;
  virtual void appendCanvasItems(std::vector<render::UiItem>& out, float centreX, float centreY,
                                 float pixelsPerUnit, float alpha) const = 0;
};

// Registers the renderer, camera, label and light (called by registerEngineTypes).
void registerRenderTypes(ComponentRegistry& registry);

}  // namespace engine
