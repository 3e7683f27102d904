/*
 * Rebuilds a DrawList from the active scene each frame and passes it to the sink, if one is set.
 * buildDrawList() empties the list, addWorld() fills in camera, light, meshes and labels, and then
 * contributing modules append their own items. Inside addWorld(), collectPoses() has to run before
 * meshes and labels are read, since poseOf() looks up the corrections it leaves in poses_. Poses
 * change only what is drawn: the transforms are not written here.
 */
#include "engine/render/render_module.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/render/components.h"
#include "engine/scene.h"

namespace engine {

// The result refers to list_, which the next call empties and refills, so a caller that keeps a
// frame must copy it. With no main camera the world part stays empty, but contributors are still
// asked.
const render::DrawList& RenderModule::buildDrawList(int screenWidth, int screenHeight) {
  list_.clear();
  addWorld(float(screenWidth) / float(std::max(1, screenHeight)));
  for (auto& module : runtime().modules())
    if (auto* contributor = dynamic_cast<DrawContributor*>(module.get()))
      contributor->appendTo(list_, screenWidth, screenHeight);
  return list_;
}

void RenderModule::onRender() {
  if (!sink_) return;
  const InputState& input = runtime().input();
  sink_(buildDrawList(input.screenWidth(), input.screenHeight()));
}

void RenderModule::collectPoses() {
  poses_.clear();
  std::vector<std::pair<int, const VisualPose*>> live;  // by depth, ancestors first
  for (const VisualPose* pose : runtime().scene().activeList<VisualPose>().items()) {
    if (pose->isRest()) continue;
    int depth = 0;
    for (const Transform* t = pose->transform().parent(); t; t = t->parent()) ++depth;
    live.emplace_back(depth, pose);
  }
  // Outer poses must come before those below them, so that the products build up from outer to
  // inner and the deepest flashing pose is written last, which makes it win.
  std::stable_sort(live.begin(), live.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, pose] : live) {
    const Vector3 at = pose->transform().position();
    const float s = pose->visualScale;
    // Scales about the pose's own world position, then shifts by the offset along the world axes.
    // With the pose at x = 1, scale 2 and no offset, a point at x = 3 goes to 2, then 4, then 5.
    const Matrix4 correction = Matrix4::translation(at + pose->visualOffset) *
                               Matrix4::scaling({s, s, s}) * Matrix4::translation(-at);
    std::vector<const Transform*> stack{&pose->transform()};
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      PoseEffect& effect = poses_[t];  // an outer pose's correction applies after this one
      effect.correction = effect.correction * correction;
      if (pose->flashAmount > 0) effect.flash = pose;
      for (const Transform* child : t->children()) stack.push_back(child);
    }
  }
}

const RenderModule::PoseEffect* RenderModule::poseOf(const Transform& transform) const {
  if (poses_.empty()) return nullptr;
  auto it = poses_.find(&transform);
  return it == poses_.end() ? nullptr : &it->second;
}

void RenderModule::addWorld(float aspect) {
  Camera* camera = Camera::main();
  if (!camera) return;
  list_.hasCamera = true;
  list_.camera.view = camera->viewMatrix();
  list_.camera.projection = camera->projectionMatrix(aspect);
  list_.camera.position = camera->transform().position();
  list_.camera.forward = camera->transform().forward();
  list_.camera.fieldOfView = camera->fieldOfView;
  list_.camera.nearClip = camera->nearClipPlane;
  list_.camera.background = camera->backgroundColor;
  // A sky colour with zero alpha counts as unset, and the background colour is used at the top
  // too.
  list_.camera.skyTop = camera->skyColor.a > 0 ? camera->skyColor : camera->backgroundColor;
  list_.camera.fogStart = camera->fogStart;
  list_.camera.fogEnd = camera->fogEnd;
  list_.camera.vignette = camera->vignette;
  list_.camera.nearFadeStart = camera->nearFadeStart;
  list_.camera.nearFadeEnd = camera->nearFadeEnd;
  const auto& lights = runtime().scene().activeList<DirectionalLight>().items();
  // Only the first active light counts; with none, list_.light stays as clear() left it.
  if (!lights.empty()) {
    const DirectionalLight& sun = *lights.front();
    list_.light.direction = sun.transform().forward();
    list_.light.color = Color(sun.color.r * sun.intensity, sun.color.g * sun.intensity,
                              sun.color.b * sun.intensity);
    list_.light.ambient = sun.ambient;
    list_.light.shadows = sun.shadows;
    list_.light.shadowStrength = sun.shadowStrength;
    list_.light.shadowDistance = sun.shadowDistance;
  }
  collectPoses();
  for (MeshRenderer* r : runtime().scene().activeList<MeshRenderer>().items()) {
    const Material* m = r->sharedMaterial();
    bool unlit = m && m->unlit, transparent = m && m->transparent;
    bool casts = !m || m->castShadows, fades = m && m->fadeNear;
    Matrix4 model = r->transform().localToWorld();
    Color color = r->effectiveColor();
    if (const PoseEffect* pose = poseOf(r->transform())) {
      model = pose->correction * model;
      if (pose->flash) color = pose->flash->flashed(color);
    }
    list_.batch(r->mesh, unlit, transparent, casts, fades).instances.push_back({model, color});
  }
  for (TextLabel* label : runtime().scene().activeList<TextLabel>().items()) {
    if (label->text.empty()) continue;
    Matrix4 model = label->transform().localToWorld();
    Color color = label->color;
    if (const PoseEffect* pose = poseOf(label->transform())) {
      model = pose->correction * model;
      if (pose->flash) color = pose->flash->flashed(color);
    }
    Color outlineColor = label->outlineColor;
    {
      // The label's top: half an em over its centre, the way the camera sees up.
      const Vector3 at{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
      // The length of the y column is the label's world scale in height, pose included. A
      // characterSize of 0.5 under a y scale of 2 gives an em of 1, so the point tested lies 0.6
      // above the centre.
      const float emHigh = label->characterSize *
                           Vector3{model.at(0, 1), model.at(1, 1), model.at(2, 1)}.magnitude();
      const float shown =
          camera->shownBelowLabelCeiling(at + camera->transform().up() * (0.6f * emHigh), aspect);
      if (shown <= 0) continue;
      // Text and outline fade together. The near fade below multiplies on top: 0.5 here and 0.5
      // there leave a quarter of the alpha.
      color.a *= shown;
      outlineColor.a *= shown;
    }
    if (label->fadeNear) {
      const Vector3 at{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
      const float shown = list_.camera.nearFadeAt(Vector3::distance(at, list_.camera.position));
      if (shown <= 0) continue;
      color.a *= shown;
      outlineColor.a *= shown;
    }
    list_.texts.push_back({label->text, model, color, label->characterSize, label->faceCamera,
                           label->outline, outlineColor});
  }
}

}  // namespace engine
