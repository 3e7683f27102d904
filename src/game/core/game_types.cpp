#include "game/core/game_types.h"

#include "engine/component_type.h"
#include "engine/setup/engine_types.h"
#include "game/ads/ad_reward_views.h"
#include "game/console/console.h"
#include "game/console/game_commands.h"
#include "game/core/game_core.h"
#include "game/input/ui_button.h"
#include "game/level/finish_scripts.h"
#include "game/level/level_info.h"
#include "game/level/pan_scripts.h"
#include "game/level/sphere_scripts.h"
#include "game/pool/pool.h"
#include "game/store/store_views.h"
#include "game/ui/celebration.h"
#include "game/ui/daily_button.h"
#include "game/ui/views.h"

namespace game {

void registerGameTypes() {
  engine::registerEngineTypes();
  engine::ComponentRegistry& registry = engine::ComponentRegistry::instance();
  registry.include(&registerGameCoreTypes);
  registry.include(&registerUiButtonTypes);
  registry.include(&registerViewTypes);
  registry.include(&registerCelebrationTypes);
  registry.include(&registerDailyButtonTypes);
  registry.include(&registerAdRewardViewTypes);
  registry.include(&registerSphereScriptTypes);
  registry.include(&registerPanScriptTypes);
  registry.include(&registerFinishScriptTypes);
  registry.include(&registerLevelInfoTypes);
  registry.include(&registerPoolTypes);
  registry.include(&registerStoreTypes);
  registry.include(&registerConsoleTypes);
  registry.include(&registerGameConsoleCommandTypes);
}

}  // namespace game
