/*
 * Mirrors the shared ball count on screen and declares defeat once it is 0 or less. Setting
 * isFinish freezes the display, not the defeat check.
 */
#include "game/level/score.h"

#include <string>

#include "engine/component_type.h"
#include "game/level/defeat.h"
#include "game/level/shared_state.h"

namespace game {

void registerScoreTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, ScoreCounter, ENGINE_FIELD(scoreText), ENGINE_FIELD(scorePop));
}

void ScoreCounter::show() {
  const int score = levelPlay().scoreCounter.score;
  // Called every frame, so an unchanged count must neither pop nor rewrite the text.
  if (score == shown_) return;
  // The first count shown is no change; later ones pop.
  if (shown_ >= 0 && scorePop) scorePop->pop();
  shown_ = score;
  if (scoreText) scoreText->setText(std::to_string(score));
}

void ScoreCounter::Start() {
  show();
}

void ScoreCounter::Update() {
  if (!levelPlay().scoreCounter.isFinish) show();
  if (levelPlay().scoreCounter.score <= 0) level::declareDefeat("ScoreCounter");
}

}  // namespace game
