#pragma once
// Turns the scene into a DrawList at the end of every frame and hands it to the sink a
// window backend installed. Headless runs have no sink and build nothing, unless a test
// asks for the list itself. The module draws the world (camera, light, meshes, labels);
// other modules add to the list by being a DrawContributor (the UI, particles), so render/
// knows nothing of them.
#include <functional>
#include <unordered_map>

#include "engine/render/draw_list.h"
#include "engine/runtime.h"

namespace engine {

// A module that adds to every frame's draw list, after the world, in module order.
class DrawContributor {
 public:
  virtual ~DrawContributor() = default;
  virtual void appendTo(render::DrawList& list, int screenWidth, int screenHeight) = 0;
};

class Transform;
class VisualPose;

class RenderModule : public EngineModule {
 public:
  using Sink = std::function<void(const render::DrawList&)>;

  void setSink(Sink sink) { sink_ = std::move(sink); }
  // The frame as it would be drawn on a screen of this size in pixels.
  const render::DrawList& buildDrawList(int screenWidth, int screenHeight);
  const render::DrawList& drawList() const { return list_; }

  void onRender() override;

 private:
  void addWorld(float aspect);
  // What the scene's VisualPoses not at rest do to the objects below them.
  struct PoseEffect {
    Matrix4 correction;                 // world matrix -> drawn matrix
    const VisualPose* flash = nullptr;  // the nearest pose that flashes, if any
  };
  void collectPoses();
  const PoseEffect* poseOf(const Transform& transform) const;
  std::unordered_map<const Transform*, PoseEffect> poses_;
  render::DrawList list_;
  Sink sink_;
};

}  // namespace engine
