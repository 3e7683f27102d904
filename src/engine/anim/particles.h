#pragma once
// Particle effects for deaths, the finish and a breaking pan: bursts of small coloured
// meshes thrown out from the object, falling under gravity and fading over their lifetime.
// Confetti are thin pieces (`proportions`) that tumble (`spin`), float on the air (`drag`)
// and shine in flat colours (`unlit`).
// Simulated in world space, in scaled game time, with their own seeded random source so an
// effect never disturbs the game's random sequence. On a UI object a system can live in
// canvas space instead (confetti and star bursts over the screens): particles are squares or
// icons drawn by the UI walk in the object's place, in real time, with 100 canvas units to
// the world unit so the same numbers (speed, size, gravity) make a similar burst.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh.h"

namespace engine {
enum class SimulationSpace { World, Canvas };
}
ENGINE_ENUM(engine::SimulationSpace, "World", "Canvas");

namespace engine {

class ParticleSystem : public Component, public CanvasDrawable {
 public:
  static constexpr float kCanvasUnitsPerWorldUnit = 100;

  bool playOnAwake = true;
  bool looping = false;
  float duration = 1;       // seconds of emission per cycle
  int burstCount = 30;      // particles thrown at the start of each cycle
  float rateOverTime = 0;   // particles per second during the cycle
  float startLifetime = 1;  // seconds
  float startSpeed = 4;     // units per second
  float startSize = 0.2f;
  float endSize = 0.05f;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  float gravityModifier = 1;  // times 9.81 units/s² downward
  float spreadAngle = 180;    // degrees from the object's up: 180 throws in every direction
  float shapeRadius = 0.1f;   // particles start within this distance of the object
  int maxParticles = 1000;
  render::MeshShape mesh = render::MeshShape::Box;
  SimulationSpace simulationSpace = SimulationSpace::World;
  std::string sprite;          // canvas space: an icon under assets/icons; empty: squares
  std::vector<Color> palette;  // each particle takes one of these (fading to endColor's alpha)
  bool unlit = false;          // world space: flat bright colours, no light or shade
  Vector3 proportions = Vector3::one();  // a piece's size along its own axes, times the size
  float spin = 0;  // degrees per second at most: each piece tumbles about an axis of its own
  float drag = 0;  // air resistance per second: paper floats down instead of falling

  void play();
  void stop(bool clearParticles = false);  // ends emission; live particles fade out
  void clear();
  void emit(int count);
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return int(particles_.size()); }

  void advance(float dt);
  void appendTo(render::DrawList& list) const;  // world space only
  void appendCanvasItems(std::vector<render::UiItem>& out, float centreX, float centreY,
                         float pixelsPerUnit, float alpha) const override;

  struct Particle {
    Vector3 position, velocity;  // canvas space: canvas units from the object, y up
    float age = 0, lifetime = 0;
    int colorIndex = -1;  // into the palette
    Quaternion startTurn;
    Vector3 spinAxis = Vector3::up();
    float spinRate = 0;  // degrees per second
    Quaternion turn() const { return Quaternion::angleAxis(spinRate * age, spinAxis) * startTurn; }
  };
  const std::vector<Particle>& particles() const { return particles_; }

 protected:
  void onCreated() override;
  void onActiveChanged(bool active) override;

 private:
  std::vector<Particle> particles_;
  std::mt19937 random_;
  // Colours and turns come from a source of their own: how a piece looks never changes how
  // many pieces live, which the state hash counts.
  std::mt19937 lookRandom_;
  Color colorAt(const Particle& p) const;
  Vector3 randomAxis();  // uniform on the unit sphere, from lookRandom_
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;  // fractional particles owed by rateOverTime
};

class Scene;
// Every live particle system's particles, one instanced batch per mesh.
void appendParticles(Scene& scene, render::DrawList& list);
// Advances every active particle system by dt (canvas-space ones by the real frame time).
void advanceParticles(Scene& scene, float dt, float unscaledDt);

// Registers ParticleSystem (called by registerEngineTypes).
void registerParticleTypes(ComponentRegistry& registry);

}  // namespace engine
