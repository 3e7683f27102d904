#include "engine/anim/anim_module.h"

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/render/active_list.h"
#include "engine/time.h"

namespace engine {

void AnimationModule::onLateUpdate() {
  float dt = Time::deltaTime();
  // Copy: applying a clip may deactivate objects, and with them animators.
  auto animators = ActiveList<Animator>::instance().items();
  for (Animator* a : animators) a->advance(dt);
  advanceParticles(dt);
}

void AnimationModule::hashState(StateHasher& hasher) const {
  for (Animator* a : ActiveList<Animator>::instance().items()) {
    hasher.add(a->currentState());
    hasher.add(a->normalizedTime());
  }
  for (ParticleSystem* p : ActiveList<ParticleSystem>::instance().items())
    hasher.add(p->particleCount());
}

}  // namespace engine
