/*
 * Checks what the store shows: item views made from JSON templates, the price label, the HUD icon,
 * the delayed reveal of a purchase and the sliding two-page screen. StoreViewsTest writes the
 * templates and offers helpers that build scene objects; each test makes its views and wires their
 * fields before startStore(), which fills the catalogues. Component changes then reach the views
 * as frames run, and the tests read texts, sprites and active states. StoreScreenTest adds a
 * camera, pages and dots, and steps frames to follow the slide.
 */
#include <gtest/gtest.h>

#include "engine/scene.h"
#include "game/store/store_views.h"
#include "store_fixture.h"

namespace game {
namespace {

// A printf format with three slots: the view's component type, an extra field of that component
// and an extra child object. The fields refer to children by name, so a renamed child needs its
// field changed too. A literal percent sign added here would have to be doubled.
constexpr const char* kItemTemplate = R"({"name": "Item", "components": [
  {"type": "RectTransform"}, {"type": "Image"},
  {"type": "%s", "icon": "Icon", "selectedSubstrate": "Selected", "closeSubstrate": "Locked",
   "openningSubstrate": "Opening"%s}],
  "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
               {"name": "Selected", "active": false}, {"name": "Locked"},
               {"name": "Opening", "active": false}%s]})";

// The premium variant fills the last two slots with the parts label and its field; the simple one
// leaves them empty. Text longer than 1023 characters would be cut off by snprintf and no longer
// parse, so the buffer must grow with the template.
std::string itemTemplate(bool premium) {
  char text[1024];
  std::snprintf(text, sizeof text, kItemTemplate,
                premium ? "UiPremiumStoreItemView" : "UiSimpleStoreItemView",
                premium ? R"(, "partsTextField": "Parts")" : "",
                premium ? R"(, {"name": "Parts", "components": [{"type": "Text"}]})" : "");
  return text;
}

struct UiStoreItemViewProbe {
  // Looks for the roulette flag on entities of the whole game context, so it works for either
  // catalogue.
  static bool showing() {
    auto& marked = Contexts::sharedInstance().game.getGroup(GameMatcher::StoreItemRouleteVisual());
    return marked.count() > 0;
  }
};

// The store over a scene with both catalogue views, the price label and the HUD icon.
struct StoreViewsTest : ::testing::Test, gametest::StoreFixture {
  // Three simple items and one premium item of five parts. The templates and the config that
  // points to them are written here, ahead of the startStore() call in each test.
  StoreViewsTest() : StoreFixture(3, {5}) {
    assets.write("ui/simple.json", itemTemplate(false));
    assets.write("ui/premium.json", itemTemplate(true));
    assets.write(
        "config/resources.json",
        R"({"UiSimpleStoreItemTemplate": "ui/simple.json", "UiPremiumStoreItemTemplate": "ui/premium.json"})");
  }
  engine::Scene& scene() { return runtime->scene(); }
  template <class T>
  T& make(const std::string& name, engine::Transform* parent = nullptr) {
    return scene().createObject(name, parent).addComponent<T>();
  }
  // Builds a catalogue view with a content object that already holds a placeholder child, so that
  // a test can see whether old content is removed before the items are drawn.
  template <class View>
  View& catalogView(const std::string& name) {
    auto& view = make<View>(name);
    engine::GameObject& content = scene().createObject(name + "Content", &view.transform());
    scene().createObject("Placeholder", &content.transform());
    view.content = &content.transform();
    return view;
  }
  void runRoulette() {
    // The limit of 600 frames, ten seconds at 60 a second, ends the loop even if the flag stays
    // set.
    for (int f = 0; f < 600 && UiStoreItemViewProbe::showing(); ++f) frame();
  }
  // The item view drawn for an item.
  template <class View>
  View& viewOf(GameEntity& item) {
    // Matches by the entity's address. A missing view throws with the item's key, so the test
    // fails by name instead of using a null reference.
    for (View* view : scene().template findObjectsOfType<View>(true))
      if (view->item() == &item) return *view;
    throw std::logic_error("no view for " + item.dataKey().value);
  }
  // Calls the click handler directly, with the release point offset by `moved`: {0, 150} presses
  // at (300, 300) and releases at (300, 450). The frame afterwards lets the selection reach the
  // views.
  void click(UiStoreItemView& view, engine::Vector2 moved = {}) {
    engine::ui::PointerEvent event;
    event.pressPosition = {300, 300};
    event.position = event.pressPosition + moved;
    event.overPressTarget = true;
    view.onPointerClick(event);
    frame();
  }
};

