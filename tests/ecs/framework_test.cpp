/*
 * Puts entities, components, groups, collectors and systems through their paces in a small
 * four-component context and checks the bookkeeping after each step. Tests change entities through
 * setPosition and tag, or through the component calls beneath them, then read pool sizes, retain
 * counts and group contents. The expected counts are exact and build on the steps before them, so
 * adding or moving a line in a test can change the numbers that follow.
 */
#include <gtest/gtest.h>

#include "ecs/errors.h"
#include "test_context.h"

using namespace ecs_test;
using ecs::Matcher;

namespace {

// gtest builds a new fixture for each TEST_F, so creation indices start at 0 and the pools start
// empty every time.
struct FrameworkTest : ::testing::Test {
  TestContext context;
};

TEST_F(FrameworkTest, EntitiesAreNumberedFromZeroAndReusedAfterRelease) {
  TestEntity* a = context.createEntity();
  TestEntity* b = context.createEntity();
  EXPECT_EQ(a->creationIndex(), 0);
  EXPECT_EQ(b->creationIndex(), 1);
  a->setPosition(3).tag(true);
  a->destroy();
  EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(a->hasComponent(kPosition));
  EXPECT_EQ(context.count(), 1u);
  // The object is taken from the reusable ones but the index is not: this is the third creation,
  // so it gets 2 although the same pointer had 0.
  TestEntity* c = context.createEntity();
  EXPECT_EQ(c, a) << "the destroyed entity object is reused";
  EXPECT_EQ(c->creationIndex(), 2);
  b->destroy();
  EXPECT_THROW(b->destroy(), ecs::EcsError) << "destroying twice is an error";
}

TEST_F(FrameworkTest, ComponentErrorsNameTheComponentAndEntity) {
  TestEntity* e = context.createEntity();
  e->setPosition(1);
  // Caught by hand because the message matters too. The refused add leaves the first Position in
  // place, which is why the entity prints as Entity_0(Position).
  try {
    e->setPosition(2);
    FAIL();
  } catch (const ecs::EcsError& error) {
    EXPECT_NE(
        std::string(error.what()).find("Cannot add component 'Position' to Entity_0(Position)!"),
        std::string::npos)
        << error.what();
  }
  EXPECT_THROW(e->removeComponent(kName), ecs::EcsError);
  EXPECT_THROW(e->getComponent(kName), ecs::EcsError);
  e->destroy();
  EXPECT_THROW(e->setPosition(1), ecs::EcsError) << "destroyed entities take no components";
}

TEST_F(FrameworkTest, ReplacedAndRemovedComponentsGoBackToTheirPool) {
  TestEntity* e = context.createEntity();
  e->setPosition(1);
  auto* first = &e->get<Position>(kPosition);
  // The pool is empty here, so the replacement is a new object and the old one is pooled, giving
  // 1. The removal makes it 2, and the last setPosition draws one out again, leaving 1.
  e->setPosition(2, /*replace=*/true);
  EXPECT_EQ(context.poolSize(kPosition), 1u);
  e->removeComponent(kPosition);
  EXPECT_EQ(context.poolSize(kPosition), 2u);
  e->setPosition(5);
  EXPECT_EQ(context.poolSize(kPosition), 1u);
  EXPECT_EQ(e->position(), 5);
  (void)first;
}

TEST_F(FrameworkTest, ComponentsAreOwnedByTheCallerUntilHandedOverAndRefusedOnesArePooled) {
  TestEntity* e = context.createEntity();
  std::unique_ptr<Position> kept = e->createComponent<Position>(kPosition);
  kept->value = 3;
  { auto dropped = e->createComponent<Position>(kPosition); }  // never added: simply freed
  e->addComponent(kPosition, std::move(kept));
  EXPECT_EQ(e->position(), 3);
  EXPECT_EQ(context.poolSize(kPosition), 0u);
  // Position is already present, so the add throws, yet the component passed in is pooled: 0
  // becomes 1. The removal below pools the attached one as well and makes it 2.
  EXPECT_THROW(e->addComponent(kPosition, context.createFreshComponent(kPosition)), ecs::EcsError);
  EXPECT_EQ(context.poolSize(kPosition), 1u) << "the refused component went to the pool";
  e->replaceComponent(kPosition, nullptr);  // replacing with nothing removes
  EXPECT_FALSE(e->hasComponent(kPosition));
  EXPECT_EQ(context.poolSize(kPosition), 2u);
}

TEST_F(FrameworkTest, FlagsShareOneInstanceWhenThePoolIsEmpty) {
  TestEntity* a = context.createEntity();
  TestEntity* b = context.createEntity();
  a->tag(true);
  b->tag(true);
  EXPECT_EQ(&a->getComponent(kTag), &b->getComponent(kTag));
  a->tag(false);
  EXPECT_EQ(context.poolSize(kTag), 0u) << "the shared instance is never pooled";
  // A fresh instance (as a loader makes) does go to the pool when removed.
  a->addComponent(kTag, context.createFreshComponent(kTag));
  EXPECT_NE(&a->getComponent(kTag), &b->getComponent(kTag));
  // Only the fresh instance is given up here; b still carries the shared one, so the pool gains
  // exactly one.
  a->tag(false);
  EXPECT_EQ(context.poolSize(kTag), 1u);
}

TEST_F(FrameworkTest, OwnershipIsStrict) {
  TestEntity* e = context.createEntity();
  int owner = 0, stranger = 0;
  e->retain(&owner);
  EXPECT_THROW(e->retain(&owner), ecs::EcsError);
  EXPECT_THROW(e->release(&stranger), ecs::EcsError);
  // Destroying takes effect at once, but the owner's hold keeps the object out of reuse: retained
  // 1, reusable 0. Releasing the last hold turns that into 0 and 1.
  e->destroy();
  EXPECT_EQ(context.retainedEntitiesCount(), 1u);
  EXPECT_EQ(context.reusableEntitiesCount(), 0u) << "held entities are not reused";
  e->release(&owner);
  EXPECT_EQ(context.retainedEntitiesCount(), 0u);
  EXPECT_EQ(context.reusableEntitiesCount(), 1u);
}

TEST(MatcherTest, MatchesAndPrintsWithComponentNames) {
  TestContext context;
  TestEntity* e = context.createEntity();
  e->setPosition(1).tag(true);
  // All rows are tried on an entity with Position and Tag. AllOf fails on the absent Name, AnyOf
  // needs just one hit, and noneOf rejects the entity because Tag is there. The nested AllOf is
  // flattened and printed in index order, so Tag then Position comes out as AllOf(Position, Tag).
  struct Case {
    Matcher matcher;
    bool matches;
    const char* text;
  } cases[] = {
      {Matcher::AllOf({kPosition, kTag}), true, "AllOf(Position, Tag)"},
      {Matcher::AllOf({kPosition, kName}), false, "AllOf(Position, Name)"},
      {Matcher::AnyOf({kName, kTag}), true, "AnyOf(Name, Tag)"},
      {Matcher::AnyOf({kName, kOther}), false, "AnyOf(Name, Other)"},
      {Matcher::AllOf({Matcher::AllOf({kTag}), Matcher::AllOf({kPosition})}), true,
       "AllOf(Position, Tag)"},
      {Matcher::AllOf({kPosition}).noneOf({kTag}), false, "AllOf(Position).NoneOf(Tag)"},
  };
  for (auto& c : cases) {
    c.matcher.withComponentNames(&context.info().componentNames);
    EXPECT_EQ(c.matcher.matches(*e), c.matches) << c.text;
    EXPECT_EQ(c.matcher.toString(), c.text);
  }
  EXPECT_EQ(Matcher::AllOf({kTag, kPosition}), Matcher::AllOf({kPosition, kTag}));
}

TEST_F(FrameworkTest, GroupsAreSharedAndKeptCurrent) {
  TestEntity* before = context.createEntity();
  before->setPosition(1);
  auto& group = context.getGroup(Matcher::AllOf({kPosition}));
  EXPECT_EQ(&group, &context.getGroup(Matcher::AllOf({kPosition})));
  EXPECT_EQ(group.count(), 1u) << "entities that matched before the group existed are in it";

  // Only changes after this point are recorded, so entity 0, which joined earlier, gives no event.
  // Entity 1 gives one line for the add, one for the replace and one for the removal that destroy
  // causes.
  std::vector<std::string> events;
  group.onEntityAdded([&](ecs::GroupBase&, ecs::Entity& e, int, ecs::IComponent*) {
    events.push_back("added " + std::to_string(e.creationIndex()));
  });
  group.onEntityRemoved([&](ecs::GroupBase&, ecs::Entity& e, int, ecs::IComponent*) {
    events.push_back("removed " + std::to_string(e.creationIndex()));
  });
  TestEntity* e = context.createEntity();
  e->setPosition(2);
  e->setPosition(3, /*replace=*/true);  // a replace is reported as an addition
  e->tag(true);                         // not named by the matcher: nothing
  e->destroy();
  EXPECT_EQ(events, (std::vector<std::string>{"added 1", "added 1", "removed 1"}));
  EXPECT_EQ(group.getEntities(), std::vector<TestEntity*>{before});
}

TEST_F(FrameworkTest, SingleEntityIsNoneOneOrAnErrorNamingGroupAndEntities) {
  auto& group = context.getGroup(Matcher::AllOf({kTag}));
  EXPECT_EQ(group.getSingleEntity(), nullptr);
  TestEntity* a = context.createEntity();
  a->tag(true);
  EXPECT_EQ(group.getSingleEntity(), a);
  context.createEntity()->tag(true);
  try {
    group.getSingleEntity();
    FAIL();
  } catch (const ecs::EcsError& error) {
    std::string text = error.what();
    EXPECT_NE(text.find("Group(AllOf(Tag))"), std::string::npos) << text;
    EXPECT_NE(text.find("Entity_0(Tag)"), std::string::npos) << text;
    EXPECT_NE(text.find("Entity_1(Tag)"), std::string::npos) << text;
  }
}

TEST_F(FrameworkTest, GroupKeepsInsertionOrderThroughRemovals) {
  auto& group = context.getGroup(Matcher::AllOf({kTag}));
  std::vector<TestEntity*> entities;
  for (int i = 0; i < 100; ++i) entities.push_back(&context.createEntity()->tag(true));
  // Untagging the even positions leaves the odd ones, so member k must be entity 2k + 1: member 49
  // is entity 99. A removal that swapped in the last member would break this.
  for (int i = 0; i < 100; i += 2) entities[i]->tag(false);
  auto members = group.getEntities();
  ASSERT_EQ(members.size(), 50u);
  for (size_t k = 0; k < members.size(); ++k) EXPECT_EQ(members[k], entities[2 * k + 1]);
}

TEST_F(FrameworkTest, CollectorHoldsEachEntityOnceInFirstCollectedOrder) {
  auto collector = context.createCollector(Matcher::AllOf({kPosition}));
  TestEntity* a = context.createEntity();
  TestEntity* b = context.createEntity();
  // b changes first, so it leads the collection although a was created first. Its second change
  // adds no second entry, so the count stays 2.
  b->setPosition(1);
  a->setPosition(1);
  b->setPosition(2, true);
  ASSERT_EQ(collector->count(), 2u);
  EXPECT_EQ(collector->collectedEntities()[0], b);
  EXPECT_TRUE(b->isOwnedBy(collector.get()));
  // Destroyed while collected: stays a valid, disabled object until the collector lets go.
  b->destroy();
  EXPECT_EQ(context.retainedEntitiesCount(), 1u);
  collector->clearCollectedEntities();
  EXPECT_EQ(context.retainedEntitiesCount(), 0u);
  EXPECT_EQ(b->retainCount(), 0);
}

// A reactive system over Position that records what it saw and can be made to fail.
struct RecordingSystem : ecs::ReactiveSystem<TestEntity> {
  explicit RecordingSystem(TestContext& c)
      : ecs::ReactiveSystem<TestEntity>(c, Matcher::AllOf({kPosition})) {}
  // Judged when execute runs, not when the entity is collected, so one that gained kOther in
  // between is left out. Requiring kPosition also keeps position() in act from throwing on an
  // entity that lost it.
  bool filter(TestEntity& e) override {
    return e.hasComponent(kPosition) && !e.hasComponent(kOther);
  }
  // Ownership is checked inside the loop because the system must hold the entities while they are
  // being worked on. The throw comes last, so a failing run is recorded too.
  void act(std::vector<TestEntity*>& entities) override {
    ++runs;
    for (auto* e : entities) {
      seen.push_back(e->position());
      EXPECT_TRUE(e->isOwnedBy(this));
    }
    if (fail) throw std::runtime_error("action failed");
  }
  int runs = 0;
  bool fail = false;
  std::vector<int> seen;
};

TEST_F(FrameworkTest, ReactiveSystemFiltersAtRunTimeAndReleasesAlsoOnFailure) {
  RecordingSystem system(context);
  ecs::IExecuteSystem& run = system;
  run.execute();
  EXPECT_EQ(system.runs, 0) << "nothing collected: no action";

  TestEntity* a = context.createEntity();
  TestEntity* b = context.createEntity();
  a->setPosition(1);
  b->setPosition(2);
  b->setPosition(7, true);  // collected once, judged by the value now
  a->addComponent(kOther, context.createComponent(kOther));  // fails the filter at run time
  run.execute();
  EXPECT_EQ(system.runs, 1);
  EXPECT_EQ(system.seen, std::vector<int>{7});
  EXPECT_TRUE(system.collector().empty());

  // All filtered out: no action, collector emptied.
  a->setPosition(3, true);
  run.execute();
  EXPECT_EQ(system.runs, 1);
  EXPECT_TRUE(system.collector().empty());

  // The action throws: the collector is already clear and the entities are released.
  system.fail = true;
  b->setPosition(8, true);
  EXPECT_THROW(run.execute(), std::runtime_error);
  // b is still alive in the context, so a count of 0 shows that being alive is not a hold in
  // itself and that neither collector nor system kept one.
  EXPECT_EQ(b->retainCount(), 0);
  EXPECT_TRUE(system.collector().empty());
}

TEST(SystemsTest, PhasesRunMembersInOrderAndNestedGroupsInPlace) {
  std::vector<std::string> log;
  // Has no teardown phase, so root.tearDown() leaves no line in the log. The journal is held by
  // reference, so all probes write into one vector and their order can be compared.
  struct Probe : ecs::IInitializeSystem, ecs::IExecuteSystem, ecs::ICleanupSystem {
    Probe(std::vector<std::string>& journal, std::string probeName)
        : log(journal), name(std::move(probeName)) {}
    void initialize() override { log.push_back("init " + name); }
    void execute() override { log.push_back("exec " + name); }
    void cleanup() override { log.push_back("clean " + name); }
    std::vector<std::string>& log;
    std::string name;
  };
  struct ExecuteOnly : ecs::IExecuteSystem {
    explicit ExecuteOnly(std::vector<std::string>& journal) : log(journal) {}
    void execute() override { log.push_back("exec only"); }
    std::vector<std::string>& log;
  };
  ecs::Systems root;
  root.add<Probe>(log, "a");
  auto inner = std::make_unique<ecs::Systems>();
  inner->add<Probe>(log, "inner");
  inner->add<ExecuteOnly>(log);
  // The nested group takes its place between a and b, and its members run there in their own
  // order. ExecuteOnly is passed over in the other phases. inner is null after the move.
  root.add(std::move(inner));
  root.add<Probe>(log, "b");
  root.initialize();
  root.execute();
  root.cleanup();
  root.tearDown();
  EXPECT_EQ(log,
            (std::vector<std::string>{"init a", "init inner", "init b", "exec a", "exec inner",
                                      "exec only", "exec b", "clean a", "clean inner", "clean b"}));
}

}  // namespace
