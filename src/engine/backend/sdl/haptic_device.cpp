/*
 * Finds one motor, hands engine::Haptics a callback that drives it, and takes the callback back
 * when the object dies. The constructor may stop early at several points, and the two flags and
 * the handle record how far it got, so the destructor undoes just that much.
 */
#include "engine/backend/sdl/haptic_device.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/haptics.h"

namespace engine::sdl {

#ifdef __EMSCRIPTEN__
namespace {
// Only a touch screen: desktop browsers offer navigator.vibrate with nothing to vibrate.
// clang-format off
EM_JS(int, panrollCanVibrate, (), {
  return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' &&
      navigator.maxTouchPoints > 0 ? 1 : 0;
});
EM_JS(void, panrollVibrate, (int milliseconds), { navigator.vibrate(milliseconds); });
// clang-format on
}  // namespace
#endif

HapticDevice::HapticDevice() {
#ifdef __EMSCRIPTEN__
  if (!panrollCanVibrate()) return;
  Haptics::setDevice([](float, int milliseconds) { panrollVibrate(milliseconds); });
  installed_ = true;
#else
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
  subsystem_ = true;
  // Takes the first device that both supports rumble and initialises for it, and closes each one
  // that fails either test.
  for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
    SDL_Haptic* haptic = SDL_HapticOpen(i);
    if (!haptic) continue;
    if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
      haptic_ = haptic;
    } else {
      SDL_HapticClose(haptic);
    }
  }
  if (!haptic_) return;
  Haptics::setDevice([haptic = haptic_](float strength, int milliseconds) {
    SDL_HapticRumblePlay(haptic, strength, Uint32(milliseconds));
  });
  installed_ = true;
#endif
}

// The callback goes first because it holds the raw handle that is closed next.
HapticDevice::~HapticDevice() {
  if (installed_) Haptics::setDevice({});
  if (haptic_) SDL_HapticClose(haptic_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

}  // namespace engine::sdl
