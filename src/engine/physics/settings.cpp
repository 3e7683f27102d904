#include "engine/physics/settings.h"

#include <stdexcept>

#include <BulletDynamics/ConstraintSolver/btContactSolverInfo.h>
#include <fmt/format.h>

namespace engine::physics {

void checkLayer(int layer, const char* where) {
  if (layer < 0 || layer >= kLayerCount)
    throw std::invalid_argument(
        fmt::format("{}: layer {} is outside 0..{}", where, layer, kLayerCount - 1));
}

LayerMatrix::LayerMatrix() {
  rows_.fill(~std::uint32_t(0));
}

void LayerMatrix::set(int a, int b, bool collide) {
  checkLayer(a, "LayerMatrix::set");
  checkLayer(b, "LayerMatrix::set");
  auto apply = [collide](std::uint32_t& row, int bit) {
    row = collide ? row | (1u << bit) : row & ~(1u << bit);
  };
  apply(rows_[a], b);
  apply(rows_[b], a);
}

bool LayerMatrix::collides(int a, int b) const {
  return (mask(a) >> b) & 1u;
}

std::uint32_t LayerMatrix::mask(int layer) const {
  checkLayer(layer, "LayerMatrix::mask");
  return rows_[layer];
}

Settings Settings::bulletDefault() {
  Settings s;
  s.solverIterations = 10;
  s.solverMode = SOLVER_USE_WARMSTARTING | SOLVER_SIMD;
  return s;
}

Settings Settings::tuned() {
  Settings s = bulletDefault();
  s.solverIterations = 4;
  s.broadphase = Broadphase::Grid;
  s.worldHalfExtent = 10000;
  s.sphereBoxAlgorithm = true;
  s.leanSphereSphere = true;
  s.leanCompounds = true;
  s.motionStates = false;
  s.deactivation = false;
  s.forceUpdateAllAabbs = false;
  s.sweptAabbs = false;
  s.splitIslands = false;
  s.gyroscopicSpheres = false;
  s.referenceFrame = true;
  s.simdRows = true;
  s.leanSetup = true;
  s.aabbSlack = 0.02f;
  // The game's ball cap is 1000 balls. Piled on a tray they hold about 2,700 contacts a step,
  // crowded in a pan between walls more than 4,096 (a seeded soak's level 48). A ball
  // touches at most 12 others: 6,000 contacts among 1000 balls, and room for the pan's.
  s.reservedContactRows = 8192;
  return s;
}

}  // namespace engine::physics
