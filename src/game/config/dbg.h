#pragma once
// The game's log lines: each message is wrapped in a colour tag,
// "<color=#RRGGBB>message</color>", and written to the engine log.
#include <string>
#include <string_view>

#include "engine/math.h"

namespace game {

class Dbg {
 public:
  static void Log(std::string_view message, const engine::Color& style);
  static void LogWarning(std::string_view message, const engine::Color& style);
  static void LogError(std::string_view message, const engine::Color& style);

  static void Log(std::string_view message);
  static void LogYellow(std::string_view message);
  static void LogGreen(std::string_view message);
  static void LogCyan(std::string_view message);
  static void LogMagenta(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);

  // The tagged line as written.
  static std::string Tagged(std::string_view message, const engine::Color& style);
};

}  // namespace game
