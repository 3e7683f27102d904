// The level progress bar: the game writes LevelProgress from the world's travel towards its
// final stop, so a played level goes from empty to full and a reload starts empty again.
#include "e2e_fixture.h"
#include "engine/ui/ui.h"

namespace {

using e2e::Game;
using e2e::withAutopilot;

TEST(LevelProgress, FillsFromEmptyToFullAsLevelOneIsPlayed) {
  Game g(withAutopilot());
  float last = 0, first = -1;
  bool steady = true;  // never goes back while the level is played
  g.until(
      [&] {
        if (g.level().hasLevelProgress()) {
          float value = g.level().levelProgress().value;
          if (first < 0) first = value;
          steady = steady && value >= last;
          last = value;
        }
        return !g.results.empty();
      },
      60 * 60, "the end of level 1");
  EXPECT_EQ(first, 0.0f);
  EXPECT_TRUE(steady);
  EXPECT_FLOAT_EQ(last, 1.0f);
  const engine::ui::Slider* bar = nullptr;
  for (auto* o : g.session->runtime().scene().objects())
    if (auto* view = o->getComponent<game::UiLevelProgressView>()) bar = view->slider.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->value, 1.0f);

  g.until([&] { return g.level().levelProgress().value == 0.0f; }, 60 * 30,
          "an empty bar for the next level");
}

}  // namespace
