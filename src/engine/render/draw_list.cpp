#include "engine/render/draw_list.h"

#include <cmath>

namespace engine::render {

MeshBatch& DrawList::batch(MeshShape mesh, bool unlit, bool transparent, bool castsShadow) {
  for (MeshBatch& b : batches)
    if (b.mesh == mesh && b.unlit == unlit && b.transparent == transparent &&
        b.castsShadow == castsShadow)
      return b;
  batches.push_back({mesh, unlit, transparent, castsShadow, {}});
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

namespace {

bool near(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (std::size_t i = 0; i < a.m.size(); ++i)
    if (std::fabs(a.m[i] - b.m[i]) > tolerance) return false;
  return true;
}

// Differences below a hundredth of a millimetre in the world, or of a pixel on the screen,
// draw the same picture.
constexpr float kWorldTolerance = 1e-5f;
constexpr float kPixelTolerance = 0.01f;

bool near(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) <= kPixelTolerance && std::fabs(a.y - b.y) <= kPixelTolerance &&
         std::fabs(a.width - b.width) <= kPixelTolerance &&
         std::fabs(a.height - b.height) <= kPixelTolerance;
}

std::vector<const MeshBatch*> drawnBatches(const DrawList& list) {
  // Batches may exist empty in one list and not the other; only the drawn ones count.
  std::vector<const MeshBatch*> out;
  for (const MeshBatch& batch : list.batches)
    if (!batch.instances.empty()) out.push_back(&batch);
  return out;
}

bool sameView(const DrawList& a, const DrawList& b) {
  const CameraView &ca = a.camera, &cb = b.camera;
  const DirectionalLight &la = a.light, &lb = b.light;
  return near(ca.view, cb.view, kWorldTolerance) &&
         near(ca.projection, cb.projection, kWorldTolerance) && ca.background == cb.background &&
         ca.skyTop == cb.skyTop && ca.fogStart == cb.fogStart && ca.fogEnd == cb.fogEnd &&
         ca.vignette == cb.vignette && la.direction == lb.direction && la.color == lb.color &&
         la.ambient == lb.ambient && la.shadows == lb.shadows &&
         la.shadowStrength == lb.shadowStrength && la.shadowDistance == lb.shadowDistance;
}

bool sameBatches(const DrawList& a, const DrawList& b) {
  auto da = drawnBatches(a), db = drawnBatches(b);
  if (da.size() != db.size()) return false;
  for (std::size_t i = 0; i < da.size(); ++i) {
    const MeshBatch &x = *da[i], &y = *db[i];
    if (x.mesh != y.mesh || x.unlit != y.unlit || x.transparent != y.transparent ||
        x.castsShadow != y.castsShadow || x.instances.size() != y.instances.size())
      return false;
    for (std::size_t k = 0; k < x.instances.size(); ++k)
      if (x.instances[k].color != y.instances[k].color ||
          !near(x.instances[k].model, y.instances[k].model, kWorldTolerance))
        return false;
  }
  return true;
}

bool sameText(const WorldText& x, const WorldText& y) {
  return x.text == y.text && x.color == y.color && x.size == y.size &&
         x.faceCamera == y.faceCamera && x.outline == y.outline &&
         x.outlineColor == y.outlineColor && near(x.model, y.model, kWorldTolerance);
}

bool sameItem(const UiItem& x, const UiItem& y) {
  return x.kind == y.kind && x.color == y.color && x.image == y.image && x.text == y.text &&
         x.fontSize == y.fontSize && x.align == y.align && x.verticalAlign == y.verticalAlign &&
         x.wrap == y.wrap && x.outline == y.outline && x.outlineColor == y.outlineColor &&
         x.cornerRadius == y.cornerRadius && x.shadowOffset == y.shadowOffset &&
         near(x.rect, y.rect);
}

}  // namespace

bool looksSame(const DrawList& a, const DrawList& b) {
  if (a.hasCamera != b.hasCamera || a.texts.size() != b.texts.size() || a.ui.size() != b.ui.size())
    return false;
  if (a.hasCamera && (!sameView(a, b) || !sameBatches(a, b))) return false;
  for (std::size_t i = 0; i < a.texts.size(); ++i)
    if (!sameText(a.texts[i], b.texts[i])) return false;
  for (std::size_t i = 0; i < a.ui.size(); ++i)
    if (!sameItem(a.ui[i], b.ui[i])) return false;
  return true;
}

}  // namespace engine::render
