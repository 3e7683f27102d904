#pragma once
// The ball counter: it shows the ball count and loses the level when no ball is left.
#include "engine/anim/tweener.h"
#include "engine/script.h"
#include "engine/ui/ui.h"

namespace game {

class ScoreCounter : public engine::Script {
 public:
  // The ball count and the finish flag it shows: levelPlay().scoreCounter (shared_state.h).
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::Tweener> scorePop;  // optional: pops when the shown count changes

  void Start() override;
  void Update() override;

 private:
  void show();
  int shown_ = -1;
};

// Registers this file's scripts (called by registerGameTypes).
void registerScoreTypes(engine::ComponentRegistry& registry);

}  // namespace game
