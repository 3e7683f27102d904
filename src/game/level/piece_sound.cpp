/*
 * Plays a piece's sound when a ball enters its trigger, then mutes it until a timed routine raises
 * the flag again.
 */
#include "game/level/piece_sound.h"

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "game/level/ball.h"

namespace game {

void registerPieceSoundTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, MultiplySphereSound);
  ENGINE_COMPONENT(registry, WallSound);
}

using engine::Collider;

void PieceSound::Start() {
  audioSource = gameObject().getComponent<engine::AudioSource>();
}

void PieceSound::OnTriggerEnter(Collider& other) {
  if (!trigger || !Sphere::of(other)) return;
  if (audioSource) audioSource->play();
  // Lowered at once, so balls close behind the first stay silent.
  trigger = false;
  startRoutine(1.0f, [this] { trigger = true; });
}

}  // namespace game
