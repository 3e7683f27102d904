/*
 * Checks the component contexts as a whole: their fixed indices and names, single-carrier
 * components, listener events and end-of-frame cleanup. Entities made in a context carry
 * components and flags; event systems note the changes and, when executed, call the listeners
 * stored on the entity. Cleanup systems then clear trigger flags or destroy entities, so they run
 * after the events. An event system is built before the changes it should report.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "../../engine/support.h"
#include "ecs/errors.h"
#include "game/generated/contexts.h"

namespace game {
namespace {

// Every test gets fresh contexts of its own, apart from the shared ones a runtime owns. contexts
// must stay declared before game, which refers into it.
struct ContextsTest : ::testing::Test {
  Contexts contexts;
  GameContext& game = contexts.game;
};

TEST_F(ContextsTest, ContextsAreMadeInTableOrderWithTheirComponentCounts) {
  auto all = contexts.allContexts();
  std::vector<std::pair<std::string, int>> expected{
      {"Advertisement", 14}, {"Analytic", 9}, {"Audio", 18}, {"Game", 75},
      {"Input", 18},         {"State", 15},   {"Ui", 1}};
  ASSERT_EQ(all.size(), expected.size());
  // Position matters as well as content: the contexts must come in this order, each with its exact
  // number of components.
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->name(), expected[i].first);
    EXPECT_EQ(all[i]->totalComponents(), expected[i].second) << expected[i].first;
    const auto& info = all[i]->info();
    for (int k = 0; k < all[i]->totalComponents(); ++k) {
      // The two lists run side by side, so entry k of both must describe the same component; a
      // shift in one would attach names to the wrong types.
      EXPECT_EQ(info.componentNames[k], info.componentTypes[k]->name) << all[i]->name() << " " << k;
    }
  }
}

TEST(SharedContexts, EachRuntimeHasItsOwnAndNoRuntimeNone) {
  // Must run while no runtime exists: without a TestWorld there is nothing to own the shared
  // contexts, and the call throws instead of making some.
  EXPECT_THROW(Contexts::sharedInstance(), std::logic_error);
  enginetest::TestWorld first;
  Contexts& mine = Contexts::sharedInstance();
  EXPECT_EQ(&Contexts::sharedInstance(), &mine);
  {
    // While the inner world lives, it is the current runtime and answers with its own contexts.
    // When the block ends, the first world is current again and its contexts are found unchanged.
    enginetest::TestWorld second;
    EXPECT_NE(&Contexts::sharedInstance(), &mine) << "two runtimes share their contexts";
  }
  EXPECT_EQ(&Contexts::sharedInstance(), &mine);
  Contexts::resetSharedInstance();
  EXPECT_NE(&Contexts::sharedInstance(), &mine);
}

TEST_F(ContextsTest, IndicesAndFullTypeNamesOfSavedComponents) {
  using L = GameComponentsLookup;
  EXPECT_EQ(L::PlayerMoney, 27);
  // Indices start at 0, so 75 components end at 74, the index checked for TransformScaleListener.
  EXPECT_EQ(L::TotalComponents, 75);
  EXPECT_EQ(L::DestroySceneObject, 50);
  EXPECT_EQ(L::TransformScaleListener, 74);
  struct Case {
    int index;
    const char* fullName;
  } cases[] = {
      {L::PlayerGameLevel, "Core.Components.PlayerGameLevelComponent"},
      {L::PlayerMoney, "Core.Components.PlayerMoneyComponent"},
      {L::PlayerTotalScore, "Core.Components.PlayerTotalScoreComponent"},
      {L::StoreCatalogPrice, "Core.Components.StoreCatalogPrice"},
      {L::StoreItemSelected, "Core.Components.StoreItemSelectedComponent"},
      {L::StoreItemSold, "Core.Components.StoreItemSoldComponent"},
      {L::StorePremiumItemOpenParts, "Core.Components.StorePremiumItemOpenPartsComponent"},
      {L::LoadData, "Core.Components.LoadData"},
      {L::PoolObject, "Core.SystemsGroup.PoolSystems.PoolObjectComponent"},
      {L::PlayerMoneyListener, "PlayerMoneyListenerComponent"},
  };
  // Saved records use these full names as their keys, so changing one would cut existing records
  // off from their component. They follow no single pattern: some lack the "Component" ending, and
  // the listener has no namespace, so each is compared literally.
  for (auto& c : cases) EXPECT_EQ(L::componentTypes[c.index]->fullTypeName, c.fullName);
  EXPECT_EQ(AdvertisementComponentsLookup::Service, 12);
  EXPECT_EQ(AnalyticComponentsLookup::FirebaseServiceInitializedListener, 8);
}

TEST_F(ContextsTest, FlagPropertySetTwiceAddsOnceAndRaisesOneEvent) {
  auto collector = game.createCollector(GameMatcher::GameStarted());
  GameEntity* e = game.createEntity();
  e->isGameStarted(true);
  // Drops what the first call raised, so the count of 0 below speaks only of the repeated call.
  collector->clearCollectedEntities();
  e->isGameStarted(true);
  EXPECT_TRUE(e->isGameStarted());
  EXPECT_EQ(collector->count(), 0u) << "setting the value it already has does nothing";
  e->isGameStarted(false);
  EXPECT_FALSE(e->isGameStarted());
}

TEST_F(ContextsTest, UniqueFlagOnTheContextCreatesAndDestroysItsEntity) {
  EXPECT_FALSE(game.isStaticCurrentGame());
  EXPECT_EQ(game.currentGameEntity(), nullptr);
  game.isStaticCurrentGame(true);
  GameEntity* e = game.currentGameEntity();
  ASSERT_NE(e, nullptr);
  // A second flag on the entity shows that setting the context flag again keeps the entity as it
  // is, and that clearing it destroys more than its own component.
  e->isGameStarted(true);
  game.isStaticCurrentGame(true);
  EXPECT_EQ(game.currentGameEntity(), e);
  game.isStaticCurrentGame(false);
  EXPECT_FALSE(e->isEnabled()) << "the entity is destroyed with all its components";
  EXPECT_FALSE(game.isStaticCurrentGame());
  // Two carriers set through entities make the accessor fail, naming the group.
  game.createEntity()->isStaticCurrentGame(true);
  game.createEntity()->isStaticCurrentGame(true);
  EXPECT_THROW(game.currentGameEntity(), ecs::EcsError);
}

TEST_F(ContextsTest, UniqueComponentWithFieldsHasTheSetErrorText) {
  AdvertisementContext& ads = contexts.advertisement;
  EXPECT_FALSE(ads.hasService());
  // Presence does not depend on the pointer: a component holding null still counts as set. That
  // lets the test use null throughout.
  ads.SetService(nullptr);
  EXPECT_TRUE(ads.hasService());
  try {
    ads.SetService(nullptr);
    // Reached only if the second set did not throw.
    FAIL();
  } catch (const ecs::EcsError& error) {
    EXPECT_EQ(error.message(),
              "Could not set Service!\nAdvertisement already has an entity with "
              "Core.Components.Advertisement.ServiceComponent!");
    EXPECT_EQ(error.hint(),
              "You should check if the context already has a serviceEntity before setting it or "
              "use context.ReplaceService().");
  }
  AdvertisementEntity* e = ads.serviceEntity();
  // Replacing keeps the carrier entity, so pointers to it stay good; only setting twice is an
  // error.
  ads.ReplaceService(nullptr);
  EXPECT_EQ(ads.serviceEntity(), e);
  ads.RemoveService();
  EXPECT_FALSE(ads.hasService());
  ads.ReplaceService(nullptr);
  EXPECT_TRUE(ads.hasService()) << "replace acts as set when there is none";
}

struct MoneyView : IPlayerMoneyListener {
  void OnPlayerMoney(GameEntity&, int value) override { calls.push_back(value); }
  std::vector<int> calls;
};

// Declaration order counts: events is built on game before player exists, so it sees every later
// change to the player. Nothing reaches view until runEvents() is called.
struct EventsTest : ContextsTest {
  PlayerMoneyEventSystem events{game};
  GameEntity* player = game.createEntity();
  MoneyView view;
  void runEvents() { static_cast<ecs::IExecuteSystem&>(events).execute(); }
};

TEST_F(EventsTest, TwoChangesBeforeTheEventGiveOneCallWithTheLastValue) {
  player->AddPlayerMoneyListener(&view);
  player->AddPlayerMoney(5);
  // The system remembers which entity changed, not the values. It reads the money when executed,
  // so 5 followed by 9 gives one call with 9.
  player->ReplacePlayerMoney(9);
  runEvents();
  EXPECT_EQ(view.calls, std::vector<int>{9});
  player->ReplacePlayerMoney(9);  // an equal value still counts as a change
  runEvents();
  EXPECT_EQ(view.calls, (std::vector<int>{9, 9}));
}

TEST_F(EventsTest, AViewRegisteredTwiceIsCalledTwice) {
  player->AddPlayerMoneyListener(&view);
  // The listener list keeps duplicates; one change with the same view listed twice gives two
  // calls.
  player->AddPlayerMoneyListener(&view);
  player->ReplacePlayerMoney(1);  // replace on an absent component adds it
  runEvents();
  EXPECT_EQ(view.calls, (std::vector<int>{1, 1}));
}

TEST_F(EventsTest, RemovingTheOnlyListenerRemovesTheListenerComponent) {
  player->AddPlayerMoneyListener(&view);
  player->RemovePlayerMoneyListener(&view);
  EXPECT_FALSE(player->hasPlayerMoneyListener());
  player->AddPlayerMoney(3);
  runEvents();
  EXPECT_TRUE(view.calls.empty());
  player->AddPlayerMoneyListener(&view);
  // With false, the emptied listener component stays on the entity. Removing from an entity that
  // never had the component throws, as the last check shows.
  player->RemovePlayerMoneyListener(&view, /*removeComponentWhenEmpty=*/false);
  EXPECT_TRUE(player->hasPlayerMoneyListener());
  EXPECT_THROW(game.createEntity()->RemovePlayerMoneyListener(&view), ecs::EcsError);
}

