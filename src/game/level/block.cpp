/*
 * Destroys a ball when it enters the block's trigger, takes one point off the level's score and
 * shows a death effect for the first ten balls.
 */
#include "game/level/block.h"

#include "engine/component_type.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "game/level/ball.h"
#include "game/level/shared_state.h"
#include "game/pool/pool.h"

namespace game {

void registerBlockTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, ContactWithBlock, ENGINE_FIELD(deathSphereParticle),
                   ENGINE_FIELD(deathGameobjecContainer));
}

using engine::Collider;

void ContactWithBlock::OnTriggerEnter(Collider& other) {
  Sphere* ball = Sphere::of(other);
  if (!ball || ball->isTouchWall) return;
  // The count starts at 0, so values 0 to 9 give ten effects per block; an eleventh ball is still
  // destroyed and still costs a point.
  if (particalInstatiate <= 9) {
    if (deathSphereParticle && isPoolable(*deathSphereParticle)) {
      spawnPooledEffect(deathSphereParticle, ball->transform().position(), kDeathEffectLifeTime);
    } else if (deathSphereParticle) {
      engine::Transform* container =
          deathGameobjecContainer ? &deathGameobjecContainer->transform() : nullptr;
      engine::instantiate(*deathSphereParticle, ball->transform().position(),
                          engine::Quaternion::identity(), container);
    }
    ++particalInstatiate;
  }
  // Marked before the destroy call, so another trigger that still meets this ball returns early
  // and the score drops only once.
  ball->isTouchWall = true;
  --levelPlay().scoreCounter.score;
  engine::destroy(ball->gameObject());
}

}  // namespace game
