// The casual player in a real game: it steers with one finger through the raw touch path,
// never faster than a person's finger, and a seed always plays the same way.
#include <algorithm>
#include <string>

#include "e2e_fixture.h"
#include "engine/input/recording.h"

namespace {

using e2e::Game;

// The touches of a recording, without its header (which names the seed).
std::string touches(const engine::InputRecording& recording) {
  const std::string lines = recording.toJsonLines();
  return lines.substr(lines.find('\n') + 1);
}

// Level 3 by the casual player for `frames` frames, its touches recorded.
engine::InputRecording casualRun(uint32_t seed, int frames) {
  engine::InputRecording recording;
  game::SessionOptions options = e2e::withAutopilot();
  options.player = game::PlayerKind::Casual;
  options.seed = seed;
  options.record = &recording;
  Game g(options);
  g.session->step();
  g.session->loadLevel(2);
  g.frames(frames);
  return recording;
}

TEST(CasualPlayer, DragsNoFasterThanAFingerAndTheSameForTheSameSeed) {
  constexpr int kFrames = 60 * 12;
  const engine::InputRecording run = casualRun(5, kFrames);
  // 1500 px/s on the 1280-high screen, at 60 frames a second.
  const float perFrame = 1500.0f / 60 * float(game::kScreenHeight) / 1280;
  bool down = false;
  engine::Vector2 finger;
  int moves = 0;
  float fastest = 0;
  for (int64_t frame = 1; frame <= run.lastFrame(); ++frame) {
    for (const engine::InputEvent& e : run.eventsAt(frame)) {
      using Type = engine::InputEvent::Type;
      if (e.type == Type::FingerDown) finger = e.position;
      if (e.type == Type::FingerDown || e.type == Type::FingerUp) down = e.type == Type::FingerDown;
      if (e.type != Type::FingerMove || !down) continue;
      fastest = std::max(fastest, engine::Vector2::distance(finger, e.position));
      finger = e.position;
      ++moves;
    }
  }
  EXPECT_GT(moves, 30) << "the casual player hardly steered";
  EXPECT_LE(fastest, perFrame + 0.01f);
  EXPECT_GT(fastest, perFrame / 4) << "its drags are never brisk";

  EXPECT_EQ(touches(casualRun(5, kFrames)), touches(run));
  EXPECT_NE(touches(casualRun(6, kFrames)), touches(run));
}

}  // namespace
