/*
 * Wraps each message in a colour tag and passes it to the engine log as info, a warning or an
 * error. The one-argument functions only choose a colour and call the two-argument overload of the
 * same severity, so each line goes through Tagged on its way to the log.
 */
#include "game/config/dbg.h"

#include "engine/log.h"

namespace game {

namespace {
constexpr engine::Color kWhite{1, 1, 1};
// Channels scale by 255: 0.92 gives 234.6, rounded to 235 or EB, and 0.016 gives 4.08, or 04.
constexpr engine::Color kYellow{1, 0.92f, 0.016f};  // FFEB04
constexpr engine::Color kGreen{0, 1, 0};
constexpr engine::Color kCyan{0, 1, 1};
constexpr engine::Color kMagenta{1, 0, 1};
constexpr engine::Color kRed{1, 0, 0};
}  // namespace

std::string Dbg::Tagged(std::string_view message, const engine::Color& style) {
  return "<color=#" + style.toHexRgb() + ">" + std::string(message) + "</color>";
}

void Dbg::Log(std::string_view message, const engine::Color& style) {
  engine::Log::instance().info(Tagged(message, style));
}
void Dbg::LogWarning(std::string_view message, const engine::Color& style) {
  engine::Log::instance().warning(Tagged(message, style));
}
void Dbg::LogError(std::string_view message, const engine::Color& style) {
  engine::Log::instance().error(Tagged(message, style));
}

void Dbg::Log(std::string_view message) {
  Log(message, kWhite);
}
void Dbg::LogYellow(std::string_view message) {
  Log(message, kYellow);
}
void Dbg::LogGreen(std::string_view message) {
  Log(message, kGreen);
}
void Dbg::LogCyan(std::string_view message) {
  Log(message, kCyan);
}
void Dbg::LogMagenta(std::string_view message) {
  Log(message, kMagenta);
}
void Dbg::LogWarning(std::string_view message) {
  LogWarning(message, kYellow);
}
void Dbg::LogError(std::string_view message) {
  LogError(message, kRed);
}

}  // namespace game
