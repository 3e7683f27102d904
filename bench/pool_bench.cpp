// One short-lived effect (the ball's death puff, prefabs/effects/ball_death.json) made the
// old way, cloned and destroyed, against the same effect through the object pool: a spawn
// request served by PoolSystemGroup, then released by marking its entity, as the game does.
// Each iteration is one effect's whole life; the "allocs" counter is heap allocations per
// effect. Run both in one process and compare them (the machine drifts).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/core/game_types.h"
#include "game/generated/contexts.h"
#include "game/pool/pool.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Every heap allocation is counted; GCC takes the malloc/free pair below for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

struct World {
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  ecs::Systems systems;
  engine::PrefabRef effect;

  World() {
    game::registerGameTypes();
    engine::RuntimeOptions options;
    options.assetsRoot = PANROLL_ASSETS_DIR;
    runtime = std::make_unique<engine::Runtime>(options);
    current.emplace(*runtime);
    game::Contexts::resetSharedInstance();
    auto& contexts = game::Contexts::sharedInstance();
    systems.add<game::PoolSystemGroup>(contexts);
    systems.add<game::GameEventSystems>(contexts);
    systems.add<game::GameCleanupSystems>(contexts);
    const std::string path = "prefabs/effects/ball_death.json";
    effect = {path, runtime->resources().load<engine::Prefab>(path)};
  }
  ~World() {
    game::forgetPooledEntities();
    runtime.reset();
    game::Contexts::resetSharedInstance();
  }
  void frame() {
    systems.execute();
    systems.cleanup();
  }
};

void BM_EffectClonedAndDestroyed(benchmark::State& state) {
  World world;
  engine::Scene& scene = world.runtime->scene();
  long long before = allocations.load();
  for (auto _ : state) {
    engine::GameObject& puff =
        scene.instantiate(*world.effect, {1, 2, 3}, engine::Quaternion::identity());
    scene.destroy(puff);
    scene.flushDestroyed();
  }
  state.counters["allocs"] =
      benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EffectClonedAndDestroyed)->Unit(benchmark::kMicrosecond);

void BM_EffectThroughThePool(benchmark::State& state) {
  World world;
  auto& game = game::Contexts::sharedInstance().game;
  long long before = allocations.load();
  for (auto _ : state) {
    game::GameEntity* entity = game.createEntity();
    entity->AddTransformPosition({1, 2, 3}).AddPoolTemplateToIntantiate(world.effect, 0);
    world.frame();  // spawned
    entity->isDestroySceneObject(true);
    world.frame();  // released, and the entity gone
  }
  state.counters["allocs"] =
      benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EffectThroughThePool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
