/*
 * Turns game cues into device pulses once the device, the player's stored setting and the scene's
 * sound all allow it. Gate cues also pass a clock kept in the runtime's state.
 */
#include "game/audio/haptics.h"

#include "engine/audio/audio.h"
#include "engine/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace game {

namespace {
struct HapticClock {
  // Far enough in the past that the first gate pulse is not held back.
  double lastGate = -1e9;
};
}  // namespace

bool HapticSettings::enabled() {
  return engine::Prefs::GetString(kPrefsKey) != "off";
}

void HapticSettings::setEnabled(bool on) {
  engine::Prefs::SetString(kPrefsKey, on ? "on" : "off");
}

bool HapticSettings::soundOn() {
  for (const engine::AudioListener* listener :
       engine::Scene::current().findObjectsOfType<engine::AudioListener>())
    if (listener->volume > 0) return true;
  return false;
}

void hapticPulse(HapticCue cue) {
  // A desktop without a device stops here, before any lookup.
  if (!engine::Haptics::available()) return;
  if (!HapticSettings::enabled() || !HapticSettings::soundOn()) return;
  if (cue == HapticCue::GatePass) {
    double& last = engine::Runtime::current().state<HapticClock>().lastGate;
    const double now = engine::Time::unscaledTime();
    // After a pulse at 5.00 s, a gate at 5.10 s is dropped without moving the clock, so one at
    // 5.13 s still ticks.
    if (now - last < HapticSettings::kGateInterval) return;
    last = now;
    engine::Haptics::pulse(0.25f, 15);
    return;
  }
  engine::Haptics::pulse(0.6f, 40);
}

}  // namespace game
