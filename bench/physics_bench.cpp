// Two scenes, one iteration = one 0.02 s physics step of the warmed-up scene.
//
// game/N: the game's own scene at a peak of N balls, built from the assets as a 1000-ball level
// (levels/level20.json) sets it up: the pan of prefabs/pan.json (its boxes: the 10 x 2.8 m
// floor, 2 m rims and sides, and the level's launch pad on it) with the level's override, a
// dynamic body of mass 20000 in the world frame, swinging up and down as the autopilot steers
// it; the world of prefabs/world.json (its mass, the level's worldSpeed), a dynamic body with
// gate triggers over the track every 30 m and solid walls beside it; the balls of
// prefabs/ball.json and project.json's layer matrix. Balls rain onto the pan from where the
// gates spawn them (0.5 m over its rims and up, in a column that grows with N so that the rain
// is as dense at every count), pile on it, spill over its rims and fall past the playfield's
// bottom, where they are removed; new ones are added, at most N / 80 a step, to hold N alive.
// The step's time includes those removals and additions, as the game's frame does.
//
// wide/1000 (and the Lockstep and Ladder cases): the earlier scene, 1000 balls on a wide
// 14 x 10 m tray simulated as the reference frame, which no level uses.
//
// Steps are timed in the thread's CPU time. Counters: median_ms, p99_ms (per step), tunnelled
// (balls found under the pan's floor inside its footprint), spilled (game: balls that fell past the
// bottom; wide: balls that fell over the rims; both are put back), restless_mps (the piled balls'
// mean speed relative to the pan at the end: a steady pile is slow), balls (alive at the end),
// manifolds (touching pairs at the end), pairs (overlapping boxes at the end). Machines drift, so
// the Lockstep cases run a variant and Bullet's defaults one step each in turn and report the ratio
// of their medians.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/assets_root.h"
#include "engine/json_parse.h"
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

