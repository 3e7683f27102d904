#pragma once
// The playfield: the band of heights a level's pans keep to.
#include "engine/script.h"

namespace game {

// The heights a level's pans may take (their y), declared once on the level's root. The
// camera of the level shows the whole band; the pans stop at its edges.
class Playfield : public engine::Script {
 public:
  float bottom = -1e9f;
  float top = 1e9f;

  // The playfield of the level `object` belongs to, or null when the level declares none.
  static const Playfield* of(const engine::GameObject& object);
  // The pan velocity (y) that keeps a pan at `y` inside the band over one step of `dt`.
  float clampVelocity(float y, float velocity, float dt) const;
};

// Registers this file's scripts (called by registerGameTypes).
void registerPlayfieldTypes(engine::ComponentRegistry& registry);

}  // namespace game
