#pragma once
// The game's console commands, on the console object. Each goes through the requests the
// game's own systems and buttons use (a level load request, a money reward request, a
// state transition), never around them, so what a command does is what play would do.
#include <string>
#include <vector>

#include "engine/script.h"
#include "game/generated/contexts.h"

namespace engine {
class ComponentRegistry;
}

namespace game {

class GameConsoleCommands : public engine::Script {
 public:
  void LevelLoad(int index);
  void LevelRestart();
  void MoneyAdd(int amount);
  void StoreUnlock();
  void AdsReward(const std::string& reward);
  void TimeScale(float scale);
  void BallsAdd(int count);
  void HapticsSet(const std::string& value);
  void PrefsList();
  void PrefsClear();

  void Update() override;

 private:
  // Money requests made here, destroyed once the reward system has paid them.
  std::vector<GameEntity*> moneyRequests_;
};

// The script type and its console commands.
void registerGameConsoleCommandTypes(engine::ComponentRegistry& registry);

}  // namespace game
