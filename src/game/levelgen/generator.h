#pragma once
// The level generator: from a seed and a difficulty (1 to 20, the place on the shipped
// levels' curve) it lays out a simple or a pipe level by the layout rules of the shipped
// levels (docs/levels.md, "Making a level") and returns it as an ordinary level document,
// which the game loads like the files under assets/levels/.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class Resources;
}

namespace game {

constexpr int kLowestDifficulty = 1;
constexpr int kHighestDifficulty = 20;

struct GeneratedLevel {
  nlohmann::ordered_json document;  // the level file's contents
  std::string name;                 // the root's name
  std::string kind;                 // "simple" or "pipe"
  uint32_t seed = 0;
  int difficulty = 0;
  int peak = 0;  // the crowd the course aims at (its multipliers stay within it)
};

// The same seed, difficulty and name give the same document on every platform. Throws
// std::invalid_argument for a difficulty outside 1..20. `assets` gives the camera clip the
// final view is placed by.
GeneratedLevel generateLevel(engine::Resources& assets, uint32_t seed, int difficulty,
                             const std::string& name);

// The document as a level file: one line per piece, as the shipped level files are.
std::string levelFileText(const nlohmann::ordered_json& document);

}  // namespace game