TEST_F(StoreViewsTest, ItemViewsShowTheirItemsAndATapSelectsOnlyAnOwnedOne) {
  auto& simpleView = catalogView<UiSimpleStoreCatalogView>("Simple");
  auto& premiumView = catalogView<UiPremiumStoreCatalogView>("Premium");
  auto& price = make<UiSimpleStoreCatalogPriceView>("Price");
  price.priceTextField = &make<engine::ui::Text>("PriceText");
  auto& hud = make<UiSelectedBallSkinView>("Hud");
  hud.icon = &make<engine::ui::Image>("HudIcon");
  startStore();

  EXPECT_EQ(price.priceTextField->text, "Unlock\nRandom\n100");
  simpleCatalog().ReplaceStoreCatalogPrice(250);
  frame();
  EXPECT_EQ(price.priceTextField->text, "Unlock\nRandom\n250");

  // The placeholders went before the items came, and only they did.
  EXPECT_EQ(simpleView.content->children().size(), 3u);
  // Each content object began with one placeholder; had it stayed, the counts would be 4 and 2.
  EXPECT_EQ(premiumView.content->children().size(), 1u);
  EXPECT_TRUE(logged(tagged("Отрисовали элемент SimpleStoreItem_2 на UI")));
  auto& owned = viewOf<UiSimpleStoreItemView>(simple(0));
  auto& locked = viewOf<UiSimpleStoreItemView>(simple(1));
  EXPECT_EQ(owned.icon->sprite, "s0");
  EXPECT_TRUE(owned.selectedSubstrate->activeSelf());
  EXPECT_FALSE(owned.closeSubstrate->activeSelf());
  EXPECT_TRUE(locked.closeSubstrate->activeSelf());
  EXPECT_FALSE(locked.openningSubstrate->activeSelf());
  EXPECT_EQ(hud.icon->sprite, "s0");

  click(locked);  // a locked item: nothing changes on screen
  EXPECT_TRUE(owned.selectedSubstrate->activeSelf());
  EXPECT_FALSE(locked.selectedSubstrate->activeSelf());

  // Ownership alone makes the item selectable, so from here on the length of the movement decides
  // whether a click counts.
  simple(1).ReplaceStoreItemSold(true);
  click(locked, {0, 150});  // a swipe that ends on the item is not a tap
  EXPECT_FALSE(selected(simple(1)));
  // A movement of about 72 units, from 60 across and 40 up or down, still counts as a tap, while
  // the 150 above does not.
  click(locked, {60, -40});
  EXPECT_TRUE(locked.selectedSubstrate->activeSelf());
  EXPECT_FALSE(owned.selectedSubstrate->activeSelf());
  EXPECT_EQ(hud.icon->sprite, "s1");
}