struct VictoryScreen : IVictoryListener {
  void OnVictory(StateEntity&) override { ++calls; }
  int calls = 0;
};

TEST_F(ContextsTest, AFlagSetAndClearedBeforeItsEventGivesNoCall) {
  StateContext& state = contexts.state;
  StateEventSystems events(contexts);
  state.isStaticAppState(true);
  StateEntity* app = state.appStateEntity();
  VictoryScreen screen;
  app->AddVictoryListener(&screen);
  app->transitionVictory(true);
  // The change has been noted by now, but the flag is tested again at execution, so a flag already
  // cleared reaches no listener.
  app->transitionVictory(false);
  events.execute();
  EXPECT_EQ(screen.calls, 0);
  app->transitionVictory(true);
  events.execute();
  EXPECT_EQ(screen.calls, 1);
}

TEST_F(ContextsTest, CleanupSystemsClearFlagsAndDestroyButtonEntities) {
  GameCleanupSystems gameCleanup(contexts);
  InputCleanupSystems inputCleanup(contexts);
  GameEntity* player = game.createEntity();
  // The setters return the entity, which allows the chain. These triggers are only removed from
  // their entity, and the money beside them survives; the button entity below is destroyed whole.
  player->systemTriggerSaveData(true).systemTriggerLoadData(true).AddPlayerMoney(1);
  InputEntity* press = contexts.input.createEntity();
  press->isButtonStartGame(true);
  gameCleanup.cleanup();
  inputCleanup.cleanup();
  EXPECT_FALSE(player->systemTriggerSaveData());
  EXPECT_FALSE(player->systemTriggerLoadData());
  EXPECT_TRUE(player->hasPlayerMoney());
  EXPECT_FALSE(press->isEnabled());
}

TEST_F(ContextsTest, PooledObjectEventThenDestroyInTheSameFrame) {
  struct Pooled : IDestroySceneObjectListener {
    void OnDestroySceneObject(GameEntity&) override { ++calls; }
    int calls = 0;
  } pooled;
  GameEventSystems events(contexts);
  GameCleanupSystems cleanup(contexts);
  GameEntity* e = game.createEntity();
  e->AddDestroySceneObjectListener(&pooled);
  e->isDestroySceneObject(true);
  // Events must come before cleanup. In the other order the entity would be destroyed, listeners
  // included, before its view could be told.
  events.execute();
  EXPECT_EQ(pooled.calls, 1);
  cleanup.cleanup();
  EXPECT_FALSE(e->isEnabled());
}

}  // namespace
}  // namespace game
