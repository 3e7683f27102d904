#pragma once
// The colours of the console's line prefixes and of the greyed part of a suggestion.
#include <string>

#include "engine/math.h"

namespace game {

struct ConsoleColors {
  engine::Color error = engine::Color::white();
  engine::Color warning = engine::Color::white();
  engine::Color log = engine::Color::white();
  engine::Color command = engine::Color::white();
  engine::Color suggestionGreyed = engine::Color::white();
};

// "<color=#RRGGBB>": each channel clamped to 0..1, times 255, rounded; alpha left out.
std::string consoleColorTag(const engine::Color& color);

}  // namespace game
