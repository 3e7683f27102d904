/*
 * Keeps one callback in a function-local static, built on first use, so setDevice works even
 * during static initialisation; pulse hands it clamped values.
 */
#include "engine/haptics.h"

#include <algorithm>

namespace engine {

Haptics::Device& Haptics::device() {
  static Device installed;
  return installed;
}

void Haptics::setDevice(Device d) {
  device() = std::move(d);
}

bool Haptics::available() {
  return static_cast<bool>(device());
}

void Haptics::pulse(float strength, int milliseconds) {
  if (!device()) return;
  device()(std::clamp(strength, 0.0f, 1.0f), std::clamp(milliseconds, 1, 1000));
}

}  // namespace engine
