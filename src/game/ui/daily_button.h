#pragma once
// The main menu's DAILY button: a spinner while the level of the day is being made, the
// button once it is ready (with a tick when the day is already won), nothing when none
// could be made. A press plays the day's level in place of the player's.
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/script.h"
#include "engine/ui/ui.h"
#include "game/levelgen/daily.h"

namespace game {

class DailyButton : public engine::Script, public engine::ui::PointerHandler {
 public:
  engine::Handle<engine::GameObject> button;    // shown once the level is ready
  engine::Handle<engine::GameObject> spinner;   // shown while it is made; its child images spin
  engine::Handle<engine::GameObject> doneMark;  // on the button once the day is won
  float turnsPerSecond = 1.2f;

  void Update() override;
  void onPointerClick(const engine::ui::PointerEvent& event) override;
  // What a press does (the autopilot and tests press without a pointer): starts the day's
  // level; false when it is not ready.
  bool Press();

 private:
  int shownStatus_ = -1;
  int readRecord_ = -1;  // the DailyLevel::recordChanges the done mark was set for
  CivilDate markedDay_;  // and the day: a new day starts unmarked
  bool won_ = false;
  bool starting_ = false;  // pressed: the game starts once the day's level is in the scene
};

void registerDailyButtonTypes(engine::ComponentRegistry& registry);

}  // namespace game
