#pragma once
// The game's short vibrations: a light tick on a gate pass (at most one every
// kGateInterval seconds, a crowd is one buzz, not a drone) and a firmer one when a wall
// breaks. Only where engine::Haptics has a device; off with the sound (no listener, or one at
// volume 0) and with the player's own setting, kept in the preference store under kPrefsKey
// ("off" turns them off; they are on otherwise).
#include <string_view>

namespace game {

enum class HapticCue { GatePass, WallBreak };

struct HapticSettings {
  static constexpr std::string_view kPrefsKey = "settings.haptics";
  static constexpr double kGateInterval = 0.12;  // real seconds
  static bool enabled();
  static void setEnabled(bool on);
  // Whether the sound is on: an active audio listener above volume 0.
  static bool soundOn();
};

// Sends the cue's pulse when a device is there and both settings allow it.
void hapticPulse(HapticCue cue);

}  // namespace game
