/*
 * Creates the analytics services and turns level progress into events. The service systems put
 * their service into the analytic context when constructed and start it in the initialize phase.
 * LevelAnalyticEventSystem reacts to the Game, Victory and Defeat transitions and keeps the facts
 * of the running level in started_. It hands AppMetrica its events as entities, which the listener
 * systems send and destroy, but calls Firebase directly.
 */
#include "game/analytics/analytic_systems.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/data/savable.h"
#include "game/level/level_info.h"
#include "game/level/revival.h"
#include "game/level/shared_state.h"
#include "game/level/world.h"

namespace game {

// A null context turns the system off: no service is made here, and initialize() does nothing.
InitializeAppMetricaSystem::InitializeAppMetricaSystem(AnalyticContext* context)
    : context_(context) {
  if (!context_) return;
  engine::Resources& resources = engine::Resources::current();
  AppMetricaSettings settings;
  // The asset is optional, so its existence is checked before loading; without it the
  // default-constructed settings are used.
  if (resources.exists(AppMetricaSettings::kAssetPath))
    settings = *resources.load<AppMetricaSettings>(AppMetricaSettings::kAssetPath);
  context_->SetAppMetricaService(std::make_shared<AppMetricaService>(std::move(settings)));
}

void InitializeAppMetricaSystem::initialize() {
  if (context_) context_->appMetricaService().value->Initialize();
}

// The base class does the sending; this constructor only supplies the event to watch, how to read
// its parameters and which service method takes them. The lambda must capture nothing, because
// Read is a plain function pointer.
AppMetricaLevelStartEventListenerSystem::AppMetricaLevelStartEventListenerSystem(
    AnalyticContext& context)
    : AppMetricaEventListenerSystem(
          context, AnalyticMatcher::AppMetricaLevelStartEvent(),
          [](const AnalyticEntity& e) -> const EventLevelStartParameters& {
            return e.appMetricaLevelStartEvent().value;
          },
          &IAppMetricaService::EventLevelStart) {}

AppMetricaLevelFinishEventListenerSystem::AppMetricaLevelFinishEventListenerSystem(
    AnalyticContext& context)
    : AppMetricaEventListenerSystem(
          context, AnalyticMatcher::AppMetricaLevelFinishEvent(),
          [](const AnalyticEntity& e) -> const EventLevelFinishParameters& {
            return e.appMetricaLevelFinishEvent().value;
          },
          &IAppMetricaService::EventLevelFinish) {}

ReportPauseSystem::ReportPauseSystem(AnalyticContext& context)
    : ecs::ReactiveSystem<AnalyticEntity>(context, AnalyticMatcher::ApplicationPauseEvent()),
      context_(context) {}

void ReportPauseSystem::act(std::vector<AnalyticEntity*>& entities) {
  for (AnalyticEntity* entity : entities)
    context_.appMetricaService().value->ReportPause(entity->applicationPauseEvent().value);
}

InitializeFacebookSystem::InitializeFacebookSystem(AnalyticContext* context) : context_(context) {
  if (context_) context_->SetFacebookService(std::make_shared<FacebookSDK>());
}

void InitializeFacebookSystem::initialize() {
  if (context_) context_->facebookService().value->Initialize();
}

InitializeFirebaseSystem::InitializeFirebaseSystem(AnalyticContext* context) : context_(context) {
  if (context_) context_->SetFirebaseService(std::make_shared<FirebaseService>());
}

void InitializeFirebaseSystem::initialize() {
  if (!context_) return;
  AnalyticContext& context = *context_;
  // The success callback holds the context by reference, so the context must outlive the
  // initialization. The initialized flag is set only on success; a failure just logs a warning and
  // leaves the flag alone.
  context.firebaseService().value->Initialize(
      [&context] { context.firebaseServiceEntity()->isFirebaseServiceInitialized(true); },
      [](const std::string&) { Dbg::LogWarning("Firebase service initialized failed!"); });
}

InitializingFirebaseCompleteSystem::InitializingFirebaseCompleteSystem(AnalyticContext& context)
    : ecs::ReactiveSystem<AnalyticEntity>(context, AnalyticMatcher::FirebaseServiceInitialized()) {}

// --- level events -----------------------------------------------------------------------

LevelAnalyticEventSystem::LevelAnalyticEventSystem(Contexts& contexts)
    : ecs::ReactiveSystem<StateEntity>(contexts.state,
                                       {{StateMatcher::Game(), ecs::GroupEvent::Added},
                                        {StateMatcher::Victory(), ecs::GroupEvent::Added},
                                        {StateMatcher::Defeat(), ecs::GroupEvent::Added}}),
      contexts_(contexts) {}

// The start is handled before the end, so if an entity carries both transitions by the time this
// runs, the finish belongs to the level just started. Victory takes precedence over defeat, which
// keeps one entity from reporting both.
void LevelAnalyticEventSystem::act(std::vector<StateEntity*>& entities) {
  for (StateEntity* app : entities) {
    if (app->transitionGame()) levelStarted();
    if (app->transitionVictory()) {
      levelEnded(true);
    } else if (app->transitionDefeat()) {
      levelEnded(false);
    }
  }
}

// May return null, so callers check the result before sending. Only the Firebase event is skipped
// then; the AppMetrica entity is created either way.
FirebaseAnalyticEvents* LevelAnalyticEventSystem::firebase() const {
  AnalyticContext& analytic = contexts_.analytic;
  // An SDK that is not ready drops the event, as a live one would.
  if (!analytic.hasFirebaseService()) return nullptr;
  return analytic.firebaseService().value->firebaseAnalyticEvents();
}

// Takes a snapshot of the level for the start event and for the finish that follows. The current
// level entity and the player data entity must exist by now, but the level object may be missing:
// the name and difficulty are then empty, the type is "simple" and the travel is 0.
void LevelAnalyticEventSystem::levelStarted() {
  GameContext& game = contexts_.game;
  GameEntity* levelEntity = game.currentGameLevelEntity();
  const engine::GameObject* level =
      levelEntity->hasLevelObject() ? levelEntity->levelObject().value.get() : nullptr;
  const auto* info = level ? level->getComponent<LevelInfo>() : nullptr;
  const int playerLevel = game.currentPlayerDataEntity()->playerGameLevel().value;
  const int count = static_cast<int>(RootConfig::Instance().levelStorage->Levels.size());

  StartedLevel started;
  started.number = saturatingAdd(playerLevel, 1);
  // The loop is how many times the player has been through the whole level list: with 5 levels and
  // a stored player level of 12, the number is 13 and the loop is 12 / 5 = 2. An empty list gives
  // loop 0 instead of a division by zero.
  started.facts = {started.number,
                   level ? level->name() : std::string(),
                   count,
                   info ? info->levelDifficulty : std::string(),
                   count > 0 ? playerLevel / count : 0,
                   info && info->drawnAtRandom,
                   level ? levelType(*level) : "simple"};
  started.startTime = engine::Time::time();
  started.travel = level ? remainingTravel(*level) : 0;
  const LevelFacts& f = started.facts;
  contexts_.analytic.createEntity()->AddAppMetricaLevelStartEvent(EventLevelStartParameters(
      f.number, f.name, f.count, f.difficulty, f.loop, f.random, f.type, kGameMode));
  if (FirebaseAnalyticEvents* events = firebase()) events->GameStart(started.number);
  // Comes last because f refers into started and the move would empty its strings. Replacing the
  // old value also clears endedAtRevivals, so the new level can report its first finish.
  started_ = std::move(started);
}

// Ignores an end without a start, and a repeated end with no revival in between. For example, a
// defeat at 0 revivals records 0; another end at 0 is dropped, but after one revival 1 is greater
// than 0 and a second finish goes out.
void LevelAnalyticEventSystem::levelEnded(bool won) {
  // One finish per started level, and one more after each revival of it.
  if (!started_ || (started_->endedAtRevivals && revivalsUsed() <= *started_->endedAtRevivals))
    return;
  started_->endedAtRevivals = revivalsUsed();
  const StartedLevel& started = *started_;
  GameEntity* levelEntity = contexts_.game.currentGameLevelEntity();
  const engine::GameObject* level =
      levelEntity->hasLevelObject() ? levelEntity->levelObject().value.get() : nullptr;
  int progress = 0;
  // Progress is the share of the starting travel already covered: 80 at the start and 20 left give
  // 75. With no travel recorded it stays 0, which also avoids dividing by zero. If the level
  // object is gone, the full travel counts as left, so the result is again 0. A remainder larger
  // than the start would go negative and is clamped to 0.
  if (started.travel > 0) {
    const float left = level ? std::max(0.0f, remainingTravel(*level)) : started.travel;
    progress = static_cast<int>(std::floor(100 * (started.travel - left) / started.travel));
    progress = std::clamp(progress, 0, 100);
  }
  // Whole seconds, rounded down: 12.9 becomes 12.
  const int seconds = static_cast<int>(std::floor(engine::Time::time() - started.startTime));
  // The facts come from the start and are not read again, so both events describe the same level
  // even if the player's level has changed since.
  const LevelFacts& f = started.facts;
  contexts_.analytic.createEntity()->AddAppMetricaLevelFinishEvent(EventLevelFinishParameters(
      f.number, f.name, f.count, f.difficulty, f.loop, f.random, f.type, kGameMode,
      won ? "win" : "lose", seconds, progress, revivalsUsed()));
  if (FirebaseAnalyticEvents* events = firebase()) events->GameEnd(started.number);
}

int LevelAnalyticEventSystem::revivalsUsed() const {
  return levelPlay().levelRevival.count;  // revivals of this level attempt
}

AnalyticGroupSystems::AnalyticGroupSystems(Contexts& contexts) {
  AnalyticContext& analytic = contexts.analytic;
  // Constructing this system sets the AppMetrica service. The listeners added below look the
  // service up without a check when an event arrives, so it has to be in the context by then.
  add<InitializeAppMetricaSystem>(&analytic);
  // Raised before the listeners run, so that an event is sent in the frame it happens.
  add<LevelAnalyticEventSystem>(contexts);
  add<AppMetricaLevelStartEventListenerSystem>(analytic);
  add<AppMetricaLevelFinishEventListenerSystem>(analytic);
  add<ReportPauseSystem>(analytic);
  add<InitializeFacebookSystem>(&analytic);
  add<InitializeFirebaseSystem>(&analytic);
  add<InitializingFirebaseCompleteSystem>(analytic);
  add<AnalyticEventSystems>(contexts);
}

}  // namespace game