// This thread's CPU time: the machine's other work does not count.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The pan swings up and down and the level's world scrolls past, wrapping round once it has
// gone `wrap` metres past `wrapBelow`, as the game steers them: by velocity.
void steer(World& world, BodyId pan, BodyId level, long step, btScalar worldSpeed,
           btScalar wrapBelow, btScalar wrap) {
  btScalar target = kSwing * std::sin(2 * SIMD_PI * btScalar(step + 1) * kDt / kSwingPeriod);
  btScalar panY = world.pose(pan).getOrigin().y();
  world.setVelocity(pan, {0, (target - panY) / kDt, 0});
  world.setVelocity(level, {-worldSpeed, 0, 0});
  btTransform levelPose = world.pose(level);
  if (levelPose.getOrigin().x() < wrapBelow) {
    levelPose.getOrigin().setX(levelPose.getOrigin().x() + wrap);
    world.setPose(level, levelPose);
  }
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
    steer(world_, pan_, level_, steps_, kWorldSpeed, 20 - kWorldWrap, kWorldWrap);
    double start = threadSeconds();
    world_.step(kDt);
    double seconds = threadSeconds() - start;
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

// The game's scene at a peak (see the top of the file), built from the assets as a level
// sets it up, so that it follows the prefabs and levels when they change.
namespace game {
constexpr const char* kLevel = "levels/level20.json";  // a 1000-ball level
constexpr btScalar kGateSpacing = 30, kWorldLength = 1300, kWorldWrap = 600;
constexpr int kWarmupSteps = 300;

nlohmann::ordered_json readAsset(const std::string& name) {
  std::ifstream in(engine::assetsRoot() / name);
  if (!in) throw std::runtime_error("cannot read " + (engine::assetsRoot() / name).string());
  std::stringstream text;
  text << in.rdbuf();
  return engine::parseJson(text.str());
}

btVector3 vector(const nlohmann::ordered_json& v, btVector3 otherwise) {
  if (!v.is_array()) return otherwise;
  return {v[0].get<btScalar>(), v[1].get<btScalar>(), v[2].get<btScalar>()};
}

const nlohmann::ordered_json* component(const nlohmann::ordered_json& object, const char* type) {
  auto components = object.find("components");
  if (components == object.end()) return nullptr;
  for (const auto& c : *components)
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

const nlohmann::ordered_json& child(const nlohmann::ordered_json& object, const char* prefab) {
  for (const auto& c : object["children"])
    if (c.value("prefab", "") == prefab) return c;
  throw std::runtime_error(std::string(kLevel) + " has no " + prefab);
}

// The solid boxes among `object`'s children (unrotated, as the pan's are): each child's
// BoxCollider, sized by its scale.
void addBoxes(const nlohmann::ordered_json& object, std::vector<ColliderDesc>& boxes) {
  auto children = object.find("children");
  if (children == object.end()) return;
  for (const auto& c : *children) {
    const auto* collider = component(c, "BoxCollider");
    if (!collider || collider->value("isTrigger", false)) continue;
    btVector3 scale = vector(c.value("scale", nlohmann::ordered_json()), {1, 1, 1});
    btVector3 size = vector(collider->value("size", nlohmann::ordered_json()), {1, 1, 1});
    btVector3 center = vector(collider->value("center", nlohmann::ordered_json()), {0, 0, 0});
    btVector3 position = vector(c.value("position", nlohmann::ordered_json()), {0, 0, 0});
    boxes.push_back(box(size * scale, position + center * scale));
  }
}

// What the scene takes from the assets.
struct Setup {
  std::vector<ColliderDesc> pan;  // prefabs/pan.json's boxes and the level's own on the pan
  btScalar panMass = 0, worldMass = 0, worldVelocity = 0, bottom = 0, ballRadius = 0;
  btScalar innerX = 0, innerZ = 0, rimTop = 0;  // the space inside the rims
  int panLayer = 0, ballLayer = 0;
  std::vector<std::pair<int, int>> ignoredLayers;
};

Setup load() {
  Setup s;
  auto level = readAsset(kLevel);
  const auto& panChild = child(level, "prefabs/pan.json");
  auto pan = readAsset("prefabs/pan.json");
  s.panMass = panChild["overrides"]["RigidBody"].value(
      "mass", (*component(pan, "RigidBody"))["mass"].get<btScalar>());
  s.panLayer = panChild.value("layer", 0);
  addBoxes(pan, s.pan);
  addBoxes(panChild, s.pan);
  // The space inside is bounded by the walls: the boxes thinner across than they are tall.
  s.innerX = s.innerZ = 1e9f;
  for (const auto& b : s.pan) {
    btVector3 c = b.local.getOrigin(), h = b.size / 2;
    s.rimTop = std::max(s.rimTop, c.y() + h.y());
    if (h.x() < h.y() && h.x() < h.z()) s.innerX = std::min(s.innerX, std::abs(c.x()) - h.x());
    if (h.z() < h.y() && h.z() < h.x()) s.innerZ = std::min(s.innerZ, std::abs(c.z()) - h.z());
  }
  const auto& worldChild = child(level, "prefabs/world.json");
  auto world = readAsset("prefabs/world.json");
  s.worldMass = (*component(world, "RigidBody"))["mass"].get<btScalar>();
  // WorldMove rolls the world at worldSpeed x 100 x the fixed step metres a second.
  s.worldVelocity = worldChild["overrides"]["WorldMove"]["worldSpeed"].get<btScalar>() * 100 * kDt;
  s.bottom = (*component(level, "Playfield"))["bottom"].get<btScalar>();
  auto ball = readAsset("prefabs/ball.json");
  s.ballLayer = ball["layer"].get<int>();
  s.ballRadius = (*component(ball, "SphereCollider"))["radius"].get<btScalar>() *
                 ball["scale"][0].get<btScalar>();
  for (const auto& pair : readAsset("project.json")["physics"]["ignoreLayerCollisions"])
    s.ignoredLayers.emplace_back(pair[0].get<int>(), pair[1].get<int>());
  return s;
}
}  // namespace game

class GameScene {
 public:
  GameScene(const Settings& base, int balls)
      : setup_(game::load()),
        world_(withGameLayers(base, setup_)),
        random_(20240611),
        target_(balls),
        spawnPerStep_(std::max(1, balls / 80)) {
    BodyDesc pan = driven(setup_.panMass, kAxisX | kAxisZ);
    pan.layer = setup_.panLayer;
    pan.colliders = setup_.pan;
    pan_ = world_.add(pan);

    // The level's world: gates over the track (triggers the rain falls through) and solid
    // walls beside it, all children of one long dynamic body, as a level's pieces are.
    BodyDesc level = driven(setup_.worldMass, kAxisY | kAxisZ);
    for (btScalar x = 30; x < game::kWorldLength; x += game::kGateSpacing) {
      level.colliders.push_back(box({1.5f, 4, 3}, {x, 4, 0}, true));
      level.colliders.push_back(box({0.6f, 4, 2.4f}, {x + 15, 1.1f, 4}));
    }
    level_ = world_.add(level);
    for (int i = 0; i < game::kWarmupSteps; ++i) step();
    tunnelled_ = spilled_ = 0;
  }

  GameScene(const GameScene&) = delete;

  // One game step with its removals and additions; returns the seconds they took.
  double step() {
    steer(world_, pan_, level_, steps_, setup_.worldVelocity, -game::kWorldWrap, game::kWorldWrap);
    double start = threadSeconds();
    removeLostBalls();
    spawn();
    world_.step(kDt);
    double seconds = threadSeconds() - start;
    ++steps_;
    return seconds;
  }

  World& world() { return world_; }
  // How restless the pile is: the mean speed relative to the pan of the balls inside it.
  double meanRelativeSpeed() {
    btVector3 panAt = world_.pose(pan_).getOrigin(), pan = world_.velocity(pan_);
    double sum = 0;
    int piled = 0;
    for (BodyId b : balls_) {
      btVector3 p = world_.pose(b).getOrigin() - panAt;
      if (std::abs(p.x()) > setup_.innerX || std::abs(p.z()) > setup_.innerZ || p.y() < 0 ||
          p.y() > setup_.rimTop)
        continue;
      sum += (world_.velocity(b) - pan).length();
      ++piled;
    }
    return piled ? sum / piled : 0;
  }
  int tunnelled() const { return tunnelled_; }
  int spilled() const { return spilled_; }
  std::size_t balls() const { return balls_.size(); }

 private:
  static Settings withGameLayers(Settings s, const game::Setup& setup) {
    for (auto [a, b] : setup.ignoredLayers) s.layers.set(a, b, false);
    return s;
  }

  // Balls past the bottom leave the world, as the level's catcher destroys them; so does a
  // ball found under the pan's floor inside its footprint, which has passed through it.
  void removeLostBalls() {
    btVector3 pan = world_.pose(pan_).getOrigin();
    for (std::size_t i = 0; i < balls_.size();) {
      btVector3 p = world_.pose(balls_[i]).getOrigin() - pan;
      bool under = std::abs(p.x()) < setup_.innerX && std::abs(p.z()) < setup_.innerZ &&
                   p.y() < -0.2f && p.y() > -2;
      bool fallen = p.y() + pan.y() < setup_.bottom;
      if (!under && !fallen) {
        ++i;
        continue;
      }
      (under ? tunnelled_ : spilled_)++;
      world_.remove(balls_[i]);
      balls_[i] = balls_.back();
      balls_.pop_back();
    }
  }

  // New balls where a gate over the pan would spawn them, moving with the pan.
  void spawn() {
    btVector3 pan = world_.pose(pan_).getOrigin();
    btVector3 panVelocity = world_.velocity(pan_);
    // The rain is as dense at every count: its column grows with the balls.
    const btScalar bottom = setup_.rimTop + 0.5f, top = bottom + 2.5f * btScalar(target_) / 1000;
    const btScalar edge = setup_.ballRadius;
    std::uniform_real_distribution<btScalar> x(-setup_.innerX + edge, setup_.innerX - edge),
        y(bottom, top), z(-setup_.innerZ + edge, setup_.innerZ - edge);
    for (int i = 0; i < spawnPerStep_ && int(balls_.size()) < target_; ++i) {
      BodyDesc ball;
      ball.kind = BodyKind::Dynamic;
      ball.layer = setup_.ballLayer;
      ball.reportCollisions = false;
      ball.pose.setOrigin(pan + btVector3(x(random_), y(random_), z(random_)));
      ColliderDesc sphere;
      sphere.shape = ShapeKind::Sphere;
      sphere.radius = setup_.ballRadius;
      ball.colliders = {sphere};
      BodyId id = world_.add(ball);
      world_.setVelocity(id, panVelocity);
      balls_.push_back(id);
    }
  }

  game::Setup setup_;
  World world_;
  std::mt19937 random_;
  int target_, spawnPerStep_;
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

template <class Scene>
void report(benchmark::State& state, Times& times, Scene& scene, const char* prefix) {
  std::string p = prefix;
  state.counters[p + "restless_mps"] = scene.meanRelativeSpeed();
  state.counters[p + "median_ms"] = times.quantile(0.5);
  state.counters[p + "p99_ms"] = times.quantile(0.99);
  state.counters[p + "tunnelled"] = scene.tunnelled();
  state.counters[p + "spilled"] = scene.spilled();
}

void Game(benchmark::State& state, Settings settings, int balls) {
  GameScene scene(settings, balls);
  Times times;
  for (auto _ : state) {
    double s = scene.step();
    state.SetIterationTime(s);
    times.ms.push_back(s * 1e3);
  }
  report(state, times, scene, "");
  state.counters["balls"] = double(scene.balls());
  state.counters["manifolds"] = double(scene.world().bullet().getDispatcher()->getNumManifolds());
  state.counters["pairs"] = double(
      scene.world().bullet().getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs());
}

void Wide(benchmark::State& state, Settings settings) {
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
      {"16_grid", [](Settings& s) { s.broadphase = Broadphase::Grid; }},
      {"17_lean_compounds", [](Settings& s) { s.leanCompounds = true; }},
  };
}

constexpr int kIterations = 400;

int registerAll() {
  // The same steps every run: the scene's state at the end depends on how long it ran.
  for (int balls : {1000, 2000, 4000})
    benchmark::RegisterBenchmark(("game/" + std::to_string(balls)).c_str(), Game, Settings::tuned(),
                                 balls)
        ->Iterations(kIterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("game/1000/bullet_default", Game, Settings::bulletDefault(), 1000)
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("wide/1000", Wide, Settings::tuned())
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("wide/1000/bullet_default", Wide, Settings::bulletDefault())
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
