#pragma once
// The platform's vibration for engine::Haptics: the first SDL haptic device that can rumble
// (a phone's motor, a gamepad), or on a touch screen in the browser `navigator.vibrate`.
// Without one (a plain desktop) nothing is installed and a pulse does nothing.
#include <SDL.h>

namespace engine::sdl {

class HapticDevice {
 public:
  HapticDevice();
  ~HapticDevice();
  HapticDevice(const HapticDevice&) = delete;
  HapticDevice& operator=(const HapticDevice&) = delete;

  bool installed() const { return installed_; }

 private:
  SDL_Haptic* haptic_ = nullptr;
  bool subsystem_ = false;
  bool installed_ = false;
};

}  // namespace engine::sdl
