#pragma once
// Ball against ball, leaner than Bullet's own: no manifold while apart (half the ball pairs
// are boxes that overlap without the balls touching, and every manifold is walked by the
// solver), and the contact point is kept from step to step so that the solver starts from
// last step's impulse (Bullet's clears it every step).
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btTransform.h>

class btCollisionObject;
class btPersistentManifold;

namespace engine::physics {

class SphereSphere : public btCollisionAlgorithm {
 public:
  explicit SphereSphere(const btCollisionAlgorithmConstructionInfo& info)
      : btCollisionAlgorithm(info) {}
  ~SphereSphere() override;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo&, btManifoldResult* out) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  // The same contact as processCollision through Bullet's generic near callback finds and
  // keeps (btManifoldResult's rules), called directly: no wrappers, no result object, the
  // manifold's contact-breaking threshold read once. For two plain spheres, `a` the pair's
  // first object; no custom material callback.
  void collide(const btCollisionObject* a, const btCollisionObject* b);
  // The manifold while the balls touch, else null.
  btPersistentManifold* manifold() const { return manifold_; }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override;
  };

 private:
  void openManifold(const btCollisionObject* a, const btCollisionObject* b);
  void addPoint(const btCollisionObject* a, const btCollisionObject* b, const btVector3& normalOnB,
                const btVector3& pointOnB, btScalar depth);
  void refreshPoints(const btTransform& ta, const btTransform& tb);

  btPersistentManifold* manifold_ = nullptr;
  btScalar threshold_ = 0;  // the manifold's contact-breaking threshold, fixed for its life
};

}  // namespace engine::physics
