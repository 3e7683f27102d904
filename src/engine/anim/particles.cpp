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
                   ENGINE_FIELD(shapeRadius), ENGINE_FIELD(maxParticles), ENGINE_FIELD(mesh));
}

void ParticleSystem::onCreated() {
  // Seeded by the object's creation order: the same run makes the same sparks.
  random_.seed(std::uint32_t(gameObject().creationIndex() * 2654435761u + 1));
  if (playOnAwake) play();
}

void ParticleSystem::onActiveChanged(bool active) {
  gameObject().scene().activeList<ParticleSystem>().set(this, active);
}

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

void ParticleSystem::emit(int count) {
  std::uniform_real_distribution<float> unit(0, 1);
  const Transform& t = transform();
  Vector3 origin = t.position();
  Quaternion rotation = t.rotation();
  float cosSpread = std::cos(std::clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // A uniform direction within the cone around the object's up axis.
    float z = 1 - unit(random_) * (1 - cosSpread);
    float phi = unit(random_) * 2 * kPi;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    Vector3 dir = rotation * Vector3(r * std::cos(phi), z, r * std::sin(phi));
    Vector3 start = origin + dir * (shapeRadius * unit(random_));
    float speed = startSpeed * (0.5f + unit(random_));
    particles_.push_back({start, dir * speed, 0, startLifetime * (0.75f + 0.5f * unit(random_))});
  }
}

void ParticleSystem::advance(float dt) {
  if (dt <= 0) return;
  if (playing_) {
    cycleTime_ += dt;
    if (cycleTime_ < duration || looping) {
      emitDebt_ += rateOverTime * dt;
      int n = int(emitDebt_);
      emitDebt_ -= float(n);
      emit(n);
    }
    if (cycleTime_ >= duration) {
      if (looping) {
        cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
        emit(burstCount);
      } else {
        playing_ = false;
      }
    }
  }
  Vector3 gravity{0, -9.81f * gravityModifier, 0};
  for (Particle& p : particles_) {
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.age += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::appendTo(render::DrawList& list) const {
  if (particles_.empty()) return;
  auto& instances = list.batch(mesh, false, true).instances;
  for (const Particle& p : particles_) {
    float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    float size = startSize + (endSize - startSize) * f;
    Color c(startColor.r + (endColor.r - startColor.r) * f,
            startColor.g + (endColor.g - startColor.g) * f,
            startColor.b + (endColor.b - startColor.b) * f,
            startColor.a + (endColor.a - startColor.a) * f);
    instances.push_back(
        {Matrix4::trs(p.position, Quaternion::identity(), Vector3(size, size, size)), c});
  }
}

void appendParticles(Scene& scene, render::DrawList& list) {
  for (ParticleSystem* system : scene.activeList<ParticleSystem>().items()) system->appendTo(list);
}

void advanceParticles(Scene& scene, float dt) {
  // Copy: a system may be deactivated by what its owner does, never by advancing, but be safe.
  auto systems = scene.activeList<ParticleSystem>().items();
  for (ParticleSystem* system : systems) system->advance(dt);
}

}  // namespace engine
