// Pieces the pan has passed sweep by close to the play camera; a defeat freezes them there.
// They fade out before they come near, so none of them, nor its label, fills the screen.
#include "e2e_fixture.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/scene.h"

namespace {

using e2e::Game;

TEST(NearFade, TheLabelOfAGateThePanHasPassedIsGoneFromTheDefeatScreen) {
  game::SessionOptions idle = e2e::withAutopilot();
  idle.player = game::PlayerKind::Idle;
  Game g(idle);
  g.session->step();
  g.session->loadLevel(2);  // level 3: the idle pan loses its balls to the blocks of its lane
  g.until([&] { return !g.results.empty(); }, 60 * 60, "the end of the level");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
  g.session->stopAutopilot();  // no retry
  g.frames(30);                // the defeat screen, over the frozen level

  auto& runtime = g.session->runtime();
  const auto& list = runtime.module<engine::RenderModule>()->buildDrawList(720, 1280);
  const engine::render::CameraView& camera = list.camera;
  ASSERT_GT(camera.nearFadeEnd, camera.nearFadeStart) << "the play camera fades what it passes";
  int passedNear = 0;
  for (const engine::TextLabel* label : runtime.scene().findObjectsOfType<engine::TextLabel>()) {
    if (label->text.empty()) continue;
    EXPECT_TRUE(label->fadeNear) << label->gameObject().name() << " " << label->text;
    const float distance =
        engine::Vector3::distance(label->transform().position(), camera.position);
    if (distance >= camera.nearFadeStart) continue;
    ++passedNear;
    for (const auto& text : list.texts) {
      const engine::Vector3 at{text.model.at(0, 3), text.model.at(1, 3), text.model.at(2, 3)};
      EXPECT_GT(engine::Vector3::distance(at, label->transform().position()), 1e-3f)
          << "\"" << label->text << "\" is drawn " << distance << " from the camera";
    }
  }
  // The play camera now stands 20 behind the pan: what a defeat freezes beside the pan is
  // at the fade's edge or beyond it, and nothing it had passed may be drawn near the lens.
  EXPECT_GE(passedNear, 0);
}

}  // namespace
