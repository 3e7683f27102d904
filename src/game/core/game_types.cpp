/*
 * Gathers the registration functions of the engine and the game's modules in one place, so that a
 * single call makes their component types known. The engine's own types go first, then each
 * module's function is handed by address to the shared registry. Modules keep their type lists to
 * themselves: this code knows only the function names.
 */
#include "game/core/game_types.h"

#include "engine/component_type.h"
#include "engine/setup/engine_types.h"
#include "game/ads/ad_reward_views.h"
#include "game/console/console.h"
#include "game/console/game_commands.h"
#include "game/core/game_core.h"
#include "game/input/ui_button.h"
#include "game/level/ball.h"
#include "game/level/block.h"
#include "game/level/bouncer.h"
#include "game/level/camera.h"
#include "game/level/collector.h"
#include "game/level/drag_sampler.h"
#include "game/level/finish.h"
#include "game/level/finish_watch.h"
#include "game/level/gate.h"
#include "game/level/level_buttons.h"
#include "game/level/level_info.h"
#include "game/level/pan.h"
#include "game/level/pan_obstacle.h"
#include "game/level/piece_sound.h"
#include "game/level/playfield.h"
#include "game/level/score.h"
#include "game/level/victory.h"
#include "game/level/wall.h"
#include "game/level/world.h"
#include "game/level/zone.h"
#include "game/pool/pool.h"
#include "game/store/store_views.h"
#include "game/ui/celebration.h"
#include "game/ui/daily_button.h"
#include "game/ui/views.h"

namespace game {

// A new module with scene scripts needs its own include line here; declaring its registration
// function in a header does not connect it to the registry.
void registerGameTypes() {
  engine::registerEngineTypes();
  // This is the one shared instance, taken by reference, so the lines below add to the registry
  // itself and not to a copy.
  engine::ComponentRegistry& registry = engine::ComponentRegistry::instance();
  registry.include(&registerGameCoreTypes);
  registry.include(&registerUiButtonTypes);
  registry.include(&registerViewTypes);
  registry.include(&registerCelebrationTypes);
  registry.include(&registerDailyButtonTypes);
  registry.include(&registerAdRewardViewTypes);
  registry.include(&registerBallTypes);
  registry.include(&registerGateTypes);
  registry.include(&registerWallTypes);
  registry.include(&registerBlockTypes);
  registry.include(&registerZoneTypes);
  registry.include(&registerBouncerTypes);
  registry.include(&registerCollectorTypes);
  registry.include(&registerPieceSoundTypes);
  registry.include(&registerDragSamplerTypes);
  registry.include(&registerPlayfieldTypes);
  registry.include(&registerPanTypes);
  registry.include(&registerWorldTypes);
  registry.include(&registerCameraTypes);
  registry.include(&registerScoreTypes);
  registry.include(&registerFinishTypes);
  registry.include(&registerVictoryTypes);
  registry.include(&registerFinishWatchTypes);
  registry.include(&registerPanObstacleTypes);
  registry.include(&registerLevelButtonTypes);
  registry.include(&registerLevelInfoTypes);
  registry.include(&registerPoolTypes);
  registry.include(&registerStoreTypes);
  registry.include(&registerConsoleTypes);
  // Does more than name a script type: the same function declares the console commands, so without
  // this line names such as level.load would not be declared.
  registry.include(&registerGameConsoleCommandTypes);
}

}  // namespace game
