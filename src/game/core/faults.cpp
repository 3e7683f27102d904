/*
 * Keeps a count for each kind of fault and the single latest fault, both in the current runtime's
 * state. Reports raise the count and replace the latest; the notice text is built from the latest
 * alone.
 */
#include "game/core/faults.h"

#include <array>

#include "engine/json_parse.h"
#include "engine/runtime.h"
#include "game/config/dbg.h"

namespace game {

namespace {
// The current runtime's faults: each game has its own.
struct FaultState {
  // Indexed by the FaultKind value (StartUp 0, Level 1, Save 2), so a new kind needs a larger
  // array and its own headline.
  std::array<int, 3> counts{};
  std::optional<Fault> latest;
};
FaultState& state() {
  return engine::Runtime::current().state<FaultState>();
}

const char* headline(FaultKind kind) {
  switch (kind) {
    case FaultKind::StartUp:
      return "The game cannot start";
    case FaultKind::Level:
      return "This level cannot be loaded";
    case FaultKind::Save:
      return "Progress cannot be saved";
  }
  return "";
}
}  // namespace

void Faults::report(FaultKind kind, const std::string& message) {
  ++state().counts[static_cast<size_t>(kind)];
  state().latest = Fault{kind, message};
  Dbg::LogError(std::string(headline(kind)) + ": " + message);
}

int Faults::count(FaultKind kind) {
  return state().counts[static_cast<size_t>(kind)];
}

void Faults::resolve(FaultKind kind) {
  state().counts[static_cast<size_t>(kind)] = 0;
  // A latest fault of another kind stays. When the latest is dropped, no earlier one returns,
  // since only one is kept.
  if (state().latest && state().latest->kind == kind) state().latest.reset();
}

const std::optional<Fault>& Faults::latest() {
  return state().latest;
}

std::string Faults::noticeText() {
  const auto& fault = state().latest;
  if (!fault) return {};
  // The screen has room for a line of reason; the log has the whole message.
  return std::string(headline(fault->kind)) + "\n" + engine::shortened(fault->message, 48);
}

void Faults::clear() {
  state() = FaultState{};
}

}  // namespace game
