#pragma once
// What a level file says about itself beyond its pieces: its difficulty label, reported
// with the level's analytics events.
#include <string>

#include "engine/component_type.h"
#include "engine/script.h"

namespace game {

class LevelInfo : public engine::Script {
 public:
  std::string levelDifficulty;  // "easy", "normal", "hard"
  // A generated level's place on the shipped levels' difficulty curve (1 to 20), which the
  // validation rules read as the level number; 0 for the shipped levels.
  int curvePlace = 0;
  bool drawnAtRandom = false;  // set by the level loader: the template was a random pick
};

// The difficulty the level's root declares; empty when it declares none.
std::string levelDifficulty(const engine::GameObject& level);

void registerLevelInfoTypes(engine::ComponentRegistry& registry);

}  // namespace game
