#pragma once
// Physics world settings: the layer-collision matrix and the solver/broadphase tuning.
#include <array>
#include <cstdint>

#include <LinearMath/btVector3.h>

namespace engine::physics {

constexpr int kLayerCount = 32;

// Throws std::invalid_argument naming `where` when the layer is outside 0..31.
void checkLayer(int layer, const char* where);

// Which layers touch which. Symmetric; every pair collides until told otherwise.
class LayerMatrix {
 public:
  LayerMatrix();

  void set(int a, int b, bool collide);
  bool collides(int a, int b) const;
  // The filter mask of a layer: bit n set when it touches layer n.
  std::uint32_t mask(int layer) const;

  bool operator==(const LayerMatrix&) const = default;

 private:
  std::array<std::uint32_t, kLayerCount> rows_;
};

// Dbvt is Bullet's default; the sweep-and-prune ones quantize positions to 16 or 32 bits
// within worldHalfExtent; Grid is ours for many balls of one size (grid_broadphase.h).
enum class Broadphase { Dbvt, AxisSweep, AxisSweep32, Grid };

struct Settings {
  btVector3 gravity{0, btScalar(-9.81), 0};
  int solverIterations = 10;
  int solverMode = 0;  // btSolverMode bits; bulletDefault() sets Bullet's own
  Broadphase broadphase = Broadphase::Dbvt;
  // Half size of the cube the sweep-and-prune broadphase quantizes; objects outside it still
  // collide but all pile up at its border in the broadphase.
  btScalar worldHalfExtent = 2000;
  // The grid broadphase's cell in metres: boxes narrower than it are binned (the balls' box,
  // 0.5 m with its contact margin and slack, is).
  btScalar gridCell = 0.75f;
  bool sphereBoxAlgorithm = false;  // Bullet leaves it unregistered and falls back to GJK
  bool leanSphereSphere = false;    // our ball-against-ball algorithm (sphere_sphere.h)
  bool leanCompounds = false;       // our ball-against-compound one (ball_compound.h)
  bool motionStates = true;
  bool deactivation = true;  // dynamic bodies may fall asleep
  bool forceUpdateAllAabbs = true;
  // Widen a moving body's bounding box over its last step's motion too (Bullet's default; only
  // continuous collision detection needs it, and we use none).
  bool sweptAabbs = true;
  bool splitIslands = true;
  // Bullet's implicit gyroscopic term; for a sphere it is zero anyway.
  bool gyroscopicSpheres = true;
  // Simulate in the frame of the reference body (see World::setReferenceBody): it stays put in
  // Bullet and everything else moves by minus its motion.
  bool referenceFrame = false;
  // Our SSE2 solver rows (solver_rows.h) instead of the scalar ones Debian's Bullet falls back to.
  bool simdRows = false;
  // Our one-pass contact set-up (contact_solver.h) instead of Bullet's convertContact.
  bool leanSetup = false;
  // Metres by which a moving body's broadphase box exceeds its tight box, so that the box is
  // renewed only when the body has moved that far (0: every step, as Bullet does).
  btScalar aabbSlack = 0;
  // Contact and friction rows the solver makes room for with the world, so that a crowded
  // step does not grow (and copy) its row arrays in the middle of play; 0: they grow as
  // needed. The arrays keep what they grew to, so without this a long run's memory rises
  // in steps whenever a step holds more contacts than any before.
  int reservedContactRows = 0;
  LayerMatrix layers;

  // The settings the game runs with: measured on 1000 piled balls (docs/benchmarks.md).
  static Settings tuned();
  // Bullet's own defaults, for comparison.
  static Settings bulletDefault();
};

}  // namespace engine::physics
