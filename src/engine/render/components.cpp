/*
 * Keeps the scene's lists of active render components current and answers the colour and camera
 * questions asked when they are drawn. Activation adds a component to its own scene's list for its
 * type, and deactivation takes it out. Camera::main picks from the current scene's list, and a
 * world point then runs through the view and projection matrices to the screen, where the label
 * fade is measured.
 */
#include "engine/render/components.h"

#include <algorithm>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

void registerRenderTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, MeshRenderer, ENGINE_FIELD(mesh), ENGINE_FIELD(material),
                   ENGINE_FIELD(color));
  ENGINE_COMPONENT(registry, Camera, ENGINE_FIELD(fieldOfView), ENGINE_FIELD(nearClipPlane),
                   ENGINE_FIELD(farClipPlane), ENGINE_FIELD(depth), ENGINE_FIELD(backgroundColor),
                   ENGINE_FIELD(skyColor), ENGINE_FIELD(fogStart), ENGINE_FIELD(fogEnd),
                   ENGINE_FIELD(vignette), ENGINE_FIELD(nearFadeStart), ENGINE_FIELD(nearFadeEnd),
                   ENGINE_FIELD(labelCeiling));
  ENGINE_COMPONENT(registry, TextLabel, ENGINE_FIELD(text), ENGINE_FIELD(color),
                   ENGINE_FIELD(characterSize), ENGINE_FIELD(faceCamera), ENGINE_FIELD(outline),
                   ENGINE_FIELD(outlineColor), ENGINE_FIELD(fadeNear));
  ENGINE_COMPONENT(registry, DirectionalLight, ENGINE_FIELD(color), ENGINE_FIELD(intensity),
                   ENGINE_FIELD(ambient), ENGINE_FIELD(shadows), ENGINE_FIELD(shadowStrength),
                   ENGINE_FIELD(shadowDistance));
}

Color MeshRenderer::effectiveColor() const {
  // Without a material the tint alone shows, since white multiplies to no change.
  Color base = material ? material->color : Color::white();
  return {base.r * color.r, base.g * color.g, base.b * color.b, base.a * color.a};
}

Color VisualPose::flashed(Color c) const {
  // Clamped so that an amount past either end cannot overshoot: 0.5 takes a red of 0.2 halfway to
  // 1, giving 0.6, while 1.5 gives the flash colour itself.
  const float k = std::clamp(flashAmount, 0.0f, 1.0f);
  return {c.r + (flashColor.r - c.r) * k, c.g + (flashColor.g - c.g) * k,
          c.b + (flashColor.b - c.b) * k, c.a + (flashColor.a - c.a) * k};
}

void VisualPose::onActiveChanged(bool active) {
  gameObject().scene().activeList<VisualPose>().set(this, active);
}

void MeshRenderer::onActiveChanged(bool active) {
  gameObject().scene().activeList<MeshRenderer>().set(this, active);
}
void Camera::onActiveChanged(bool active) {
  gameObject().scene().activeList<Camera>().set(this, active);
}
void TextLabel::onActiveChanged(bool active) {
  gameObject().scene().activeList<TextLabel>().set(this, active);
}
void DirectionalLight::onActiveChanged(bool active) {
  gameObject().scene().activeList<DirectionalLight>().set(this, active);
}

Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : Scene::current().activeList<Camera>().items())
    if (!best || c->depth > best->depth) best = c;
  return best;
}

Matrix4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Applied right to left, undoing the camera's position, then its turn, then flipping z: a point
  // 5 units ahead ends at z = -5. The object's scale plays no part.
  return Matrix4::scaling({1, 1, -1}) * Matrix4::rotation(t.rotation().conjugate()) *
         Matrix4::translation(-t.position());
}

Matrix4 Camera::projectionMatrix(float aspect) const {
  return Matrix4::perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::worldToScreenPoint(Vector3 world, float screenWidth, float screenHeight) const {
  Matrix4 clip = projectionMatrix(screenWidth / screenHeight) * viewMatrix();
  Vector3 view = viewMatrix().multiplyPoint(world);
  Vector3 ndc = clip.multiplyPoint(world);
  float w = -view.z;  // GL's clip w for a perspective projection
  // Avoids dividing by zero for a point in the camera's own plane, which then counts as just in
  // front.
  if (w == 0) w = 1e-6f;
  return {(ndc.x / w * 0.5f + 0.5f) * screenWidth, (ndc.y / w * 0.5f + 0.5f) * screenHeight, w};
}

float Camera::shownBelowLabelCeiling(Vector3 top, float aspect) const {
  if (labelCeiling <= 0) return 1;
  constexpr float kFadeBand = 0.04f;  // of the screen height: the fade is quick, not a pop
  // With a height of 1 and a width of `aspect`, y comes out as a fraction of the screen height,
  // the unit of labelCeiling.
  const Vector3 screen = worldToScreenPoint(top, aspect, 1);
  if (screen.z <= 0) return 1;
  // With a ceiling of 0.8, a top at 0.76 shows in full, at 0.78 by half and from 0.8 up not at
  // all.
  return std::clamp((labelCeiling - screen.y) / kFadeBand, 0.0f, 1.0f);
}

}  // namespace engine
