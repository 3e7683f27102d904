/*
 * Reads a loaded scene into the flat list of pieces the virtual players plan with. piecesOfLevel
 * runs collect once per script type; collect takes each script's bounds from boundsOf and lets a
 * small function fill in its worth. The values are a snapshot of the moment of the call, so a wall
 * that has taken hits or a gate that has been used shows up only in a new list.
 */
#include "game/autopilot/pieces.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "game/level/block.h"
#include "game/level/drag_sampler.h"
#include "game/level/gate.h"
#include "game/level/pan.h"
#include "game/level/pan_obstacle.h"
#include "game/level/victory.h"
#include "game/level/wall.h"
#include "game/level/zone.h"

namespace game {

namespace {

// An object without measurable colliders yields no piece. `worth` runs after the piece is built
// with value and adds at 0, so it sets only what its type needs.
template <class T, class Worth>
void collect(engine::Scene& scene, Piece::Kind kind, std::vector<Piece>& out, Worth worth) {
  for (T* script : scene.findObjectsOfType<T>()) {
    if (auto box = boundsOf(script->gameObject())) {
      Piece piece{&script->gameObject(), *box, kind};
      worth(*script, piece);
      out.push_back(piece);
    }
  }
}

constexpr auto noWorth = [](const engine::Script&, Piece&) {};

}  // namespace

// Grows one box around every collider found. Each is measured as a half extent in its own space,
// then scaled and placed in the world.
std::optional<Box> boundsOf(const engine::GameObject& object) {
  std::optional<Box> box;
  for (engine::Collider* c : object.getComponentsInChildren<engine::Collider>()) {
    engine::Vector3 half;
    if (auto* b = dynamic_cast<engine::BoxCollider*>(c)) {
      half = b->size * 0.5f;
    } else if (auto* s = dynamic_cast<engine::SphereCollider*>(c)) {
      half = engine::Vector3{s->radius, s->radius, s->radius};
    } else if (auto* k = dynamic_cast<engine::CapsuleCollider*>(c)) {
      // The capsule is taken as standing along y, with `height` as its full length.
      half = engine::Vector3{k->radius, k->height / 2, k->radius};
    } else {
      // Other collider shapes are passed over; an object with nothing else has no bounds.
      continue;
    }
    const engine::Transform& t = c->gameObject().transform();
    engine::Vector3 scale = t.lossyScale();
    engine::Vector3 centre = t.transformPoint(c->center);
    // A mirrored object has a negative scale, which would swap min and max without abs: a half
    // extent of 1 at scale -3 must give 3.
    float hx = std::abs(half.x * scale.x), hy = std::abs(half.y * scale.y),
          hz = std::abs(half.z * scale.z);
    Box b{centre.x - hx, centre.x + hx, centre.y - hy, centre.y + hy, centre.z - hz, centre.z + hz};
    if (!box) {
      box = b;
    } else {
      box = Box{std::min(box->minX, b.minX), std::max(box->maxX, b.maxX),
                std::min(box->minY, b.minY), std::max(box->maxY, b.maxY),
                std::min(box->minZ, b.minZ), std::max(box->maxZ, b.maxZ)};
    }
  }
  return box;
}

std::vector<Piece> piecesOfLevel(engine::Scene& scene) {
  std::vector<Piece> pieces;
  // The list is grouped by kind in the order of these calls, not by position along the level.
  collect<MultiplySphere>(scene, Piece::Kind::Gain, pieces,
                          [](const MultiplySphere& g, Piece& piece) {
                            // The ball that enters is not counted as won: a multiplier of 3 is
                            // worth 2, and one of 1 or 0 is worth 0.
                            piece.value = float(std::max(g.multiplyCount - 1, 0));
                            piece.adds = g.isIcreaseNow ? 0.f : float(g.increaceCount);
                          });
  collect<DeleteSphereWall>(scene, Piece::Kind::Wall, pieces,
                            [](const DeleteSphereWall& w, Piece& piece) {
                              piece.value = float(w.ballCountToDestroyWall);
                            });
  collect<ContactWithBlock>(scene, Piece::Kind::Kill, pieces, noWorth);
  collect<DeleteSphere>(scene, Piece::Kind::Kill, pieces, noWorth);
  collect<FailGame>(scene, Piece::Kind::PanObstacle, pieces, noWorth);
  collect<VictoryTrigger>(scene, Piece::Kind::Goal, pieces, noWorth);
  return pieces;
}

PanMove* panInPlay(engine::Scene& scene) {
  // A pan marked for destruction can still be found in the scene, so it is skipped here.
  for (PanMove* p : scene.findObjectsOfType<PanMove>())
    if (!p->gameObject().destroyRequested()) return p;
  return nullptr;
}

float dragSensitivity(engine::Scene& scene) {
  auto* sampler = scene.findObjectOfType<InputSystem>();
  // A missing sampler or a sensitivity of 0 gives 1, so the result is never 0.
  return sampler && sampler->sensitivity != 0 ? sampler->sensitivity : 1;
}

}  // namespace game
