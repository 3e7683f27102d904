// 1000 balls poured onto a moving pan inside a scrolling world: the scene a level reaches when
// the gates have done their work. One iteration is one 0.02 s physics step of the warmed-up
// scene. Counters: median_ms, p99_ms (per step), tunnelled (balls found under the pan's floor
// inside its rims), spilled (balls that fell over the rims; both are put back on the pan),
// restless_mps (the balls' mean speed relative to the pan at the end: a steady pile is slow).
// Machines drift, so the Lockstep cases run a variant and Bullet's defaults one step each in
// turn and report the ratio of their medians.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/world.h"

namespace {

using namespace engine::physics;

constexpr btScalar kDt = 0.02f;
constexpr btScalar kRadius = 0.25f;
constexpr int kBalls = 1000;
constexpr int kWarmupSteps = 250;
constexpr btScalar kWorldSpeed = kDt * 12.25f * 100;  // the level's default scroll, 24.5 m/s
constexpr btScalar kPanHalfX = 7, kPanHalfZ = 5, kFloor = 0.5f, kRim = 1.0f, kWall = 0.25f;
constexpr btScalar kSwing = 0.75f, kSwingPeriod = 2.0f;  // the pan's up and down motion
constexpr btScalar kGateSpacing = 15, kWorldWrap = 150;
constexpr int kBallLayer = 6;

ColliderDesc box(btVector3 size, btVector3 center, bool trigger = false) {
  ColliderDesc c;
  c.shape = ShapeKind::Box;
  c.size = size;
  c.local.setOrigin(center);
  c.isTrigger = trigger;
  return c;
}

// A heavy body that the game steers by setting its velocity, as the pan and the level are.
BodyDesc driven(btScalar mass, unsigned frozenAxes) {
  BodyDesc b;
  b.kind = BodyKind::Dynamic;
  b.mass = mass;
  b.useGravity = false;
  b.freezePosition = frozenAxes;
  b.freezeRotation = kAxisAll;
  return b;
}

class PourScene {
 public:
  // `tweak` may adjust the world before anything is added.
  explicit PourScene(const Settings& settings, const std::function<void(World&)>& tweak = {})
      : world_(settings), random_(20240611) {
    if (tweak) tweak(world_);
    BodyDesc pan = driven(10000, kAxisX | kAxisZ);
    pan.colliders = {
        box({2 * kPanHalfX, kFloor, 2 * kPanHalfZ}, {0, -kFloor / 2, 0}),
        box({kWall, kRim, 2 * kPanHalfZ}, {-kPanHalfX - kWall / 2, kRim / 2, 0}),
        box({kWall, kRim, 2 * kPanHalfZ}, {kPanHalfX + kWall / 2, kRim / 2, 0}),
        box({2 * kPanHalfX, kRim, kWall}, {0, kRim / 2, -kPanHalfZ - kWall / 2}),
        box({2 * kPanHalfX, kRim, kWall}, {0, kRim / 2, kPanHalfZ + kWall / 2}),
    };
    pan_ = world_.add(pan);
    world_.setReferenceBody(pan_);

    // The level's world: gates (trigger volumes) every few metres sweeping through the pile,
    // and a floor far below; it wraps around to keep the scene the same for ever.
    BodyDesc level = driven(100000, kAxisY | kAxisZ);
    level.pose.setOrigin({20, 0, 0});
    for (btScalar x = 0; x < 2 * kWorldWrap; x += kGateSpacing)
      level.colliders.push_back(box({0.4f, 6, 12}, {x, 1, 0}, true));
    level.colliders.push_back(box({2 * kWorldWrap + 40, 1, 16}, {kWorldWrap, -12, 0}));
    level_ = world_.add(level);

    std::uniform_real_distribution<btScalar> jitter(-0.02f, 0.02f);
    for (int i = 0; i < kBalls; ++i) {
      int perLayer = 24 * 17;
      int layer = i / perLayer, k = i % perLayer;
      BodyDesc ball;
      ball.kind = BodyKind::Dynamic;
      ball.layer = kBallLayer;
      ball.reportCollisions = false;
      ball.pose.setOrigin({-kPanHalfX + 0.5f + float(k % 24) * 0.55f + jitter(random_),
                           0.5f + float(layer) * 0.6f,
                           -kPanHalfZ + 0.5f + float(k / 24) * 0.55f + jitter(random_)});
      ColliderDesc sphere;
      sphere.shape = ShapeKind::Sphere;
      sphere.radius = kRadius;
      ball.colliders = {sphere};
      balls_.push_back(world_.add(ball));
    }
    for (int i = 0; i < kWarmupSteps; ++i) step();
    tunnelled_ = spilled_ = 0;
  }

  PourScene(const PourScene&) = delete;

  // One game step; returns the seconds spent in the physics step alone.
  double step() {
    btScalar target = kSwing * std::sin(2 * SIMD_PI * btScalar(steps_ + 1) * kDt / kSwingPeriod);
    btScalar panY = world_.pose(pan_).getOrigin().y();
    world_.setVelocity(pan_, {0, (target - panY) / kDt, 0});
    world_.setVelocity(level_, {-kWorldSpeed, 0, 0});
    btTransform levelPose = world_.pose(level_);
    if (levelPose.getOrigin().x() < 20 - kWorldWrap) {
      levelPose.getOrigin().setX(levelPose.getOrigin().x() + kWorldWrap);
      world_.setPose(level_, levelPose);
    }
    auto start = std::chrono::steady_clock::now();
    world_.step(kDt);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++steps_;
    putBackLostBalls();
    return seconds;
  }

