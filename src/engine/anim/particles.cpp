/*
 * Keeps each system's particles by value in one vector: play() throws a burst, advance() adds what
 * the rate owes, moves and ages everything and erases the expired, and the append functions turn
 * the survivors into mesh instances or UI items according to simulationSpace. Ages drive both size
 * and colour, so drawing changes no state. Bursts and continuous emission both go through emit(),
 * which is where the particle limit is enforced.
 */
#include "engine/anim/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/render/components.h"
#include "engine/scene.h"

namespace engine {

void registerParticleTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, ParticleSystem, ENGINE_FIELD(playOnAwake), ENGINE_FIELD(looping),
                   ENGINE_FIELD(duration), ENGINE_FIELD(burstCount), ENGINE_FIELD(rateOverTime),
                   ENGINE_FIELD(startLifetime), ENGINE_FIELD(startSpeed), ENGINE_FIELD(startSize),
                   ENGINE_FIELD(endSize), ENGINE_FIELD(startColor), ENGINE_FIELD(endColor),
                   ENGINE_FIELD(gravityModifier), ENGINE_FIELD(spreadAngle),
                   ENGINE_FIELD(shapeRadius), ENGINE_FIELD(maxParticles), ENGINE_FIELD(mesh),
                   ENGINE_FIELD(simulationSpace), ENGINE_FIELD(sprite), ENGINE_FIELD(palette),
                   ENGINE_FIELD(unlit), ENGINE_FIELD(proportions), ENGINE_FIELD(spin),
                   ENGINE_FIELD(drag));
}

void ParticleSystem::onCreated() {
  // Seeded by the object's creation order: the same run makes the same sparks.
  const auto seed = std::uint32_t(gameObject().creationIndex() * 2654435761u + 1);
  random_.seed(seed);
  lookRandom_.seed(seed ^ 0x5bd1e995u);
  // Seeding has to come first, since play() emits its burst immediately.
  if (playOnAwake) play();
}

void ParticleSystem::onActiveChanged(bool active) {
  gameObject().scene().activeList<ParticleSystem>().set(this, active);
}

// Restarts the cycle without removing living particles; the new burst is added to them, up to
// maxParticles.
void ParticleSystem::play() {
  playing_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  emit(burstCount);
}

void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  if (clearParticles) clear();
}

void ParticleSystem::clear() {
  particles_.clear();
}

// Particles beyond maxParticles are dropped, not queued for later, and a count of zero or less
// adds nothing.
void ParticleSystem::emit(int count) {
  std::uniform_real_distribution<float> unit(0, 1);
  const Transform& t = transform();
  const bool canvas = simulationSpace == SimulationSpace::Canvas;
  // Canvas space: relative to the object, in canvas units, flattened onto the screen.
  const float units = canvas ? kCanvasUnitsPerWorldUnit : 1;
  // Canvas particles store offsets from the object and so follow it when it moves; world particles
  // keep the place where they were thrown.
  Vector3 origin = canvas ? Vector3::zero() : t.position();
  Quaternion rotation = t.rotation();
  // The cosine bounds the height drawn below: 90 degrees gives 0, so z runs from 1 to 0, a half
  // sphere, while 180 gives -1 and the whole sphere.
  float cosSpread = std::cos(std::clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // A uniform direction within the cone around the object's up axis.
    float z = 1 - unit(random_) * (1 - cosSpread);
    float phi = unit(random_) * 2 * kPi;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    Vector3 dir = rotation * Vector3(r * std::cos(phi), z, r * std::sin(phi));
    // The direction is not renormalised, so pieces aimed towards or away from the viewer move more
    // slowly across the screen.
    if (canvas) dir = Vector3(dir.x, dir.y, 0);
    Vector3 start = origin + dir * (shapeRadius * units * unit(random_));
    // Between half and one and a half times startSpeed: a setting of 4 gives 2 to 6.
    float speed = startSpeed * units * (0.5f + unit(random_));
    float lifetime = startLifetime * (0.75f + 0.5f * unit(random_));
    Particle p;
    p.position = start;
    p.velocity = dir * speed;
    p.age = 0;
    p.lifetime = lifetime;
    // With three colours a draw of 0.5 gives int(1.5), index 1; the min keeps the index in range
    // if the draw rounds up to 1. Without a palette the index stays -1 and colorAt() uses
    // startColor.
    if (!palette.empty())
      p.colorIndex =
          std::min(int(unit(lookRandom_) * float(palette.size())), int(palette.size()) - 1);
    if (spin > 0) {
      p.startTurn = Quaternion::angleAxis(360 * unit(lookRandom_), randomAxis());
      p.spinAxis = randomAxis();
      // Half to full spin, in either direction: 360 gives 180 to 360 degrees per second, clockwise
      // or counterclockwise.
      p.spinRate = spin * (0.5f + 0.5f * unit(lookRandom_)) * (unit(lookRandom_) < 0.5f ? -1 : 1);
    }
    particles_.push_back(p);
  }
}

