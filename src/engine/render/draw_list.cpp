#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

float CameraView::nearFadeAt(float distance) const {
  if (nearFadeEnd <= nearFadeStart) return 1;
  // The shader's smoothstep, so labels fade as the meshes beside them.
  const float t =
      std::clamp((distance - nearFadeStart) / (nearFadeEnd - nearFadeStart), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

MeshBatch& DrawList::batch(MeshShape mesh, bool unlit, bool transparent, bool castsShadow,
                           bool fadesNear) {
  for (MeshBatch& b : batches)
    if (b.mesh == mesh && b.unlit == unlit && b.transparent == transparent &&
        b.castsShadow == castsShadow && b.fadesNear == fadesNear)
      return b;
  batches.push_back({mesh, unlit, transparent, castsShadow, fadesNear, {}});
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
// The camera may jitter by this much (metres, or radians in its turn) and the picture stay
// as drawn: far under a pixel at any distance the camera sees.
constexpr float kViewTolerance = 1e-4f;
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

// Same mesh, shading and instance count.
bool sameMode(const MeshBatch& x, const MeshBatch& y) {
  return x.mesh == y.mesh && x.unlit == y.unlit && x.transparent == y.transparent &&
         x.castsShadow == y.castsShadow && x.fadesNear == y.fadesNear &&
         x.instances.size() == y.instances.size();
}

bool sameView(const DrawList& a, const DrawList& b) {
  const CameraView &ca = a.camera, &cb = b.camera;
  const DirectionalLight &la = a.light, &lb = b.light;
  return near(ca.view, cb.view, kViewTolerance) &&
         near(ca.projection, cb.projection, kViewTolerance) && ca.background == cb.background &&
         ca.skyTop == cb.skyTop && ca.fogStart == cb.fogStart && ca.fogEnd == cb.fogEnd &&
         ca.vignette == cb.vignette && ca.nearFadeStart == cb.nearFadeStart &&
         ca.nearFadeEnd == cb.nearFadeEnd && la.direction == lb.direction && la.color == lb.color &&
         la.ambient == lb.ambient && la.shadows == lb.shadows &&
         la.shadowStrength == lb.shadowStrength && la.shadowDistance == lb.shadowDistance;
}

bool sameBatches(const DrawList& a, const DrawList& b) {
  auto da = drawnBatches(a), db = drawnBatches(b);
  if (da.size() != db.size()) return false;
  for (std::size_t i = 0; i < da.size(); ++i) {
    const MeshBatch &x = *da[i], &y = *db[i];
    if (!sameMode(x, y)) return false;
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
         x.rotation == y.rotation && near(x.rect, y.rect);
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

void WorldBox::add(const Vector3& p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void WorldBox::add(const WorldBox& box) {
  if (box.empty()) return;
  add(box.min);
  add(box.max);
}

namespace {

// The world box of the unit box [-0.5, 0.5]^3 under a model matrix.
WorldBox instanceBox(const Matrix4& m) {
  Vector3 centre{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
  auto half = [&](int row) {
    return 0.5f * (std::fabs(m.at(row, 0)) + std::fabs(m.at(row, 1)) + std::fabs(m.at(row, 2)));
  };
  Vector3 h{half(0), half(1), half(2)};
  WorldBox box;
  box.add(centre - h);
  box.add(centre + h);
  return box;
}

bool sameInstance(const InstanceData& a, const InstanceData& b) {
  return a.color == b.color && near(a.model, b.model, kWorldTolerance);
}

// The screen rectangle (pixels, y down) over the box's corners as the camera sees them;
// false when a corner is not in front of the camera.
bool project(const WorldBox& box, const Matrix4& viewProj, float width, float height, Rect& out) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
              corner & 4 ? box.max.z : box.min.z};
    float clip[4];
    for (int row = 0; row < 4; ++row)
      clip[row] = viewProj.at(row, 0) * p.x + viewProj.at(row, 1) * p.y +
                  viewProj.at(row, 2) * p.z + viewProj.at(row, 3);
    if (clip[3] < 1e-3f) return false;
    float sx = (clip[0] / clip[3] * 0.5f + 0.5f) * width;
    float sy = (0.5f - clip[1] / clip[3] * 0.5f) * height;
    x0 = std::min(x0, sx);
    x1 = std::max(x1, sx);
    y0 = std::min(y0, sy);
    y1 = std::max(y1, sy);
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

Rect unite(const Rect& a, const Rect& b) {
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

float areaOf(const Rect& r) {
  return r.width * r.height;
}

// Whole pixels with one of margin for rasterisation, within the screen; false when nothing of
// it is on the screen.
bool clipToScreen(Rect& r, float width, float height) {
  float x0 = std::max(0.0f, std::floor(r.x) - 1), y0 = std::max(0.0f, std::floor(r.y) - 1);
  float x1 = std::min(width, std::ceil(r.x + r.width) + 1);
  float y1 = std::min(height, std::ceil(r.y + r.height) + 1);
  if (x1 <= x0 || y1 <= y0) return false;
  r = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// Merges rectangles that overlap or whose union costs little more than both, then the
// cheapest pairs until at most `most` are left.
void merge(std::vector<Rect>& rects, std::size_t most) {
  for (bool merged = true; merged && rects.size() > 1;) {
    merged = false;
    std::size_t bestI = 0, bestJ = 0;
    float bestGrowth = 1e30f;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        float growth = areaOf(unite(rects[i], rects[j])) - areaOf(rects[i]) - areaOf(rects[j]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestI = i;
          bestJ = j;
        }
      }
    float smaller = std::min(areaOf(rects[bestI]), areaOf(rects[bestJ]));
    if (bestGrowth <= 0.5f * smaller || rects.size() > most) {
      rects[bestI] = unite(rects[bestI], rects[bestJ]);
      rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
      merged = true;
    }
  }
}

bool sameUiShape(const UiItem& x, const UiItem& y) {
  return x.kind == y.kind && x.kind != UiItem::Kind::Text && x.image == y.image;
}

// A quad or image draws inside its rectangle but for its soft edge and its shadow below;
// turned, within the circle through its corners.
Rect drawnRect(const UiItem& item) {
  float pad = 2 + item.shadowOffset * 1.8f;
  Rect r = item.rect;
  if (item.rotation != 0) {
    const float side = std::hypot(r.width, r.height);
    r = {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
  }
  return {r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad + item.shadowOffset};
}

}  // namespace

DrawList pictureAfter(const DrawList& drawn, const Damage& damage, const DrawList& before) {
  DrawList shown = drawn;
  // Only the damage was drawn with the new view: the rest still shows the old one.
  if (!damage.whole) shown.camera = before.camera;
  return shown;
}

Damage damageBetween(const DrawList& now, const DrawList& before, int width, int height) {
  Damage whole;
  if (now.hasCamera != before.hasCamera || now.texts.size() != before.texts.size() ||
      now.ui.size() != before.ui.size())
    return whole;
  if (now.hasCamera && !sameView(now, before)) return whole;
  for (std::size_t i = 0; i < now.texts.size(); ++i)
    if (!sameText(now.texts[i], before.texts[i])) return whole;
  const float w = float(width), h = float(height);
  std::vector<Rect> rects;
  for (std::size_t i = 0; i < now.ui.size(); ++i) {
    const UiItem &a = now.ui[i], &b = before.ui[i];
    if (sameItem(a, b)) continue;
    if (!sameUiShape(a, b)) return whole;  // texts may reach beyond their rectangles
    rects.push_back(drawnRect(a));
    rects.push_back(drawnRect(b));
  }
  Damage damage;
  damage.whole = false;
  if (now.hasCamera) {
    auto drawnNow = drawnBatches(now), drawnBefore = drawnBatches(before);
    if (drawnNow.size() != drawnBefore.size()) return whole;
    std::vector<WorldBox> moved;
    std::vector<WorldBox> receivers;  // everything lit, where shadows may fall
    for (std::size_t i = 0; i < drawnNow.size(); ++i) {
      const MeshBatch &x = *drawnNow[i], &y = *drawnBefore[i];
      if (!sameMode(x, y)) return whole;
      const bool casts = now.light.shadows && x.castsShadow && !x.transparent && !x.unlit;
      for (std::size_t k = 0; k < x.instances.size(); ++k) {
        const InstanceData &p = x.instances[k], &q = y.instances[k];
        const bool changed = !sameInstance(p, q);
        if (!changed && (x.unlit || !now.light.shadows)) continue;
        WorldBox box = instanceBox(p.model);
        if (!x.unlit && now.light.shadows) receivers.push_back(box);
        if (!changed) continue;
        box.add(instanceBox(q.model));
        moved.push_back(box);
        if (casts) damage.casters.add(box);
      }
    }
    if (!damage.casters.empty()) {
      // The casters' shadows fall along the light onto what lies below them: on each lit
      // box, within the part of the casters' box swept down the light through its heights.
      Vector3 d = now.light.direction.normalized();
      if (d.y > -0.05f) return whole;
      const WorldBox& c = damage.casters;
      constexpr float kShadowMargin = 0.15f;  // the shadow map's texels and filtering
      const Vector3 margin{kShadowMargin, kShadowMargin, kShadowMargin};
      for (const WorldBox& r : receivers) {
        float from = std::max(0.0f, (c.min.y - r.max.y) / -d.y);
        float to = (c.max.y - r.min.y) / -d.y;
        if (to <= 0) continue;  // wholly above the casters
        WorldBox swept{c.min + d * from - margin, c.max + d * from + margin};
        swept.add(WorldBox{c.min + d * to - margin, c.max + d * to + margin});
        WorldBox lit{{std::max(swept.min.x, r.min.x), std::max(swept.min.y, r.min.y),
                      std::max(swept.min.z, r.min.z)},
                     {std::min(swept.max.x, r.max.x), std::min(swept.max.y, r.max.y),
                      std::min(swept.max.z, r.max.z)}};
        if (lit.min.x <= lit.max.x && lit.min.y <= lit.max.y && lit.min.z <= lit.max.z)
          moved.push_back(lit);
      }
    }
    Matrix4 viewProj = now.camera.projection * now.camera.view;
    for (const WorldBox& box : moved) {
      Rect r;
      if (!project(box, viewProj, w, h, r)) return whole;
      rects.push_back(r);
    }
  }
  std::erase_if(rects, [&](Rect& r) { return !clipToScreen(r, w, h); });
  constexpr std::size_t kMostAreas = 4;
  merge(rects, kMostAreas);
  float total = 0;
  for (const Rect& r : rects) {
    total += areaOf(r);
    damage.area = damage.areas.empty() ? r : unite(damage.area, r);
    damage.areas.push_back(r);
  }
  if (total > 0.5f * w * h) return whole;
  return damage;
}

}  // namespace engine::render
