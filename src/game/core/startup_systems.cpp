/*
 * Brings the game from empty contexts to the main menu. The first system sets up the single
 * entities and triggers the loading of the player's record and of both store catalogs. If the
 * player's record fails to load, the failure system fills in a new one and raises the success flag
 * itself, so both outcomes end in the completion system, which opens the menu and requests the
 * level.
 */
#include "game/core/startup_systems.h"

#include <fmt/format.h>

#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/store/store_systems.h"

namespace game {

// These flags stand for the single entities that the load methods below fetch and use without a
// null check, so they have to be set before either method runs.
InitializeGameSystem::InitializeGameSystem(Contexts& contexts) : contexts_(contexts) {
  contexts.state.isStaticAppState(true);
  GameContext& game = contexts.game;
  game.isStaticCurrentGameLevel(true);
  game.isStaticCurrentGame(true);
  game.isStaticCurrentPlayerData(true);
  game.isStaticAdsCompleteLevelReward(true);
  game.isStaticAdsPartStoreItemReward(true);
  game.isStaticAdsRevivalReward(true);
  game.isStaticAdsStoreReward(true);
  game.isStaticStoreSimpleCatalog(true);
  game.isStaticStorePremiumCatalog(true);
}

void InitializeGameSystem::StartLoadPlayerData() {
  GameEntity* player = contexts_.game.currentPlayerDataEntity();
  // The key goes on before the load is triggered, as it names the record to read.
  player->AddDataKey(RootConfig::Instance().gameSettings->playerDataKey);
  player->systemTriggerLoadData(true);
}

namespace {
// One routine serves both catalogs: the item type is a template parameter, and `addItem` is the
// entity method that attaches that type.
template <class Item>
void startLoadCatalog(GameContext& game, GameEntity& catalog, const char* key,
                      const std::vector<Item>& items,
                      GameEntity& (GameEntity::*addItem)(const Item*)) {
  catalog.AddDataKey(key);
  catalog.systemTriggerLoadData(true);
  for (size_t i = 0; i < items.size(); ++i) {
    // Each item gets its own entity and record, and is passed as a pointer into the
    // configuration's own list, not to a local copy.
    GameEntity* entity = game.createEntity();
    (entity->*addItem)(&items[i]);
    // The key is built from the item's position: a catalog key of "Shop" gives "ShopItem_0", then
    // "ShopItem_1". Reordering the configured items would therefore pair saved records with
    // different items.
    entity->AddDataKey(fmt::format("{0}Item_{1}", key, i));
    entity->systemTriggerLoadData(true);
  }
}
}  // namespace

void InitializeGameSystem::StartLoadStoreData() {
  GameContext& game = contexts_.game;
  const StoreCatalogStorage& store = *RootConfig::Instance().storeCatalogStorage;
  startLoadCatalog(game, *game.storeSimpleCatalogEntity(), StoreDataKeys::kSimpleCatalog,
                   store.SimpleStoreCatalog.items, &GameEntity::AddStoreSimpleItem);
  startLoadCatalog(game, *game.storePremiumCatalogEntity(), StoreDataKeys::kPremiumCatalog,
                   store.PremiumStoreCatalog.items, &GameEntity::AddStorePremiumItem);
}

PlayerDataLoadFailedSystem::PlayerDataLoadFailedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDataFailed()) {}

// A failed load is treated as a new player: the three values start at 0 and a save is triggered,
// so that the record exists next time.
void PlayerDataLoadFailedSystem::act(std::vector<GameEntity*>& entities) {
  for (GameEntity* player : entities) {
    player->AddPlayerTotalScore(0);
    player->AddPlayerGameLevel(0);
    player->AddPlayerMoney(0);
    player->systemTriggerSaveData(true);
    // Hands over to PlayerDataLoadCompleteSystem, which reacts to this flag; without it a new
    // player would never reach the main menu.
    player->systemTriggerLoadingDatasuccessful(true);
    Dbg::Log("Созданны новые данные игрока");
  }
}

PlayerDataLoadCompleteSystem::PlayerDataLoadCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDatasuccessful()),
      contexts_(contexts) {}

void PlayerDataLoadCompleteSystem::act(std::vector<GameEntity*>&) {
  // A record from elsewhere may lack a member; later steps read all three unchecked.
  GameEntity* player = contexts_.game.currentPlayerDataEntity();
  // Only missing members are filled in, so a record with money but no level keeps its money and
  // gets level 0. The save is triggered only when something was added.
  if (!player->hasPlayerTotalScore() || !player->hasPlayerGameLevel() ||
      !player->hasPlayerMoney()) {
    if (!player->hasPlayerTotalScore()) player->AddPlayerTotalScore(0);
    if (!player->hasPlayerGameLevel()) player->AddPlayerGameLevel(0);
    if (!player->hasPlayerMoney()) player->AddPlayerMoney(0);
    player->systemTriggerSaveData(true);
  }
  contexts_.state.appStateEntity()->transitionMainMenu(true);
  // The level is chosen by the player's progress, as after a won level: a player who quit
  // on the third level plays the third level again, not the first.
  contexts_.game.currentGameLevelEntity()->AddLevelLoadRequest(true);
}

}  // namespace game