TEST_F(StoreViewsTest, APremiumViewCountsItsPartsAndDropsThemWhenUnlocked) {
  catalogView<UiPremiumStoreCatalogView>("Premium");
  startStore();
  auto& view = viewOf<UiPremiumStoreItemView>(premium(0));
  EXPECT_EQ(view.partsTextField->text, "0/5 ");
  premium(0).ReplaceStorePremiumItemOpenParts(2);
  frame();
  EXPECT_EQ(view.partsTextField->text, "2/5 ");
  // Four of five parts, so that the next one completes the item.
  premium(0).ReplaceStorePremiumItemOpenParts(4);
  frame();
  openPremiumPart();
  EXPECT_TRUE(view.openningSubstrate->activeSelf()) << "the roulette lights the drawn item";
  // The last part is in and saved, but the view keeps its look until the roulette stops.
  EXPECT_TRUE(view.holding());
  EXPECT_TRUE(view.partsTextField->gameObject().activeSelf());
  EXPECT_EQ(view.partsTextField->text, "4/5 ");
  EXPECT_TRUE(view.closeSubstrate->activeSelf());
  EXPECT_FALSE(view.selectedSubstrate->activeSelf());
  // The held changes are applied together when the roulette ends: the parts label and the lock go,
  // and the selection appears.
  runRoulette();
  EXPECT_FALSE(view.holding());
  EXPECT_FALSE(view.partsTextField->gameObject().activeSelf());
  EXPECT_FALSE(view.closeSubstrate->activeSelf());
  EXPECT_TRUE(view.selectedSubstrate->activeSelf());
  EXPECT_FALSE(view.openningSubstrate->activeSelf());
}

// A bought ball: the new one stays locked and the old one selected while the highlight hops;
// both change in the frame the roulette stops, not before.
TEST_F(StoreViewsTest, ABoughtItemIsRevealedWhenTheRouletteStops) {
  catalogView<UiSimpleStoreCatalogView>("Simple");
  startStore();
  player().ReplacePlayerMoney(100);
  auto& old = viewOf<UiSimpleStoreItemView>(simple(0));
  buySimple();
  // Item 0 is owned from the start, so the draw can only have taken item 1 or item 2.
  GameEntity* bought = simple(1).storeItemSold().value ? &simple(1) : &simple(2);
  auto& drawn = viewOf<UiSimpleStoreItemView>(*bought);
  int frames = 0;
  // The checks run before each frame(), so they cover each state in which the flag is still set.
  // The loop leaves as soon as the flag clears, and the reveal is then checked without a further
  // frame.
  while (bought->isStoreItemRouleteVisual() && frames < 600) {
    EXPECT_TRUE(drawn.closeSubstrate->activeSelf()) << "frame " << frames;
    EXPECT_FALSE(drawn.selectedSubstrate->activeSelf()) << "frame " << frames;
    EXPECT_TRUE(old.selectedSubstrate->activeSelf()) << "frame " << frames;
    frame();
    ++frames;
  }
  // Converts frames to time at 60 a second, so the bounds mean 120 to 180 frames. A roulette that
  // ran into the limit would give 10 seconds and fail.
  const float seconds = float(frames) / 60;
  EXPECT_GE(seconds, 2.0f);
  EXPECT_LE(seconds, 3.0f);
  EXPECT_FALSE(drawn.closeSubstrate->activeSelf());
  EXPECT_TRUE(drawn.selectedSubstrate->activeSelf());
  EXPECT_FALSE(old.selectedSubstrate->activeSelf());
}

TEST_F(StoreViewsTest, ADestroyedViewIsNoLongerCalledNorLinked) {
  catalogView<UiSimpleStoreCatalogView>("Simple");
  startStore();
  auto& view = viewOf<UiSimpleStoreItemView>(simple(1));
  scene().destroyImmediate(view.gameObject());
  int empty = 0;
  // The entity of the destroyed view remains in the group with a null pointer, so code that walks
  // this group must check for null. One such entry is expected.
  for (UiEntity* e : contexts().ui.getGroup(UiMatcher::UiViewElement()).getEntities())
    empty += e->uiViewElement().value == nullptr;
  EXPECT_EQ(empty, 1);
  simple(1).ReplaceStoreItemSelected(true);  // its change event must not reach the view
  frame();
  EXPECT_FALSE(simple(1).hasStoreItemSelectedListener());
}

