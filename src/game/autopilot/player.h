#pragma once
// Who plays an autopilot run: the expert (the autopilot's own steering), a casual player who
// steers as a person does, or an idle player who only taps the menu buttons.
#include <optional>
#include <string_view>

namespace game {

enum class PlayerKind { Expert, Casual, Idle };

inline constexpr PlayerKind kPlayerKinds[] = {PlayerKind::Expert, PlayerKind::Casual,
                                              PlayerKind::Idle};

const char* playerName(PlayerKind kind);  // "expert", "casual", "idle"
std::optional<PlayerKind> playerFromName(std::string_view name);

}  // namespace game
