// Per-operation costs of the entity framework. Each benchmark works in batches of 1000
// so that the figures compare with the usual "per 1000 entities" numbers.
#include <benchmark/benchmark.h>

#include "../tests/ecs/test_context.h"

using namespace ecs_test;
using ecs::Matcher;

namespace {

// Times passes over 1000 entities that create, add to, replace, remove, destroy, react to or
// iterate them. Each benchmark builds its own context, so no state passes from one to the next,
// and the groups, collector or system under watch are set up before the timed loop. Work that only
// prepares or restores the starting state runs between PauseTiming and ResumeTiming, which keeps
// it out of the figure. The item count at the end turns the time into a rate per entity.
constexpr int kBatch = 1000;

void CreateEntityWithTwoComponents(benchmark::State& state) {
  TestContext context;
  std::vector<TestEntity*> entities(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      TestEntity* e = context.createEntity();
      e->setPosition(i).tag(true);
      entities[i] = e;
    }
    // Destroying untimed keeps the context at no more than 1000 live entities; otherwise each
    // iteration would create into a fuller one.
    state.PauseTiming();
    for (auto* e : entities) e->destroy();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CreateEntityWithTwoComponents)->Unit(benchmark::kMicrosecond);

void CreateEntity(benchmark::State& state) {
  TestContext context;
  std::vector<TestEntity*> entities(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) entities[i] = context.createEntity();
    state.PauseTiming();
    for (auto* e : entities) e->destroy();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CreateEntity)->Unit(benchmark::kMicrosecond);

void AddComponent(benchmark::State& state) {
  TestContext context;
  // The returned group is ignored: the call is there so that a group matching kPosition exists
  // while components are added.
  context.getGroup(Matcher::AllOf({kPosition}));
  std::vector<TestEntity*> entities;
  for (int i = 0; i < kBatch; ++i) entities.push_back(context.createEntity());
  for (auto _ : state) {
    for (auto* e : entities) e->setPosition(1);
    state.PauseTiming();
    // Takes the component off again so that setPosition in the next iteration is an add and not a
    // replacement.
    for (auto* e : entities) e->removeComponent(kPosition);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(AddComponent)->Unit(benchmark::kMicrosecond);

void RemoveAddPair(benchmark::State& state) {
  TestContext context;
  context.getGroup(Matcher::AllOf({kPosition}));
  std::vector<TestEntity*> entities;
  for (int i = 0; i < kBatch; ++i) entities.push_back(&context.createEntity()->setPosition(i));
  for (auto _ : state) {
    for (auto* e : entities) {
      // Each entity ends its turn with a position again, so no untimed reset is needed. One item
      // is a pair: 1000 items stand for 2000 component changes.
      e->removeComponent(kPosition);
      e->setPosition(1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(RemoveAddPair)->Unit(benchmark::kMicrosecond);

void ReplaceWatchedByGroupAndCollector(benchmark::State& state) {
  TestContext context;
  auto& group = context.getGroup(Matcher::AllOf({kPosition}));
  auto collector = context.createCollector(Matcher::AllOf({kPosition}));
  std::vector<TestEntity*> entities;
  for (int i = 0; i < kBatch; ++i) entities.push_back(&context.createEntity()->setPosition(i));
  for (auto _ : state) {
    for (auto* e : entities) e->setPosition(2, /*replace=*/true);
    state.PauseTiming();
    // Emptied untimed, so each iteration has to collect all 1000 entities anew.
    collector->clearCollectedEntities();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(group.count());
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(ReplaceWatchedByGroupAndCollector)->Unit(benchmark::kMicrosecond);

struct SumSystem : ecs::ReactiveSystem<TestEntity> {
  explicit SumSystem(TestContext& c)
      : ecs::ReactiveSystem<TestEntity>(c, Matcher::AllOf({kPosition})) {}
  bool filter(TestEntity& e) override { return e.hasComponent(kPosition); }
  void act(std::vector<TestEntity*>& entities) override {
    for (auto* e : entities) sum += e->position();
  }
  long sum = 0;
};

void ReactiveSystemOver1000(benchmark::State& state) {
  TestContext context;
  SumSystem system(context);
  std::vector<TestEntity*> entities;
  for (int i = 0; i < kBatch; ++i) entities.push_back(&context.createEntity()->setPosition(i));
  ecs::IExecuteSystem& run = system;
  for (auto _ : state) {
    state.PauseTiming();
    // Gives the system something to react to; without fresh changes, later runs would find no
    // collected entities. Every position is 1 by then, so 1000 entities add 1000 to the sum.
    for (auto* e : entities) e->setPosition(1, true);
    state.ResumeTiming();
    run.execute();
  }
  benchmark::DoNotOptimize(system.sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(ReactiveSystemOver1000)->Unit(benchmark::kMicrosecond);

void DestroyEntity(benchmark::State& state) {
  TestContext context;
  context.getGroup(Matcher::AllOf({kPosition}));
  std::vector<TestEntity*> entities(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    // Destroying uses the entities up, so each iteration needs a new set, built outside the timed
    // part.
    for (int i = 0; i < kBatch; ++i)
      entities[i] = &context.createEntity()->setPosition(i).tag(true);
    state.ResumeTiming();
    for (auto* e : entities) e->destroy();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(DestroyEntity)->Unit(benchmark::kMicrosecond);

void IterateTwoComponents(benchmark::State& state) {
  TestContext context;
  auto& group = context.getGroup(Matcher::AllOf({kPosition, kTag}));
  for (int i = 0; i < kBatch; ++i) context.createEntity()->setPosition(i).tag(true);
  long sum = 0;
  for (auto _ : state) {
    // Nothing changes the group during the loop, so every pass sees the same 1000 members.
    // Positions 0 to 999 give 499500 and the tag test adds 1 for each entity, so a pass adds
    // 500500.
    group.forEach([&](TestEntity& e) { sum += e.position() + e.hasComponent(kTag); });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(IterateTwoComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
