// The levels' short-lived effects go through the pool in a real game: gate flashes while
// the balls multiply, confetti at the finish, all reused rather than made anew.
#include "e2e_fixture.h"
#include "engine/scene.h"
#include "game/pool/pool.h"

namespace {

using e2e::Game;
using e2e::withAutopilot;

TEST(PoolEffects, LevelOneFlashesItsGatesAndThrowsConfettiThroughThePool) {
  Game g(withAutopilot());
  auto count = [&](const std::string& name) {
    int n = 0;
    for (auto* o : g.session->runtime().scene().objects()) n += o->name() == name;
    return n;
  };
  int flashesSeen = 0;
  g.until(
      [&] {
        flashesSeen = std::max(flashesSeen, count("GateFlash"));
        return !g.results.empty();
      },
      60 * 60, "the end of level 1");
  g.frames(300);  // the confetti's lifetime runs out
  EXPECT_GT(flashesSeen, 0);
  EXPECT_EQ(count("ConfettiPiece"), 6);
  auto& pool = game::GamePoolService::Instance();
  EXPECT_EQ(pool.waiting("ConfettiPiece"), 6u);
  EXPECT_EQ(pool.waiting("GateFlash"), size_t(count("GateFlash")));
  for (auto* o : g.session->runtime().scene().objects()) {
    if (o->name() == "GateFlash" || o->name() == "ConfettiPiece") {
      EXPECT_EQ(o->transform().parent()->gameObject().name(), "MainPoolParent");
    }
  }
}

}  // namespace
