/*
 * Hands the registration function of each engine area to the single process-wide component
 * registry.
 */
#include "engine/setup/engine_types.h"

#include "engine/anim/animator.h"
#include "engine/anim/destroy_when_finished.h"
#include "engine/anim/particles.h"
#include "engine/anim/tweener.h"
#include "engine/audio/audio.h"
#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"

namespace engine {

void registerEngineTypes() {
  ComponentRegistry& registry = ComponentRegistry::instance();
  // The functions are passed by address, not called here; a new area's component types need their
  // own include line to be registered by this call.
  registry.include(&registerPhysicsTypes);
  registry.include(&registerRenderTypes);
  registry.include(&ui::registerUiTypes);
  registry.include(&registerAnimatorTypes);
  registry.include(&registerParticleTypes);
  registry.include(&registerTweenerTypes);
  registry.include(&registerEffectTypes);
  registry.include(&registerAudioTypes);
}

}  // namespace engine
