// The framework's fast paths keep the plain behaviour: owners past the inline ones,
// component slots beside entity data, collectors told directly by their groups, the
// reactive hand-over of holds, and group walks over a reused snapshot.
#include <gtest/gtest.h>

#include <algorithm>

#include "ecs/errors.h"
#include "test_context.h"

using namespace ecs_test;
using ecs::GroupEvent;
using ecs::Matcher;

namespace {

// Exercises entity ownership, component storage, collectors, group observers, reactive systems and
// group walks where a shortcut could change the result. A context takes a destroyed entity back
// for reuse once its last owner lets go, so many tests read retainCount() beside the behaviour
// itself. Component changes reach the groups, which inform collectors and observers; a reactive
// system then takes over its collector's holds, filters the entities, acts on them and releases
// them. Tests on this fixture each get a new context, so no entity or group carries over.
struct FastPathsTest : ::testing::Test {
  TestContext context;
};

TEST_F(FastPathsTest, ManyOwnersReleasedInAnyOrderHandTheEntityBackOnlyAtTheLast) {
  // Owners are told apart by address alone; the values of these ints are never read.
  int owners[6];
  // Release orders over six owners: the inline ones first, the extra ones first, mixed.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 5, 1, 3, 4}, {3, 5, 4, 0, 2, 1}};
  for (const auto& order : orders) {
    TestEntity* e = context.createEntity();
    for (int& owner : owners) e->retain(&owner);
    EXPECT_EQ(e->retainCount(), 6);
    EXPECT_THROW(e->retain(&owners[4]), ecs::EcsError) << "an extra owner is held once too";
    e->destroy();
    // Read after destroy(), so the checks below count only what the releases hand back: nothing
    // for the first five, one entity for the sixth. The held count runs from 5 at k = 0 down to 0
    // at k = 5.
    size_t reusable = context.reusableEntitiesCount();
    for (size_t k = 0; k < order.size(); ++k) {
      e->release(&owners[order[k]]);
      EXPECT_FALSE(e->isOwnedBy(&owners[order[k]]));
      for (size_t later = k + 1; later < order.size(); ++later) {
        EXPECT_TRUE(e->isOwnedBy(&owners[order[later]]));
      }
      EXPECT_EQ(e->retainCount(), static_cast<int>(order.size() - k - 1));
      bool last = k + 1 == order.size();
      EXPECT_EQ(context.reusableEntitiesCount(), reusable + (last ? 1 : 0));
    }
    // A release by an owner that no longer holds the entity throws, even though the entity has
    // already gone back to the context.
    EXPECT_THROW(e->release(&owners[0]), ecs::EcsError);
  }
}

// An entity class with data of its own: its fields and the component slots never overlap.
class NotedEntity : public ecs::Entity {
 public:
  std::string note = "untouched";
  // No test writes it, so reading 7 back shows that no component slot was laid over it.
  long counter = 7;
};
struct NotedContext : ecs::Context<NotedEntity> {
  NotedContext() : ecs::Context<NotedEntity>(testInfo()) {}
};

TEST(EntityMemoryTest, ComponentSlotsAndEntityFieldsAreApart) {
  NotedContext context;
  std::vector<NotedEntity*> entities;
  for (int i = 0; i < 20; ++i) {
    NotedEntity* e = context.createEntity();
    auto position = e->createComponent<Position>(kPosition);
    position->value = i;
    // The component moves into the entity here, so its value has to be filled in before this call.
    e->addComponent(kPosition, std::move(position));
    e->addFlag(kOther);
    e->note = "entity " + std::to_string(i);
    entities.push_back(e);
  }
  // Checked only after all twenty are written, so a write that spilled into a neighbouring entity
  // would show.
  for (int i = 0; i < 20; ++i) {
    NotedEntity* e = entities[static_cast<size_t>(i)];
    EXPECT_EQ(e->get<Position>(kPosition).value, i);
    EXPECT_TRUE(e->hasComponent(kOther));
    EXPECT_FALSE(e->hasComponent(kName));
    EXPECT_FALSE(e->hasComponent(kTag));
    EXPECT_EQ(e->note, "entity " + std::to_string(i));
    EXPECT_EQ(e->counter, 7);
    EXPECT_EQ(e->getComponentIndices(), (std::vector<int>{kPosition, kOther}));
  }
  entities[3]->destroy();
  NotedEntity* reused = context.createEntity();
  // The same address comes back, so the empty component list below is about slots that really held
  // two components before.
  EXPECT_EQ(reused, entities[3]);
  EXPECT_TRUE(reused->getComponents().empty()) << "a reused entity starts with no components";
  // An index below zero must answer false, not throw or read in front of the first slot.
  EXPECT_FALSE(reused->hasComponent(-1));
  EXPECT_FALSE(reused->hasComponent(4));
}

TEST_F(FastPathsTest, CollectorsOnSeveralGroupsCollectOnTheEventsTheyWant) {
  struct Case {
    const char* name;
    std::vector<ecs::TriggerOnEvent> triggers;
    std::vector<int> collected;  // creation indices, in collected order
  } cases[] = {
      {"added", {{Matcher::AllOf({kPosition}), GroupEvent::Added}}, {1, 0}},
      {"removed", {{Matcher::AllOf({kPosition}), GroupEvent::Removed}}, {0}},
      {"added or removed", {{Matcher::AllOf({kPosition}), GroupEvent::AddedOrRemoved}}, {1, 0}},
      {"one group named twice",
       {{Matcher::AllOf({kPosition}), GroupEvent::Removed},
        {Matcher::AllOf({kPosition}), GroupEvent::Added}},
       {1, 0}},
      {"two groups",
       {{Matcher::AllOf({kTag}), GroupEvent::Added},
        {Matcher::AllOf({kPosition}), GroupEvent::Removed}},
       {2, 0}},
  };
  for (auto& c : cases) {
    // A context of its own restarts the creation indices for each case: a is 0, b is 1 and tagged
    // is 2.
    TestContext fresh;
    auto collector = fresh.createCollector(c.triggers);
    TestEntity* a = fresh.createEntity();
    TestEntity* b = fresh.createEntity();
    TestEntity* tagged = fresh.createEntity();
    // b gets its position before a, so collectors of additions expect {1, 0}, the order of the
    // events and not of creation.
    b->setPosition(1);
    a->setPosition(2);
    tagged->tag(true);
    // b is already collected where additions count, so it keeps its place and is not listed twice.
    // The "removed" case expects only a, so a replace must not count as a removal.
    b->setPosition(3, /*replace=*/true);  // a replace counts as an addition
    a->removeComponent(kPosition);
    std::vector<int> seen;
    for (ecs::Entity* e : collector->collectedEntities()) {
      seen.push_back(e->creationIndex());
      EXPECT_TRUE(e->isOwnedBy(collector.get())) << c.name;
    }
    EXPECT_EQ(seen, c.collected) << c.name;
    collector->deactivate();
    // Deactivating lets go of every collected entity, including a, which no longer has a position.
    EXPECT_EQ(a->retainCount() + b->retainCount() + tagged->retainCount(), 0) << c.name;
    a->setPosition(4);
    EXPECT_TRUE(collector->empty()) << c.name << ": a deactivated collector collects nothing";
  }
}

TEST_F(FastPathsTest, ObserversHearAReplaceAsAnAdditionThenAnUpdate) {
  auto& group = context.getGroup(Matcher::AllOf({kPosition}));
  struct Journal : ecs::GroupObserver {
    std::vector<std::string> events;
    void onEntityAdded(ecs::GroupBase&, ecs::Entity&, int, ecs::IComponent* c) override {
      // The cast holds because this group matches on kPosition alone, so the component passed in
      // is a Position.
      events.push_back("added " + std::to_string(static_cast<Position*>(c)->value));
    }
    void onEntityUpdated(ecs::GroupBase&, ecs::Entity&, int, ecs::IComponent* previous,
                         ecs::IComponent* current) override {
      events.push_back("updated " + std::to_string(static_cast<Position*>(previous)->value) +
                       " to " + std::to_string(static_cast<Position*>(current)->value));
    }
  } first, second;
  auto collector = context.createCollector(Matcher::AllOf({kPosition}));
  group.addObserver(&first);
  group.addObserver(&second);
  TestEntity* e = context.createEntity();
  e->setPosition(1);
  e->setPosition(2, /*replace=*/true);
  // One replace gives two calls: an addition with the new value, then an update with both values.
  // The previous component must still be readable during the update.
  EXPECT_EQ(first.events, (std::vector<std::string>{"added 1", "added 2", "updated 1 to 2"}));
  EXPECT_EQ(second.events, first.events);
  EXPECT_EQ(collector->count(), 1u);
  EXPECT_EQ(e->retainCount(), 1) << "collected once for the add and the replace";
  group.removeObserver(&first);
  e->setPosition(3, true);
  // The third set reaches only the second journal: 3 + 2 = 5 events there, while the first stays
  // at 3.
  EXPECT_EQ(first.events.size(), 3u);
  EXPECT_EQ(second.events.size(), 5u);
  // The journals are locals and die before the fixture's context, so the group must not be left
  // with pointers to them.
  group.removeObserver(&second);
}

// A reactive system over Position whose filter can be made to throw at one entity.
struct PickySystem : ecs::ReactiveSystem<TestEntity> {
  explicit PickySystem(TestContext& c)
      : ecs::ReactiveSystem<TestEntity>(c, Matcher::AllOf({kPosition})) {}
  bool filter(TestEntity& e) override {
    // Throws before the parity test, so odd and even positions can both be made to fail.
    if (e.position() == throwAt) throw std::runtime_error("filter failed");
    return e.position() % 2 == 0;
  }
  void act(std::vector<TestEntity*>& entities) override {
    // Positions are noted before onAct runs, because the callback may replace a position or
    // destroy an entity.
    for (auto* e : entities) seen.push_back(e->position());
    if (onAct) onAct(entities);
  }
  // -1 switches the failure off, as the tests use no negative positions.
  int throwAt = -1;
  std::vector<int> seen;
  std::function<void(std::vector<TestEntity*>&)> onAct;
};

TEST_F(FastPathsTest, AFailedFilterLeavesEveryHoldWithItsHolder) {
  PickySystem system(context);
  std::vector<TestEntity*> entities;
  for (int i = 0; i < 6; ++i) entities.push_back(&context.createEntity()->setPosition(i));
  system.throwAt = 3;
  ecs::IExecuteSystem& run = system;
  EXPECT_THROW(run.execute(), std::runtime_error);
  // 0 and 2 were kept: back with the collector; 1 was filtered out: let go; 3 to 5 untouched.
  std::vector<int> collected;
  for (ecs::Entity* e : system.collector().collectedEntities()) {
    collected.push_back(static_cast<TestEntity*>(e)->position());
    EXPECT_TRUE(e->isOwnedBy(&system.collector()));
    // One hold, not two: the system's own hold was given up when the collector got the entity
    // back.
    EXPECT_EQ(e->retainCount(), 1);
  }
  EXPECT_EQ(collected, (std::vector<int>{0, 2, 3, 4, 5}));
  EXPECT_EQ(entities[1]->retainCount(), 0);
  EXPECT_TRUE(system.seen.empty());

  system.throwAt = -1;
  // Nothing has changed since the failure, so this run lives off the entities left in the
  // collector: 0, 2, 3, 4 and 5 go in, and the filter drops 3 and 5.
  run.execute();
  EXPECT_EQ(system.seen, (std::vector<int>{0, 2, 4}));
  for (TestEntity* e : entities) EXPECT_EQ(e->retainCount(), 0);
  EXPECT_TRUE(system.collector().empty());
}

TEST_F(FastPathsTest, ARunInsideTheActionKeepsTheOuterHolds) {
  PickySystem system(context);
  TestEntity* a = &context.createEntity()->setPosition(2);
  TestEntity* b = &context.createEntity()->setPosition(4);
  int depth = 0;
  system.onAct = [&](std::vector<TestEntity*>& entities) {
    // The changes belong to the first run only; the later outer run finds depth at 1 and returns
    // at once.
    if (depth++ > 0) return;
    EXPECT_EQ(entities, (std::vector<TestEntity*>{a, b}));
    // The collector and the system are separate owners, so both can hold b at the same time.
    b->setPosition(6, /*replace=*/true);  // collected again while the system holds it
    a->destroy();                         // held: not reused before the run ends
    // The inner run tries to take b over from the collector, but one owner may hold an entity only
    // once, so it throws before acting.
    EXPECT_THROW(system.execute(), ecs::EcsError) << "b is already held by this system";
    EXPECT_EQ(system.collector().count(), 1u) << "the failed inner run left b collected";
    EXPECT_EQ(entities, (std::vector<TestEntity*>{a, b})) << "the outer list is intact";
    EXPECT_EQ(context.reusableEntitiesCount(), 0u);
  };
  system.execute();
  EXPECT_EQ(a->retainCount(), 0);
  EXPECT_EQ(context.reusableEntitiesCount(), 1u) << "a goes back once the run lets go";
  EXPECT_TRUE(b->isOwnedBy(&system.collector()));
  system.execute();
  // 2 and 4 come from the first run and 6 from the second; the failed inner run added nothing.
  EXPECT_EQ(system.seen, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(b->retainCount(), 0);
}

TEST_F(FastPathsTest, WalksStayOnTheirSnapshotWhenTheBodyChangesTheGroup) {
  auto& group = context.getGroup(Matcher::AllOf({kTag}));
  std::vector<TestEntity*> entities;
  for (int i = 0; i < 40; ++i) entities.push_back(&context.createEntity()->tag(true));
  for (int round = 0; round < 3; ++round) {  // later rounds reuse the group's buffer
    // A copy, so it still shows the group as it was after the walk has changed it.
    std::vector<TestEntity*> before = group.getEntities();
    std::vector<TestEntity*> visited;
    group.forEach([&](TestEntity& e) {
      visited.push_back(&e);
      // Only the first visit changes the group; the remaining visits just record who is still
      // walked.
      if (visited.size() > 1) return;
      // Untag most of the group, which compacts its members, and tag a newcomer.
      for (size_t k = 1; k < entities.size(); ++k) {
        // Every fourth entity stays tagged. In the first round 10 of the 40 remain, and the
        // newcomer makes 11 for the inner walk, while the outer one still visits all 40.
        if (k % 4 != 0) entities[k]->tag(false);
      }
      entities.push_back(&context.createEntity()->tag(true));
      size_t inner = 0;
      group.forEach([&](TestEntity&) { ++inner; });
      EXPECT_EQ(inner, group.count()) << "an inner walk sees the group as it is now";
    });
    // Entities untagged during the walk are still visited and the newcomer is not.
    EXPECT_EQ(visited, before) << "round " << round;
    // Tags everyone again, so the next round starts from a full group, one larger each time: 40,
    // 41, then 42.
    for (auto* e : entities) e->tag(true);
  }
}

}  // namespace
