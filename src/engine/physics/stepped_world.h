#pragma once
// Lean stepping where the settings allow it. Without island splitting the islands are of no
// use: skip working them out and hand the solver everything at once (triggers' contacts lie
// beyond its processing threshold). Without swept bounding boxes and motion states nothing
// reads the transform Bullet predicts for each body before solving: skip predicting it.
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

namespace engine::physics {

class SteppedWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  bool split = true;
  bool predict = true;
  btScalar aabbSlack = 0;
  // Without island splitting: when set, the solver takes these manifolds (the touching ones
  // in the pair cache's order, which the grid broadphase keeps spatial, as the near callback
  // met them) rather than all of them in the order they were made.
  const btManifoldArray* touching = nullptr;

 protected:
  // With slack, a moving body's box in the broadphase is the tight one grown by the slack, and
  // it is only renewed when the tight box leaves it: a resting pile then costs the broadphase
  // nothing. Pairs may start a little early; the narrowphase decides contact as before.
  void updateAabbs() override;
  void calculateSimulationIslands() override;
  void solveConstraints(btContactSolverInfo& info) override;
  void predictUnconstraintMotion(btScalar dt) override;
};

}  // namespace engine::physics