Vector3 ParticleSystem::randomAxis() {
  std::uniform_real_distribution<float> unit(0, 1);
  // Drawing the height uniformly gives equal areas equal chances, so axes do not bunch at the
  // poles.
  const float z = 2 * unit(lookRandom_) - 1, phi = 2 * kPi * unit(lookRandom_);
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

void ParticleSystem::advance(float dt) {
  if (dt <= 0) return;
  if (playing_) {
    cycleTime_ += dt;
    if (cycleTime_ < duration || looping) {
      // Carries the fraction between frames: 30 per second at a 1/60 second step owes 0.5, so one
      // particle appears every second frame instead of none.
      emitDebt_ += rateOverTime * dt;
      int n = int(emitDebt_);
      emitDebt_ -= float(n);
      emit(n);
    }
    if (cycleTime_ >= duration) {
      if (looping) {
        // Keeps the time past the end so cycles do not drift; the lower bound avoids fmod by zero.
        // A step spanning several cycles still throws a single burst.
        cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
        emit(burstCount);
      } else {
        playing_ = false;
      }
    }
  }
  const float units = simulationSpace == SimulationSpace::Canvas ? kCanvasUnitsPerWorldUnit : 1;
  Vector3 gravity{0, -9.81f * gravityModifier * units, 0};
  // Exponential decay makes the damping independent of the step size: two half steps multiply to
  // the same factor as one whole step.
  const float keep = drag > 0 ? std::exp(-drag * dt) : 1;
  // Particles emitted earlier in this call are moved and aged by the full dt too.
  for (Particle& p : particles_) {
    p.velocity += gravity * dt;
    p.velocity *= keep;
    p.position += p.velocity * dt;
    p.age += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

Color ParticleSystem::colorAt(const Particle& p) const {
  const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  // A palette colour keeps its hue and fades only in alpha: a palette alpha of 0.8 with an
  // endColor alpha of 0.5 ends at 0.4.
  const Color from = p.colorIndex >= 0 ? palette[size_t(p.colorIndex)] : startColor;
  const Color to =
      p.colorIndex >= 0 ? Color(from.r, from.g, from.b, endColor.a * from.a) : endColor;
  return {from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f, from.b + (to.b - from.b) * f,
          from.a + (to.a - from.a) * f};
}

void ParticleSystem::appendTo(render::DrawList& list) const {
  if (particles_.empty() || simulationSpace != SimulationSpace::World) return;
  auto& instances = list.batch(mesh, unlit, true).instances;
  for (const Particle& p : particles_) {
    float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    float size = startSize + (endSize - startSize) * f;
    instances.push_back({Matrix4::trs(p.position, p.turn(), proportions * size), colorAt(p)});
  }
}

void ParticleSystem::appendCanvasItems(std::vector<render::UiItem>& out, float centreX,
                                       float centreY, float pixelsPerUnit, float alpha) const {
  if (particles_.empty() || simulationSpace != SimulationSpace::Canvas) return;
  for (const Particle& p : particles_) {
    const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    // A size of 0.2 at 2 pixels per unit comes to 0.2 * 100 * 2, or 40 pixels.
    const float size =
        (startSize + (endSize - startSize) * f) * kCanvasUnitsPerWorldUnit * pixelsPerUnit;
    render::UiItem item;
    item.color = colorAt(p);
    item.color.a *= alpha;
    if (item.color.a <= 0 || size <= 0) continue;
    // A tumbling piece as the screen sees it: its turned width edge, and the height that
    // keeps the area of the slanted shape; canvas y is up, the screen's down.
    float width = size * proportions.x, height = size * proportions.y;
    if (p.spinRate != 0) {
      const Quaternion turn = p.turn();
      const Vector3 across = turn * Vector3(width, 0, 0), up = turn * Vector3(0, height, 0);
      width = std::hypot(across.x, across.y);
      // The cross product of the two projected edges is the area of the slanted shape, so dividing
      // by the width gives the height of a rectangle of equal area. A width near zero, an edge
      // pointing at the viewer, would make that division blow up.
      height = width > 1e-3f ? std::fabs(across.x * up.y - across.y * up.x) / width : 0;
      item.rotation = -std::atan2(across.y, across.x) / kDeg2Rad;
      width = std::max(width, 1.0f);  // edge on: a thin line
      height = std::max(height, 1.0f);
    }
    const float x = centreX + p.position.x * pixelsPerUnit;
    const float y = centreY - p.position.y * pixelsPerUnit;
    item.rect = {x - width / 2, y - height / 2, width, height};
    if (!sprite.empty()) {
      item.kind = render::UiItem::Kind::Image;
      item.image = sprite;
    }
    out.push_back(std::move(item));
  }
}

void appendParticles(Scene& scene, render::DrawList& list) {
  for (ParticleSystem* system : scene.activeList<ParticleSystem>().items()) system->appendTo(list);
}

void advanceParticles(Scene& scene, float dt, float unscaledDt) {
  // Copy: a system may be deactivated by what its owner does, never by advancing, but be safe.
  auto systems = scene.activeList<ParticleSystem>().items();
  for (ParticleSystem* system : systems)
    system->advance(system->simulationSpace == SimulationSpace::Canvas ? unscaledDt : dt);
}

}  // namespace engine
