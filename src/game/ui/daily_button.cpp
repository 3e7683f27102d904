/*
 * Keeps the daily button, its spinner and its tick in step with the state of the day's level,
 * which Update polls every frame. A press only asks for the daily level and sets starting_; a
 * later Update starts the game, once the level entity has no load request left.
 */
#include "game/ui/daily_button.h"

#include <cmath>

#include "engine/component_type.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "game/config/dbg.h"
#include "game/flow/level_systems.h"
#include "game/generated/contexts.h"
#include "game/levelgen/daily.h"

namespace game {

void registerDailyButtonTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, DailyButton, ENGINE_FIELD(button), ENGINE_FIELD(spinner),
                   ENGINE_FIELD(doneMark), ENGINE_FIELD(turnsPerSecond));
}

void DailyButton::Update() {
  DailyLevel& daily = dailyLevel();
  const DailyLevel::Status status = daily.status();
  // shownStatus_ starts at -1, which no status is expected to match, so each status is logged
  // once, when it is entered.
  if (int(status) != shownStatus_) {
    shownStatus_ = int(status);
    if (status == DailyLevel::Status::Ready) Dbg::Log("Daily level ready: " + daily.note());
    if (status == DailyLevel::Status::Unavailable)
      Dbg::LogWarning("No daily level today: " + daily.note());
  }
  const bool ready = status == DailyLevel::Status::Ready;
  // While the day's level is the one in place, the level label reads "DAILY" and PLAY plays
  // it: the button would only say so twice.
  if (auto* object = button.get()) object->setActive(ready && !daily.playing);
  if (auto* object = spinner.get()) {
    object->setActive(status == DailyLevel::Status::Making);
    // The dots fade one after the other round the ring.
    if (status == DailyLevel::Status::Making) {
      const auto& dots = object->transform().children();
      const double phase = engine::Time::unscaledTime() * turnsPerSecond;
      for (size_t i = 0; i < dots.size(); ++i) {
        auto* image = dots[i]->gameObject().getComponent<engine::ui::Image>();
        if (!image) continue;
        // Each dot trails the one before by an equal part of a turn. Only the fraction of lag
        // counts: 0 gives full opacity, 0.5 gives 0.6, and just below 1 gives nearly 0.2.
        const double lag = phase - double(i) / double(dots.size());
        image->color.a = float(0.2 + 0.8 * (1.0 - (lag - std::floor(lag))));
      }
    }
  }
  if (auto* mark = doneMark.get(); mark && ready) {
    const CivilDate day = daily.date();
    // The record is read again only when it or the day has changed. Both marks are stored only
    // once the player's data is there; until then the read is tried again each frame.
    if (readRecord_ != daily.recordChanges || markedDay_ != day) {
      const GameEntity* player = Contexts::sharedInstance().game.currentPlayerDataEntity();
      if (player && player->hasDataKey()) {
        readRecord_ = daily.recordChanges;
        markedDay_ = day;
        const auto record = DailyRecord::read(*player);
        won_ = record && record->date == dateText(day);
      }
    }
    mark->setActive(won_);
  }
  if (starting_) {
    Contexts& contexts = Contexts::sharedInstance();
    GameEntity* level = contexts.game.currentGameLevelEntity();
    // Starting while the load request is still on the entity would begin before the requested
    // level is in place, so starting_ stays set and the next frame looks again.
    if (level && !level->hasLevelLoadRequest()) {
      starting_ = false;
      startGameOrRetryLevelLoad(contexts);
    }
  }
}

void DailyButton::onPointerClick(const engine::ui::PointerEvent&) {
  Press();
}

bool DailyButton::Press() {
  // starting_ is tested first, so a second press during the wait does not call startDailyLevel
  // again.
  if (starting_ || !startDailyLevel()) return false;
  starting_ = true;
  Dbg::Log("Daily level: " + dailyLevelName(dailyLevel().date()));
  return true;
}

}  // namespace game