  World& world() { return world_; }
  // How restless the pile is: the balls' mean speed relative to the pan.
  double meanRelativeSpeed() {
    btVector3 pan = world_.velocity(pan_);
    double sum = 0;
    for (BodyId b : balls_) sum += (world_.velocity(b) - pan).length();
    return sum / double(balls_.size());
  }
  int tunnelled() const { return tunnelled_; }
  int spilled() const { return spilled_; }

 private:
  void putBackLostBalls() {
    btVector3 pan = world_.pose(pan_).getOrigin();
    std::uniform_real_distribution<btScalar> x(-kPanHalfX + 1, kPanHalfX - 1);
    std::uniform_real_distribution<btScalar> z(-kPanHalfZ + 1, kPanHalfZ - 1);
    for (BodyId b : balls_) {
      btVector3 p = world_.pose(b).getOrigin() - pan;
      bool inside = std::abs(p.x()) < kPanHalfX && std::abs(p.z()) < kPanHalfZ;
      bool under = inside && p.y() < -kFloor;
      if (!under && p.y() > -3) continue;
      (under ? tunnelled_ : spilled_)++;
      world_.setPose(
          b, btTransform(btQuaternion::getIdentity(), pan + btVector3(x(random_), 3, z(random_))));
      world_.setVelocity(b, world_.velocity(pan_));
    }
  }

  World world_;
  std::mt19937 random_;
  BodyId pan_ = kNoBody, level_ = kNoBody;
  std::vector<BodyId> balls_;
  long steps_ = 0;
  int tunnelled_ = 0, spilled_ = 0;
};

struct Times {
  std::vector<double> ms;
  double quantile(double q) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
  }
};

void report(benchmark::State& state, Times& times, PourScene& scene, const char* prefix) {
  std::string p = prefix;
  state.counters[p + "restless_mps"] = scene.meanRelativeSpeed();
  state.counters[p + "median_ms"] = times.quantile(0.5);
  state.counters[p + "p99_ms"] = times.quantile(0.99);
  state.counters[p + "tunnelled"] = scene.tunnelled();
  state.counters[p + "spilled"] = scene.spilled();
}

void Balls1000(benchmark::State& state, Settings settings) {
  PourScene scene(settings);
  Times times;
  for (auto _ : state) {
    double s = scene.step();
    state.SetIterationTime(s);
    times.ms.push_back(s * 1e3);
  }
  report(state, times, scene, "");
}

// The variant and Bullet's defaults in turn, kBlock steps each: alternating single steps
// lets each scene evict the other's data from the caches, which the game, with one world,
// never sees (it cost the tuned settings about a fifth).
constexpr int kBlock = 10;

void Lockstep(benchmark::State& state, Settings settings) {
  PourScene reference(Settings::bulletDefault());
  PourScene variant(settings);
  Times base, mine;
  int turn = 0;
  for (auto _ : state) {
    if (turn++ % kBlock == 0)
      for (int i = 0; i < kBlock; ++i) base.ms.push_back(reference.step() * 1e3);
    double s = variant.step();
    mine.ms.push_back(s * 1e3);
    state.SetIterationTime(s);
  }
  report(state, mine, variant, "");
  report(state, base, reference, "default_");
  state.counters["ratio"] = mine.quantile(0.5) / base.quantile(0.5);
}

// Each rung adds one change to the one before, from Bullet's defaults up to the tuned settings.
std::vector<std::pair<std::string, std::function<void(Settings&)>>> ladder() {
  return {
      {"1_axis_sweep",
       [](Settings& s) {
         s.broadphase = Broadphase::AxisSweep32;
         s.worldHalfExtent = 10000;
       }},
      {"2_iterations_5", [](Settings& s) { s.solverIterations = 5; }},
      {"3_sphere_box", [](Settings& s) { s.sphereBoxAlgorithm = true; }},
      {"4_no_motion_states", [](Settings& s) { s.motionStates = false; }},
      {"5_no_deactivation", [](Settings& s) { s.deactivation = false; }},
      {"6_no_force_aabbs", [](Settings& s) { s.forceUpdateAllAabbs = false; }},
      {"7_no_swept_aabbs", [](Settings& s) { s.sweptAabbs = false; }},
      {"8_no_split_islands", [](Settings& s) { s.splitIslands = false; }},
      {"9_no_sphere_gyroscopic", [](Settings& s) { s.gyroscopicSpheres = false; }},
      {"10_tray_frame", [](Settings& s) { s.referenceFrame = true; }},
      {"11_lean_sphere_sphere", [](Settings& s) { s.leanSphereSphere = true; }},
      {"12_iterations_4", [](Settings& s) { s.solverIterations = 4; }},
      {"13_simd_rows", [](Settings& s) { s.simdRows = true; }},
      {"14_lean_setup", [](Settings& s) { s.leanSetup = true; }},
      {"15_aabb_slack", [](Settings& s) { s.aabbSlack = 0.02f; }},
  };
}

constexpr int kIterations = 400;

int registerAll() {
  benchmark::RegisterBenchmark("Balls1000/tuned", Balls1000, Settings::tuned())
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Balls1000/bullet_default", Balls1000, Settings::bulletDefault())
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Lockstep/tuned", Lockstep, Settings::tuned())
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  Settings s = Settings::bulletDefault();
  for (auto& [name, change] : ladder()) {
    change(s);
    benchmark::RegisterBenchmark(("Ladder/" + name).c_str(), Lockstep, s)
        ->Iterations(kIterations / 2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();
