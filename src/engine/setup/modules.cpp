/*
 * Fills in whichever presentation modules the runtime does not have yet.
 */
#include "engine/setup/modules.h"

#include "engine/anim/anim_module.h"
#include "engine/audio/audio.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui_module.h"

namespace engine {

void addPresentationModules(Runtime& runtime) {
  // Each lookup by type comes before its add, so a module installed earlier is kept and not
  // doubled.
  if (!runtime.module<ui::UiModule>()) runtime.addModule<ui::UiModule>();
  if (!runtime.module<AnimationModule>()) runtime.addModule<AnimationModule>();
  if (!runtime.module<AudioModule>()) runtime.addModule<AudioModule>();
  if (!runtime.module<RenderModule>()) runtime.addModule<RenderModule>();
}

}  // namespace engine
