#pragma once
// What went wrong that the player has to be told about: the game cannot start (a broken
// configuration root), a level cannot be loaded, or progress cannot be saved. Each report
// is logged as an error; a window shows the latest as a notice, and a headless run ends
// with a non-zero exit when any was reported. They are the current runtime's: a new game
// starts with none.
#include <optional>
#include <string>

namespace game {

enum class FaultKind { StartUp, Level, Save };

struct Fault {
  FaultKind kind;
  std::string message;
};

class Faults {
 public:
  // Logs `message` as an error and keeps it as the latest fault.
  static void report(FaultKind kind, const std::string& message);
  static int count(FaultKind kind);
  // A fault after which the game cannot go on playing (start-up or level).
  static bool stopsPlay() { return count(FaultKind::StartUp) + count(FaultKind::Level) > 0; }
  // The fault no longer holds (a level that failed has loaded): its notice goes, and it no
  // longer stops play. The error stays in the log.
  static void resolve(FaultKind kind);
  static const std::optional<Fault>& latest();
  // The notice the player sees for the latest fault: a headline and a short reason.
  static std::string noticeText();
  static void clear();
};

}  // namespace game
