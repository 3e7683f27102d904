// The store over the shipped assets: the shopping autopilot earns, buys and selects a ball
// skin; the selection survives a restart on the same saved data, and the next level's balls
// wear it.
#include "e2e_fixture.h"
#include "engine/render/components.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "game/level/ball.h"
#include "game/level/gate.h"
#include "game/store/store_views.h"

namespace {

using e2e::Game;

constexpr int64_t kLevelFrames = 60 * 60;

game::GameEntity* selectedSimpleItem(Game& g) {
  for (game::GameEntity* item :
       g.contexts().game.getGroup(game::GameMatcher::StoreSimpleItem()).getEntities())
    if (item->storeItemSelected().value) return item;
  return nullptr;
}

// The material a ball skin gives its ball, as the skin prefab authors it.
std::string skinMaterial(const std::string& skin) {
  auto prefab = engine::Resources::current().load<engine::Prefab>(skin);
  for (const engine::TemplateComponent& c : prefab->objectTemplate().roots.front().components) {
    if (c.type->name() != "MeshRenderer") continue;
    for (const engine::TemplateValue& v : c.values)
      if (v.field->name == "material") return v.value.get<std::string>();
  }
  return "";
}

TEST(Store, TheShopperBuysASkinThatTheNextProcessAndItsBallsKeep) {
  auto prefs = std::make_shared<engine::MemoryPreferenceStore>();
  std::string boughtKey, skin;
  {
    game::SessionOptions o;
    o.autopilot = o.shop = true;
    o.prefs = prefs;
    Game g(o);
    g.until([&] { return g.showing<game::UiStoreScreen>(); }, 6 * kLevelFrames, "a store visit");
    const int price = g.contexts().game.storeSimpleCatalogEntity()->storeCatalogPrice().value;
    const int before = g.player().playerMoney().value;
    EXPECT_GE(before, price);
    game::GameEntity* previous = selectedSimpleItem(g);
    ASSERT_NE(previous, nullptr);
    g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 1200, "the way back");
    EXPECT_EQ(g.player().playerMoney().value, before - price);
    EXPECT_EQ(g.session->autopilot()->storeVisits(), 1);
    game::GameEntity* bought = selectedSimpleItem(g);
    ASSERT_NE(bought, nullptr);
    ASSERT_NE(bought, previous);
    EXPECT_TRUE(bought->storeItemSold().value);
    EXPECT_FALSE(previous->storeItemSelected().value);
    EXPECT_TRUE(previous->storeItemSold().value);
    boughtKey = bought->dataKey().value;
    skin = bought->storeSimpleItem().value->template_;
    bool logged = false;
    for (auto& m : g.log)
      logged |= m.text.find("Предмет " + boughtKey + " получен") != std::string::npos;
    EXPECT_TRUE(logged);
    g.frames(2);  // the saves of the last frames
    EXPECT_EQ(prefs->getString(boughtKey),
              "{\"Core.Components.StoreItemSelectedComponent\":true,"
              "\"Core.Components.StoreItemSoldComponent\":true}");
  }

  game::SessionOptions o;
  o.autopilot = true;
  o.prefs = prefs;
  Game g(o);
  g.frames(1);
  game::GameEntity* selected = selectedSimpleItem(g);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->dataKey().value, boughtKey);
  const std::string material = skinMaterial(skin);
  ASSERT_FALSE(material.empty());
  engine::GameObject* level = g.level().levelObject().value.get();
  ASSERT_NE(level, nullptr);
  for (game::MultiplySphere* gate : level->getComponentsInChildren<game::MultiplySphere>(true))
    EXPECT_EQ(gate->sphereTemplate.path, skin);
  // Into the level: the balls on the pan and the ones the gates made wear the skin (or the
  // grey of a ball that touched a wall).
  g.until([&] { return g.contexts().game.currentGameEntity()->isGameStarted(); }, 600, "play");
  g.frames(6 * 60);
  int balls = 0, skinned = 0;
  for (game::Sphere* ball : g.session->runtime().scene().findObjectsOfType<game::Sphere>()) {
    auto* renderer = ball->gameObject().getComponent<engine::MeshRenderer>();
    ++balls;
    skinned += renderer->material.path == material ||
               renderer->material.path == "prefabs/materials/ball_touched.json";
  }
  EXPECT_GT(balls, 1);
  EXPECT_EQ(skinned, balls);
  auto* hud = g.session->runtime().scene().findObjectOfType<game::UiSelectedBallSkinView>(true);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->icon->sprite, game::spriteName(selected->storeSimpleItem().value->IconImage));
}

// The shipped pan page: the default pan, owned and selected from the start, comes first and
// is a presentation card (the game's objects are as they were); the locked pans show their
// parts on a bar.
TEST(Store, ThePanPageShowsTheDefaultPanFirstAndSelected) {
  Game g;
  g.frames(2);
  auto views = g.session->runtime().scene().findObjectsOfType<game::UiPremiumStoreItemView>(true);
  ASSERT_EQ(views.size(), 4u);
  int defaults = 0;
  for (game::UiPremiumStoreItemView* view : views) {
    const bool isDefault = view->item()->storePremiumItem().value->isSold;
    defaults += isDefault;
    EXPECT_EQ(view->gameObject().presentation(), isDefault) << view->item()->dataKey().value;
    auto* rect = view->gameObject().getComponent<engine::ui::RectTransform>();
    ASSERT_NE(rect, nullptr);
    if (isDefault) {
      EXPECT_TRUE(view->selectedSubstrate->activeSelf());
      EXPECT_FALSE(view->closeSubstrate->activeSelf());
      EXPECT_LT(rect->anchoredPosition.x, 0) << "the first cell, top left";
      for (game::UiPremiumStoreItemView* other : views)
        EXPECT_GE(
            rect->anchoredPosition.y,
            other->gameObject().getComponent<engine::ui::RectTransform>()->anchoredPosition.y);
    } else {
      EXPECT_FALSE(view->selectedSubstrate->activeSelf());
      EXPECT_TRUE(view->closeSubstrate->activeSelf());
      ASSERT_TRUE(view->partsBar);
      EXPECT_TRUE(view->partsBar->gameObject().activeSelf());
      EXPECT_EQ(view->partsTextField->text, "0/" + std::to_string(view->totalParts) + " ");
    }
  }
  EXPECT_EQ(defaults, 1);
}

}  // namespace
