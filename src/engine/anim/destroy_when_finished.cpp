/*
 * Checks on every Update for effects still running: the first living particle system or playing
 * source ends the check, and the object is destroyed only when neither kind reports activity.
 */
#include "engine/anim/destroy_when_finished.h"

#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

void registerEffectTypes(ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, DestroyWhenFinished);
}

void DestroyWhenFinished::Update() {
  for (ParticleSystem* particles : gameObject().getComponentsInChildren<ParticleSystem>())
    if (particles->isAlive()) return;
  for (AudioSource* source : gameObject().getComponentsInChildren<AudioSource>())
    if (source->isPlaying()) return;
  destroy(gameObject());
}

}  // namespace engine
