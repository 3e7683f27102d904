#include "game/level/victory.h"

#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/physics/components.h"
#include "game/level/ball.h"
#include "game/level/level_context.h"

namespace game {

void registerVictoryTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, VictoryTrigger);
}

using engine::Collider;

void VictoryTrigger::OnTriggerEnter(Collider& other) {
  if (isSphereEnter || !Sphere::of(other)) return;
  isSphereEnter = true;
  engine::Log::instance().info("victory");
  // The victory step reads the ball count when it runs, so late balls still count.
  startRoutine(4.0f, [] { level::appState("VictoryTrigger").transitionVictory(true); });
}

}  // namespace game
