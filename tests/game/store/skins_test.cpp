/*
 * Checks that a skin changes the look of level objects without replacing them. The fixture writes
 * small materials, skins and a level. One test sells and taps store items and reads the ball's
 * material and the gate's template; the other applies a pan skin directly. A selected ball skin is
 * worn at once while the level waits, but during play it is held until the next load.
 */
#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "engine/scene.h"
#include "game/level/ball.h"
#include "game/level/gate.h"
#include "game/store/skins.h"
#include "store_fixture.h"

namespace game {
namespace {

struct SkinsTest : ::testing::Test, gametest::StoreFixture {
  // Red and blue tell the two ball skins apart. The pan skin has a part, Nowhere, with no
  // counterpart on the pan built below.
  SkinsTest() {
    assets.write("m/red.json", R"({"color": "#FF0000"})");
    assets.write("m/blue.json", R"({"color": "#0000FF"})");
    assets.write("skins/s1.json", R"({"name": "Ball", "components": [
      {"type": "MeshRenderer", "mesh": "Sphere", "material": "m/red.json"}]})");
    assets.write("skins/s2.json", R"({"name": "Ball", "components": [
      {"type": "MeshRenderer", "mesh": "Sphere", "material": "m/blue.json"}]})");
    assets.write("skins/p0.json", R"({"name": "PanSkin", "children": [
      {"name": "Floor", "components": [{"type": "MeshRenderer", "material": "m/blue.json", "color": "#00FF00"}]},
      {"name": "Nowhere", "components": [{"type": "MeshRenderer", "material": "m/red.json"}]}]})");
    assets.write("levels/level0.json", R"({"name": "Level 0", "children": [
      {"name": "Ball", "components": [{"type": "Sphere"}, {"type": "MeshRenderer", "mesh": "Sphere"}]},
      {"name": "Gate", "components": [{"type": "MultiplySphere", "sphereTemplate": "skins/s0.json"}]}]})");
  }
  // Searches the scene at each call, since a load may bring a new ball; do not keep the reference
  // across one.
  engine::MeshRenderer& ball() {
    return *runtime->scene()
                .findObjectOfType<Sphere>()
                ->gameObject()
                .getComponent<engine::MeshRenderer>();
  }
  void own(int i) {
    // The item must count as sold before the tap, so that the tap selects it.
    simple(i).ReplaceStoreItemSold(true);
    tap(simple(i));
  }
};

TEST_F(SkinsTest, TheSelectedBallSkinDressesTheWaitingLevelButNotOneBeingPlayed) {
  startStore();
  EXPECT_EQ(ball().material.path, "") << "the first skin authors no look";
  own(1);
  EXPECT_EQ(ball().material.path, "m/red.json");
  // The gate's template follows the skin as well, so that clones look like the ball they come
  // from.
  EXPECT_EQ(runtime->scene().findObjectOfType<MultiplySphere>()->sphereTemplate.path,
            "skins/s1.json");
  gameContext().currentGameEntity()->isGameStarted(true);
  // Selected during play: the ball stays red here and turns blue only after the load below.
  own(2);
  EXPECT_EQ(ball().material.path, "m/red.json");
  gameContext().currentGameEntity()->isGameStarted(false);
  level().ReplaceLevelLoadRequest(false);  // the next load
  frame();
  EXPECT_EQ(ball().material.path, "m/blue.json");
}

TEST_F(SkinsTest, APanSkinChangesThePartsItNamesAndNothingElse) {
  startStore();
  engine::Scene& scene = runtime->scene();
  engine::GameObject& pan = scene.createObject("Pan");
  pan.addComponent<engine::MeshRenderer>().color = engine::Color{1, 1, 0, 1};
  engine::GameObject& floor = scene.createObject("Floor", &pan.transform());
  floor.addComponent<engine::MeshRenderer>();
  // The parts are matched by name, so Floor gets its new material and color and Nowhere is passed
  // over.
  applyLook(
      pan,
      runtime->resources().load<engine::Prefab>("skins/p0.json")->objectTemplate().roots.front());
  auto& floorRenderer = *floor.getComponent<engine::MeshRenderer>();
  EXPECT_EQ(floorRenderer.material.path, "m/blue.json");
  EXPECT_EQ(floorRenderer.color, (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(pan.getComponent<engine::MeshRenderer>()->material.path, "");
  // The skin's root has no renderer, so the pan's own yellow stays.
  EXPECT_EQ(pan.getComponent<engine::MeshRenderer>()->color, (engine::Color{1, 1, 0, 1}));
}

}  // namespace
}  // namespace game
