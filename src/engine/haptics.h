#pragma once
// Short vibrations, where the platform has something to vibrate: a phone's motor or a
// gamepad's rumble (SDL's haptic API) natively, `navigator.vibrate` on a touch screen in the
// browser. The window backend installs the device it found; headless runs and a desktop with
// none have no device, and a pulse does nothing. Like the audio device, the device is a
// process output, not state of a runtime.
#include <functional>

namespace engine {

class Haptics {
 public:
  // strength 0..1, duration in milliseconds
  using Device = std::function<void(float strength, int milliseconds)>;

  static void setDevice(Device device);  // an empty function: no device
  static bool available();
  // Clamped to 0..1 and 1..1000 ms; nothing without a device.
  static void pulse(float strength, int milliseconds);

 private:
  static Device& device();
};

}  // namespace engine
