// Pieces the pan has passed sweep by close to the play camera; a defeat freezes them there.
// They fade out before they come near, so none of them, nor its label, fills the screen.
#include <vector>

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
  for (const engine::TextLabel* label : runtime.scene().findObjectsOfType<engine::TextLabel>()) {
    if (label->text.empty()) continue;
    EXPECT_TRUE(label->fadeNear) << label->gameObject().name() << " " << label->text;
    const float distance =
        engine::Vector3::distance(label->transform().position(), camera.position);
    if (distance >= camera.nearFadeStart) continue;
    for (const auto& text : list.texts) {
      const engine::Vector3 at{text.model.at(0, 3), text.model.at(1, 3), text.model.at(2, 3)};
      EXPECT_GT(engine::Vector3::distance(at, label->transform().position()), 1e-3f)
          << "\"" << label->text << "\" is drawn " << distance << " from the camera";
    }
  }
  // The play camera stands 20 behind the pan: what a defeat freezes beside the pan is at
  // the fade's edge or beyond it, so the loop above may meet no passed label. Bring one
  // into the fade, straight ahead of the lens, and send another past its end.
  std::vector<engine::TextLabel*> labels;
  for (engine::TextLabel* label : runtime.scene().findObjectsOfType<engine::TextLabel>())
    if (!label->text.empty() && label->fadeNear) labels.push_back(label);
  ASSERT_GE(labels.size(), 2u);
  const engine::render::CameraView view = camera;
  engine::TextLabel& nearLabel = *labels[0];
  engine::TextLabel& farLabel = *labels[1];
  nearLabel.transform().setPosition(view.position + view.forward * (view.nearFadeStart * 0.5f));
  farLabel.transform().setPosition(view.position + view.forward * (view.nearFadeEnd + 4));
  const auto& moved = runtime.module<engine::RenderModule>()->buildDrawList(720, 1280);
  auto drawn = [&](const engine::TextLabel& label) {
    for (const auto& text : moved.texts) {
      const engine::Vector3 at{text.model.at(0, 3), text.model.at(1, 3), text.model.at(2, 3)};
      if (text.text == label.text &&
          engine::Vector3::distance(at, label.transform().position()) < 1e-3f)
        return true;
    }
    return false;
  };
  EXPECT_FALSE(drawn(nearLabel)) << "\"" << nearLabel.text << "\" in the fade is drawn";
  EXPECT_TRUE(drawn(farLabel)) << "\"" << farLabel.text << "\" past the fade is not drawn";
}

}  // namespace
