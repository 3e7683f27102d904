#include "game/level/playfield.h"

#include <algorithm>

#include "engine/component_type.h"

namespace game {

void registerPlayfieldTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Playfield, ENGINE_FIELD(bottom), ENGINE_FIELD(top));
}

const Playfield* Playfield::of(const engine::GameObject& object) {
  return object.getComponentInParent<Playfield>();
}

float Playfield::clampVelocity(float y, float velocity, float dt) const {
  if (dt <= 0) return velocity;
  // A pan outside the band (placed there, or pushed) may move back in but not further out;
  // it is never thrown back, which would throw its balls off.
  const float lowest = std::min((bottom - y) / dt, 0.0f);
  const float highest = std::max((top - y) / dt, 0.0f);
  return std::clamp(velocity, lowest, highest);
}

}  // namespace game
