/*
 * Steps the scene's animation once per late update, animators first, then particles, then
 * tweeners. Animators and tweeners come from the scene's active lists, so an inactive one stands
 * still.
 */
#include "engine/anim/anim_module.h"

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/anim/tweener.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

void AnimationModule::onLateUpdate() {
  float dt = Time::deltaTime();
  // Copy: applying a clip may deactivate objects, and with them animators.
  auto animators = runtime().scene().activeList<Animator>().items();
  for (Animator* a : animators) a->advance(dt);
  const float realDt = Time::unscaledDeltaTime();
  advanceParticles(runtime().scene(), dt, realDt);
  for (Tweener* t : runtime().scene().activeList<Tweener>().items())
    t->advance(t->unscaledTime ? realDt : dt);
}

void AnimationModule::hashState(StateHasher& hasher) const {
  for (Animator* a : runtime().scene().activeList<Animator>().items()) {
    // Presentation objects stay out, so their state cannot change the hash. The rest are added in
    // activation order, which therefore counts too.
    if (a->gameObject().presentation()) continue;
    hasher.add(a->currentState());
    hasher.add(a->normalizedTime());
  }
  for (ParticleSystem* p : runtime().scene().activeList<ParticleSystem>().items())
    if (!p->gameObject().presentation()) hasher.add(p->particleCount());
}

void AnimationModule::appendTo(render::DrawList& list, int, int) {
  appendParticles(runtime().scene(), list);
}

}  // namespace engine
