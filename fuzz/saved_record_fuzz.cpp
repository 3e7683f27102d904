// The saved-record loader: any stored text either loads or is kept aside as corrupt, and
// what loads holds no impossible progress (a negative level is mended to 0).
#include <memory>
#include <string>

#include "engine/runtime.h"
#include "fuzz/fuzz_target.h"
#include "game/data/data_storage_systems.h"

PANROLL_FUZZ_TARGET(saved_record) {
  static engine::Runtime runtime;  // owns the preference store (in memory)
  static engine::RuntimeScope current(runtime);
  static game::Contexts contexts;
  static game::DataStorageGroupSystems storage{contexts};
  static game::GameCleanupSystems cleanup{contexts};

  engine::Prefs::install(nullptr);  // a fresh store: no corrupt copies pile up
  engine::Prefs::SetString("playerData", std::string(reinterpret_cast<const char*>(data), size));
  game::GameEntity* player = contexts.game.createEntity();
  player->AddDataKey("playerData");
  player->systemTriggerLoadData(true);
  storage.execute();
  if (player->systemTriggerLoadingDatasuccessful() == player->systemTriggerLoadingDataFailed())
    fuzzing::invariantBroken();
  // Money and score take any int as saved; a negative level would index the level list.
  if (player->hasPlayerGameLevel() && player->playerGameLevel().value < 0)
    fuzzing::invariantBroken();
  if (player->systemTriggerLoadingDatasuccessful()) {
    // What loaded saves and loads again.
    engine::Prefs::SetString("again", game::SaveDataSystem::recordOf(*player));
    game::GameEntity* again = contexts.game.createEntity();
    again->AddDataKey("again");
    again->systemTriggerLoadData(true);
    storage.execute();
    if (!again->systemTriggerLoadingDatasuccessful()) fuzzing::invariantBroken();
    again->destroy();
  }
  player->destroy();
  cleanup.cleanup();
  return 0;
}
