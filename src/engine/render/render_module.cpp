#include "engine/render/render_module.h"

#include "engine/object.h"
#include "engine/render/components.h"
#include "engine/scene.h"

namespace engine {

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
  list_.camera.skyTop = camera->skyColor.a > 0 ? camera->skyColor : camera->backgroundColor;
  list_.camera.fogStart = camera->fogStart;
  list_.camera.fogEnd = camera->fogEnd;
  list_.camera.vignette = camera->vignette;
  const auto& lights = runtime().scene().activeList<DirectionalLight>().items();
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
  for (MeshRenderer* r : runtime().scene().activeList<MeshRenderer>().items()) {
    const Material* m = r->sharedMaterial();
    bool unlit = m && m->unlit, transparent = m && m->transparent;
    bool casts = !m || m->castShadows;
    list_.batch(r->mesh, unlit, transparent, casts)
        .instances.push_back({r->transform().localToWorld(), r->effectiveColor()});
  }
  for (TextLabel* label : runtime().scene().activeList<TextLabel>().items())
    if (!label->text.empty())
      list_.texts.push_back({label->text, label->transform().localToWorld(), label->color,
                             label->characterSize, label->faceCamera, label->outline,
                             label->outlineColor});
}

}  // namespace engine