struct StoreScreenTest : StoreViewsTest {
  UiStoreScreen* screen = nullptr;
  engine::GameObject* camera = nullptr;
  // Puts the camera on page one at x = 0 and page two at x = 7.2, the distance a full slide
  // covers. Screens and their fields are set up before startStore().
  void build() {
    screen = &make<UiStoreScreen>("Store");
    camera = &scene().createObject("Camera");
    camera->transform().setPosition({0, 0, -10});
    auto& two = scene().createObject("PageTwo");
    two.transform().setPosition({7.2f, 0, 0});
    screen->_camera = &camera->transform();
    screen->screenOneTransform = &scene().createObject("PageOne").transform();
    screen->screenTwoTransform = &two.transform();
    screen->dotObject1 = &scene().createObject("Dot1", &screen->transform());
    screen->dotObject2 = &scene().createObject("Dot2", &screen->transform());
    screen->pages = &make<engine::ui::RectTransform>("Pages", &screen->transform());
    make<UiMainMenuScreen>("Menu");
    startStore();
  }
  // Writes the direction straight to the touch entity, without simulating a finger, and runs one
  // frame so that it is handled.
  void swipe(SwipeDirection direction) {
    contexts().input.touchDataEntity()->ReplaceTouchSwipeDirection(direction);
    frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  float cameraX() { return camera->transform().position().x; }
};

TEST_F(StoreScreenTest, SwipesSlideTheCameraBetweenThePagesAndSwapTheDots) {
  build();
  app().transitionStore(true);
  frames(2);
  ASSERT_TRUE(screen->gameObject().activeSelf());
  EXPECT_TRUE(screen->dotObject1->activeSelf());
  EXPECT_FALSE(screen->dotObject2->activeSelf());

  swipe(SwipeDirection::Right);  // a finger moved to the left
  frames(3);
  // Four frames after the swipe the camera must be under way but not there yet, which rules out
  // both a standstill and a jump.
  EXPECT_GT(cameraX(), 1.0f);
  EXPECT_LT(cameraX(), 7.2f) << "the camera eases in";
  frames(80);
  EXPECT_NEAR(cameraX(), 7.2f, 0.01f);
  // The slide changes x only; the camera has to keep its distance of 10 from the pages.
  EXPECT_NEAR(camera->transform().position().z, -10.0f, 1e-5f);
  EXPECT_FALSE(screen->dotObject1->activeSelf());
  EXPECT_TRUE(screen->dotObject2->activeSelf());
  EXPECT_EQ(screen->shownPage(), 1);
  // The page strip moves with the camera: its left anchor is at -1 on page two, and its right
  // anchor is back at 1 on page one.
  EXPECT_NEAR(screen->pages->anchorMin.x, -1.0f, 0.01f);

  // Vertical swipes must leave the page as it is.
  swipe(SwipeDirection::Up);
  swipe(SwipeDirection::Down);
  frames(10);
  EXPECT_NEAR(cameraX(), 7.2f, 0.01f);
  swipe(SwipeDirection::Left);
  frames(90);
  EXPECT_NEAR(cameraX(), 0.0f, 0.01f);
  EXPECT_TRUE(screen->dotObject1->activeSelf());
  EXPECT_NEAR(screen->pages->anchorMax.x, 1.0f, 0.01f);
}

TEST_F(StoreScreenTest, ASwipeWhileClosedPicksThePageTheStoreOpensOn) {
  build();
  app().transitionMainMenu(true);
  frame();
  // The direction is remembered while the store is closed, but the camera stays at 0 until the
  // store opens and then slides to 7.2.
  swipe(SwipeDirection::Right);
  frames(20);
  EXPECT_NEAR(cameraX(), 0.0f, 1e-5f) << "a closed store does not move";
  app().transitionStore(true);
  frames(90);
  EXPECT_NEAR(cameraX(), 7.2f, 0.01f);
  app().transitionMainMenu(true);
  frame();
  app().transitionStore(true);
  frames(5);
  EXPECT_EQ(screen->shownPage(), 1) << "the page survives closing and reopening";
}

}  // namespace
}  // namespace game
