/*
 * Exercises the store's rules with no catalogue views: first-start defaults, saved records, random
 * purchases, premium items opened part by part, selection and the roulette highlight. A test seeds
 * preference records if it needs them, calls startStore(), which loads or creates the data, then
 * raises a request through buySimple(), openPremiumPart() or tap(). The result is read from the
 * components, the log and the JSON records. A purchase changes the components before its records,
 * so tests run one more frame() before they compare what was saved.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace game {
namespace {

using Store = gametest::StoreFixture;

// Inheriting the fixture lets test bodies use its helpers unqualified. It is default-constructed
// here, with three simple items and a premium item of three parts; tests that need other counts
// build a Store of their own.
struct StoreTest : ::testing::Test, Store {};

TEST_F(StoreTest, FirstStartWritesTheDefaultsAndTheSecondReadsThem) {
  startStore();
  EXPECT_EQ(record("SimpleStoreItem_0"), kSoldSelected);
  EXPECT_EQ(record("SimpleStoreItem_1"), kLocked);
  EXPECT_EQ(record("SimpleStoreItem_2"), kLocked);
  EXPECT_EQ(record("SimpleStore"), "{\"Core.Components.StoreCatalogPrice\":100}");
  // The record holds the opened parts but not the total, so the total has to come from elsewhere
  // on each start.
  EXPECT_EQ(record("PremiumStoreItem_0"),
            "{\"Core.Components.StoreItemSelectedComponent\":false,"
            "\"Core.Components.StoreItemSoldComponent\":false,"
            "\"Core.Components.StorePremiumItemOpenPartsComponent\":0}");
  EXPECT_FALSE(engine::Prefs::HasKey("PremiumStore"));
  EXPECT_TRUE(logged(tagged("Предмет SimpleStoreItem_1 создан и помечен как не куплен")));
  EXPECT_TRUE(simple(0).isStoreUnlockItem());
  EXPECT_FALSE(simple(1).isStoreUnlockItem());
  EXPECT_EQ(premium(0).storePremiumItemTotalParts().value, 3);

  // The two records are swapped so that the second start cannot pass by creating the defaults
  // again: those would sell item 0 and lock item 1.
  engine::Prefs::SetString("SimpleStoreItem_1", kSoldSelected);
  engine::Prefs::SetString("SimpleStoreItem_0", kLocked);
  restart();
  // Loading complete records must not write them back, so no save message may appear for them.
  for (const char* key : {"SimpleStoreItem_0", "SimpleStoreItem_1", "SimpleStore"}) {
    EXPECT_FALSE(logged(tagged(std::string("Данные: ") + key + " сохранены"))) << key;
  }
  EXPECT_EQ(count(tagged("Предмет SimpleStoreItem_1 создан и помечен как не куплен")), 0);
  EXPECT_TRUE(sold(simple(1)) && selected(simple(1)) && simple(1).isStoreUnlockItem());
  EXPECT_FALSE(sold(simple(0)) || simple(0).isStoreUnlockItem());
  EXPECT_EQ(simpleCatalog().storeCatalogPrice().value, 100);
}

TEST_F(StoreTest, MoneyEqualToThePriceBuysOneItemAndSelectsIt) {
  startStore();
  // Exactly the price, the edge of the comparison: 100 - 100 leaves 0, and the purchase must still
  // go through.
  player().ReplacePlayerMoney(100);
  buySimple();
  EXPECT_EQ(money(), 0);
  int bought = -1;
  // The draw is random, so the test searches for the sold item. Item 0 is owned from the start and
  // would give a false hit.
  for (int i = 1; i < 3; ++i)
    if (sold(simple(i))) bought = i;
  ASSERT_NE(bought, -1);
  GameEntity& item = simple(bought);
  EXPECT_TRUE(selected(item) && item.isStoreUnlockItem());
  EXPECT_FALSE(selected(simple(0)));
  EXPECT_EQ(count(tagged("Предмет SimpleStoreItem_" + std::to_string(bought) + " получен")), 1);
  frame();  // the saves of the purchase frame are written now
  EXPECT_EQ(record("SimpleStoreItem_" + std::to_string(bought)), kSoldSelected);
  // The item that was selected before loses the selection but stays owned, and that change is
  // saved too.
  EXPECT_EQ(record("SimpleStoreItem_0"),
            "{\"Core.Components.StoreItemSelectedComponent\":false,"
            "\"Core.Components.StoreItemSoldComponent\":true}");
  EXPECT_NE(record("playerData").find("\"Core.Components.PlayerMoneyComponent\":0"),
            std::string::npos);
}

TEST_F(StoreTest, TooLittleMoneyBuysNothing) {
  startStore();
  // One below the price of 100, the largest sum that must be refused.
  player().ReplacePlayerMoney(99);
  buySimple();
  EXPECT_EQ(money(), 99);
  EXPECT_FALSE(sold(simple(1)) || sold(simple(2)));
  EXPECT_TRUE(logged(tagged("Не удалось купить предмет из каталога ")));
}

TEST(StoreLastItemTest, TheLastLockedItemIsAlwaysPickedAndThenNothingIsLeft) {
  // With two items and item 0 owned, a single candidate is left, which makes the random draw
  // predictable.
  Store store(2);
  store.startStore();
  // Enough for two purchases: after the first, 250 - 100 = 150 still covers the price, so the
  // second can only stop for want of a locked item.
  store.player().ReplacePlayerMoney(250);
  store.buySimple();
  EXPECT_TRUE(Store::sold(store.simple(1)) && Store::selected(store.simple(1)));
  EXPECT_EQ(store.money(), 150);
  // Drops the messages of the first purchase, which would otherwise be counted below.
  store.log.clear();
  store.buySimple();
  EXPECT_EQ(store.money(), 150);
  // Having nothing left to sell is not reported as a failed purchase, unlike having too little
  // money.
  EXPECT_FALSE(store.logged(store.tagged("Не удалось купить предмет из каталога ")));
  EXPECT_EQ(store.count(store.tagged("Предмет SimpleStoreItem_1 получен")), 0);
}

TEST(StorePremiumTest, AThreePartItemOpensOnItsThirdPart) {
  Store store(1, {3});
  store.startStore();
  GameEntity& item = store.premium(0);
  store.openPremiumPart();
  store.openPremiumPart();
  EXPECT_EQ(item.storePremiumItemOpenParts().value, 2);
  EXPECT_FALSE(Store::sold(item) || item.isStoreUnlockItem());
  store.openPremiumPart();
  EXPECT_TRUE(Store::sold(item) && Store::selected(item) && item.isStoreUnlockItem());
  // The last part sells the item instead of raising the count: it goes 0, 1, 2 and then stays at
  // 2.
  EXPECT_EQ(item.storePremiumItemOpenParts().value, 2);
  EXPECT_TRUE(Store::selected(store.simple(0)));  // the other catalogue keeps its selection
  store.frame();
  EXPECT_EQ(Store::record("PremiumStoreItem_0"),
            "{\"Core.Components.StoreItemSelectedComponent\":true,"
            "\"Core.Components.StoreItemSoldComponent\":true,"
            "\"Core.Components.StorePremiumItemOpenPartsComponent\":2}");
}

TEST(StorePremiumTest, TwoRewardsInOneFrameOpenOnePart) {
  Store store(1, {3});
  store.startStore();
  // Raised directly, without running a frame, so that the request from openPremiumPart() falls
  // into the same one. Both end up as a single request, and the count reaches 1, not 2.
  store.premiumCatalog().requestStoreTryPurchaseRandomStoreItem(true);
  store.openPremiumPart();  // the second reward of the frame
  EXPECT_EQ(store.premium(0).storePremiumItemOpenParts().value, 1);
}

TEST_F(StoreTest, SelectionIsPerCatalogueAndOnlyOfOwnedItems) {
  startStore();
  tap(simple(2));  // locked
  EXPECT_FALSE(selected(simple(2)));
  EXPECT_TRUE(selected(simple(0)));
  // Setting ownership directly skips the purchase, so no roulette runs that could block the tap.
  simple(2).ReplaceStoreItemSold(true);
  tap(simple(2));
  EXPECT_TRUE(selected(simple(2)));
  EXPECT_FALSE(selected(simple(0)) || selected(simple(1)));
  frame();
  EXPECT_EQ(record("SimpleStoreItem_2"), kSoldSelected);
  EXPECT_EQ(record("SimpleStoreItem_0"),
            "{\"Core.Components.StoreItemSelectedComponent\":false,"
            "\"Core.Components.StoreItemSoldComponent\":true}");
  premium(0).ReplaceStoreItemSold(true);
  tap(premium(0));
  EXPECT_TRUE(selected(premium(0)));
  EXPECT_TRUE(selected(simple(2)));
}

// An update that adds an item: the catalogue's record is read, the new item's is missing.
TEST_F(StoreTest, ANewItemBesideAReadCatalogueKeepsThePriceAndGetsItsDefaults) {
  // 77 differs from the default of 100, so the checks can tell a price that was read from one that
  // was filled in.
  engine::Prefs::SetString("SimpleStore", "{\"Core.Components.StoreCatalogPrice\":77}");
  engine::Prefs::SetString("SimpleStoreItem_0", kSoldSelected);
  engine::Prefs::SetString("SimpleStoreItem_1", kLocked);
  startStore();
  EXPECT_EQ(simpleCatalog().storeCatalogPrice().value, 77);
  EXPECT_EQ(record("SimpleStore"), "{\"Core.Components.StoreCatalogPrice\":77}");
  EXPECT_EQ(record("SimpleStoreItem_2"), kLocked);
  // A missing record beside existing ones is a normal case and must not be logged as an error.
  for (auto& m : log) EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
  player().ReplacePlayerMoney(77);
  buySimple();
  EXPECT_EQ(money(), 0);
}

// A record that parses but lacks members: the defaults fill them, and it is saved whole.
TEST_F(StoreTest, RecordsWithoutSomeMembersAreCompletedAndSaved) {
  engine::Prefs::SetString("SimpleStore", "{}");
  engine::Prefs::SetString("SimpleStoreItem_0", "{}");
  engine::Prefs::SetString("SimpleStoreItem_1",
                           "{\"Core.Components.StoreItemSoldComponent\":true}");
  engine::Prefs::SetString("PremiumStoreItem_0",
                           "{\"Core.Components.StoreItemSoldComponent\":false}");
  startStore();
  EXPECT_EQ(record("SimpleStore"), "{\"Core.Components.StoreCatalogPrice\":100}");
  EXPECT_EQ(record("SimpleStoreItem_0"), kSoldSelected);
  EXPECT_EQ(record("SimpleStoreItem_1"),
            "{\"Core.Components.StoreItemSelectedComponent\":false,"
            "\"Core.Components.StoreItemSoldComponent\":true}");
  EXPECT_EQ(premium(0).storePremiumItemOpenParts().value, 0);
  // The unlock flag is not a member of the record; it has to follow from the sold value that was
  // read.
  EXPECT_TRUE(simple(1).isStoreUnlockItem());
  tap(simple(1));
  EXPECT_TRUE(selected(simple(1)));
}

// The headless case: no catalogue views, and the data is complete all the same.
TEST_F(StoreTest, WithoutCatalogueViewsTheItemDataIsStillComplete) {
  startStore();
  EXPECT_TRUE(
      logged("<color=#FFEB04>LoadDataPremiumStoreItemCompleteSystem can't execute "
             "command. There is no UIViewElement was found</color>"));
  EXPECT_EQ(premium(0).storePremiumItemTotalParts().value, 3);
  EXPECT_TRUE(simple(0).isStoreUnlockItem());
  EXPECT_EQ(count(tagged("Отрисовали элемент SimpleStoreItem_0 на UI")), 0);
}

// A saved count at or past the total (the total was lowered by an update) completes on the
// next part instead of never.
TEST(StorePremiumTest, ASavedCountPastTheTotalCompletesOnTheNextPart) {
  Store store(1, {3});
  // An empty preference store is installed after the fixture is built and before startStore(), so
  // the seeded record is the only one the load finds.
  engine::Prefs::install(std::make_unique<engine::MemoryPreferenceStore>());
  // Five opened parts against a total of three: a check for equality after adding one would
  // compare 6 with 3 and miss, so completion has to accept counts past the total.
  engine::Prefs::SetString("PremiumStoreItem_0",
                           "{\"Core.Components.StoreItemSelectedComponent\":false,"
                           "\"Core.Components.StoreItemSoldComponent\":false,"
                           "\"Core.Components.StorePremiumItemOpenPartsComponent\":5}");
  store.startStore();
  store.openPremiumPart();
  EXPECT_TRUE(Store::sold(store.premium(0)) && Store::selected(store.premium(0)));
}

// --- the roulette --------------------------------------------------------------------------

struct RouletteTest : ::testing::Test, Store {
  // Four items with item 0 owned leave three locked ones for the highlight to hop between.
  RouletteTest() : Store(4) {}
  // Collects the items highlighted now. An item may lack the component, so its presence is checked
  // before its value is read.
  std::vector<GameEntity*> lit() {
    std::vector<GameEntity*> out;
    for (int i = 0; i < 4; ++i)
      if (simple(i).hasStoreTryUnlockItem() && simple(i).storeTryUnlockItem().value)
        out.push_back(&simple(i));
    return out;
  }
  // Starts at 1 because item 0 is owned from the start. Returns null when nothing was bought,
  // which callers must check before using the pointer.
  GameEntity* bought() {
    for (int i = 1; i < 4; ++i)
      if (sold(simple(i))) return &simple(i);
    return nullptr;
  }
};

TEST_F(RouletteTest, TheHighlightHopsOverTheLockedItemsAndLandsOnTheDrawnOne) {
  startStore();
  player().ReplacePlayerMoney(100);
  buySimple();
  GameEntity* target = bought();
  ASSERT_NE(target, nullptr);
  // The sale is already decided in the components here; the roulette only shows it.
  EXPECT_EQ(record(target->dataKey().value), kLocked);  // written in the next frame
  std::vector<GameEntity*> seen;
  // The limit of 240 frames, four seconds at 60 frames a second, keeps a roulette that does not
  // stop from hanging the test.
  for (int f = 0; f < 240 && target->isStoreItemRouleteVisual(); ++f) {
    auto now = lit();
    // Must abort on failure, since now[0] is read next.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], &simple(0));  // an owned item is not part of it
    // Adds an entry only when the highlight moves: frames lit A, A, B, B, C leave A, B, C.
    if (seen.empty() || seen.back() != now[0]) seen.push_back(now[0]);
    frame();
  }
  EXPECT_EQ(record(target->dataKey().value), kSoldSelected);
  EXPECT_FALSE(target->isStoreItemRouleteVisual());
  EXPECT_TRUE(lit().empty());
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), target);
}

// Suspense: 2 to 3 seconds from the draw to the reveal, each hop as long as the one before
// or longer, the last ones several times the first.
TEST(RouletteTiming, SlowsDownTowardsTheEndAndRevealsWithinTwoToThreeSeconds) {
  using Roulette = UnlockRandomStoreItemVisualSystem;
  EXPECT_GE(Roulette::totalSeconds(), 2.0f);
  EXPECT_LE(Roulette::totalSeconds(), 3.0f);
  // The argument counts the hops still to go, so kHops is the first and shortest hop and 1 is the
  // last and longest.
  for (int k = Roulette::kHops; k > 1; --k)
    EXPECT_LE(Roulette::hopSeconds(k), Roulette::hopSeconds(k - 1)) << k << " hops to go";
  EXPECT_GE(Roulette::hopSeconds(1), 4 * Roulette::hopSeconds(Roulette::kHops));
}

TEST_F(RouletteTest, ATapDuringTheRouletteSelectsNothingAndLeavingTheStoreEndsIt) {
  startStore();
  player().ReplacePlayerMoney(100);
  buySimple();
  GameEntity* target = bought();
  ASSERT_NE(target, nullptr);
  frame();
  tap(simple(0));  // owned, not selected
  EXPECT_FALSE(selected(simple(0)));
  EXPECT_TRUE(selected(*target));
  // Leaving has to clear both the highlight and the roulette flag, or the taps would stay blocked
  // on the next visit.
  app().transitionMainMenu(true);
  frame();
  EXPECT_TRUE(lit().empty());
  EXPECT_FALSE(target->isStoreItemRouleteVisual());
  tap(simple(0));
  EXPECT_TRUE(selected(simple(0)));
}

}  // namespace
}  // namespace game
