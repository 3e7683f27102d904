#include "engine/render/draw_list.h"

namespace engine::render {

MeshBatch& DrawList::batch(MeshShape mesh, bool unlit, bool transparent) {
  for (MeshBatch& b : batches)
    if (b.mesh == mesh && b.unlit == unlit && b.transparent == transparent) return b;
  batches.push_back({mesh, unlit, transparent, {}});
  return batches.back();
}

void DrawList::clear() {
  hasCamera = false;
  for (MeshBatch& b : batches) b.instances.clear();
  texts.clear();
  ui.clear();
}

std::size_t DrawList::instanceCount() const {
  std::size_t n = 0;
  for (const MeshBatch& b : batches) n += b.instances.size();
  return n;
}

}  // namespace engine::render
