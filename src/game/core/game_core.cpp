#include "game/core/game_core.h"

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/ads/ad_reward_systems.h"
#include "game/ads/advertisement_systems.h"
#include "game/analytics/analytic_systems.h"
#include "game/audio/audio_systems.h"
#include "game/config/config.h"
#include "game/core/faults.h"
#include "game/core/startup_systems.h"
#include "game/data/data_storage_systems.h"
#include "game/flow/level_systems.h"
#include "game/input/input_systems.h"
#include "game/pool/pool.h"
#include "game/store/skins.h"
#include "game/store/store_systems.h"
#include "game/ui/views.h"

namespace game {

void registerGameCoreTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, GameCore);
}

ApplicationStartGroupSystems::ApplicationStartGroupSystems(Contexts& contexts) {
  add<InitializeGameSystem>(contexts);
  add<InitializeStaticUiElementSystem>(contexts);
  add<PlayerDataLoadFailedSystem>(contexts);
  add<PlayerDataLoadCompleteSystem>(contexts);
  add<LoadDataSimpleStoreItemFailSystem>(contexts);
  add<LoadDataSimpleStoreItemCompleteSystem>(contexts);
  add<LoadDataPremiumStoreItemFailSystem>(contexts);
  add<LoadDataPremiumStoreItemCompleteSystem>(contexts);
  add<AdsInitializeRewardGameSystem>(contexts);
}

GameCoreSystems::GameCoreSystems(Contexts& contexts) {
  add<DataStorageGroupSystems>(contexts);
  add<EditorInputSystem>(contexts);
  add<InputGroupSystems>(contexts);
  // After the ad buttons and before the game loop, so that a rewarded result reaches the
  // transition listeners in the frame of the tap.
  add<ads::AdvertisementsGroupSystems>(contexts);
  add<ApplicationStartGroupSystems>(contexts);
  add<GameLoopGroupSystems>(contexts);
  // After the level load: a new level attempt offers the revival again.
  add<AdsRevivalOfferResetSystem>(contexts);
  // Right after the game loop, so that completing a level pays in the same frame.
  add<GiveMoneyRewardToPlayerSystem>(contexts);
  // A purchase, its selection and the views' updates all happen in the frame of the tap.
  add<PurchaseSimpleStoreRandomItemSystem>(contexts);
  add<PurchasePremiumStoreRandomItemSystem>(contexts);
  add<UnlockRandomStoreItemVisualSystem>(contexts);
  add<SelectStoreItemSystem>(contexts);
  add<ApplySelectedSkinsSystem>(contexts);
  // After the game loop, whose transitions and GameStarted the music and sounds follow.
  add<AudioGroupSystems>(contexts);
  // After the transitions too: a level that starts or ends is reported in that frame.
  add<AnalyticGroupSystems>(contexts);
  // Before the Game events, so that a released object and its entity go in the same frame.
  add<PoolSystemGroup>(contexts);
  add<GameEventSystems>(contexts);
  add<GameCleanupSystems>(contexts);
}

void GameCore::Awake() {
  engine::Time::setTargetFrameRate(60);
  _contexts = &Contexts::sharedInstance();
  try {
    RootConfig::Initialize();
    // The systems read the sections outside the root too (the analytics settings).
    _gameCoreSystems = std::make_unique<GameCoreSystems>(*_contexts);
  } catch (const std::exception& error) {
    // Without its configuration the game has no schedule: it stays idle with the notice.
    _gameCoreSystems.reset();
    Faults::report(FaultKind::StartUp, error.what());
    return;
  }
  // A store that can only be read: the game plays, and the player is told up front.
  if (std::string reason = engine::Prefs::store().notKeptReason(); !reason.empty())
    Faults::report(FaultKind::Save, reason);
}

void GameCore::Start() {
  if (_gameCoreSystems) _gameCoreSystems->initialize();
}

void GameCore::Update() {
  if (!_gameCoreSystems) return;
  _gameCoreSystems->execute();
  _gameCoreSystems->cleanup();
}

void GameCore::OnDestroy() {
  if (_gameCoreSystems) _gameCoreSystems->tearDown();
  _gameCoreSystems.reset();
  // Objects still linked to entities (the store's item views, pooled effects) let go of
  // them while they exist: the contexts go next.
  forgetPooledEntities();
  for (engine::GameObject* object : gameObject().scene().objects())
    if (object->entity()) object->unlinkEntity();
  // The entities hold listeners that point into this scene's views; a reloaded scene starts
  // from fresh contexts instead of calling destroyed views.
  Contexts::resetSharedInstance();
  _contexts = nullptr;
}

void GameCore::OnApplicationFocus(bool focused) {
  _contexts->analytic.createEntity()->AddApplicationFocusEvent(focused);
}

void GameCore::OnApplicationPause(bool paused) {
  _contexts->analytic.createEntity()->AddApplicationPauseEvent(paused);
}

}  // namespace game
