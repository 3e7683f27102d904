/*
 * Runs the game without a window, one frame per step, and reports each level as it ends. The
 * constructor builds the runner, installs the modules and may add an autopilot; start must come
 * next, then step or runUntil. Each step feeds the autopilot's touches, runs the frame and lets
 * watchLevel look at the open screen, from which the start and end of play are told. Calls that
 * touch game state open a RuntimeScope first, because the contexts, the clock and the screens are
 * looked up through the current runtime.
 */
#include "game/autopilot/session.h"

#include <stdexcept>

#include "engine/physics/physics_module.h"
#include "engine/setup/modules.h"
#include "engine/time.h"
#include "game/autopilot/autopilot.h"
#include "game/core/faults.h"
#include "game/core/game_types.h"
#include "game/generated/contexts.h"
#include "game/input/developer_mode.h"
#include "game/level/shared_state.h"
#include "game/ui/views.h"

namespace game {

const char* outcomeName(LevelOutcome outcome) {
  return outcome == LevelOutcome::Victory ? "victory" : "defeat";
}

void installGameModules(engine::Runtime& runtime) {
  // Physics already on the runtime is kept, so a caller may add its own first.
  if (!runtime.module<engine::PhysicsModule>()) {
    runtime.addModule<engine::PhysicsModule>();  // settings from the project's "physics"
  }
  engine::addPresentationModules(runtime);
}

// The runner comes before the scope because it owns the runtime the scope makes current. Modules,
// developer mode and ad service are all set here, before start loads the scene.
GameSession::GameSession(SessionOptions options) : options_(std::move(options)) {
  registerGameTypes();
  engine::HeadlessOptions ho;
  ho.assetsRoot = options_.assetsRoot;
  ho.seed = options_.seed;
  ho.input = options_.input;
  ho.record = options_.record;
  ho.prefs = options_.prefs;
  runner_ = std::make_unique<engine::HeadlessRunner>(std::move(ho));
  engine::RuntimeScope scope(runtime());
  installGameModules(runtime());
  runtime().state<DeveloperMode>().requested = options_.developerMode;
  selectAdService(options_.ads);
  if (options_.autopilot) {
    Autopilot::Options player;
    player.player = options_.player;
    player.seed = options_.seed;
    player.shop = options_.shop;
    player.adsRewards = options_.adsRewards;
    autopilot_ = std::make_unique<Autopilot>(player);
  }
}

// Members are destroyed in reverse order, which would take the autopilot first. The explicit reset
// ends the runtime while the autopilot and the callback still exist.
GameSession::~GameSession() {
  runner_.reset();
}

void GameSession::start() {
  runtime().input().setScreenSize(kScreenWidth, kScreenHeight);
  runner_->start();
}

void GameSession::step() {
  engine::RuntimeScope scope(runtime());
  // Touches go in before the frame runs, so that same frame reads them.
  if (autopilot_) autopilot_->beforeFrame(runtime(), runtime().input());
  runner_->step();
  watchLevel();
}

int64_t GameSession::runUntil(const std::function<bool()>& done, int64_t maxFrames) {
  engine::RuntimeScope scope(runtime());  // `done` reads this game
  int64_t ran = 0;
  // `done` is asked before each frame: if it already holds, no frame runs and the result is 0. A
  // quit request ends the loop too.
  while (ran < maxFrames && !done() && !runtime().quitRequested()) {
    step();
    ++ran;
  }
  return ran;
}

void GameSession::loadLevel(int index) {
  engine::RuntimeScope scope(runtime());
  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  if (!level) throw std::logic_error("GameSession::loadLevel: the game has not started up yet");
  // The index is set before the request, so that whatever answers the request finds the new level.
  level->ReplaceLevelIndex(index);
  level->ReplaceLevelLoadRequest(false);
}

int GameSession::currentLevelIndex() const {
  engine::RuntimeScope scope(runner_->runtime());
  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  return level && level->hasLevelIndex() ? level->levelIndex().value : -1;
}

engine::GameObject* GameSession::currentLevelObject() const {
  engine::RuntimeScope scope(runner_->runtime());
  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  return level && level->hasLevelObject() ? level->levelObject().value.get() : nullptr;
}

std::string GameSession::currentLevelName() const {
  engine::GameObject* object = currentLevelObject();
  return object ? object->name() : std::string();
}

// Acts only when the open screen changes, so a result screen that stays up for many frames is
// reported once.
void GameSession::watchLevel() {
  const UIScreen* screen = UIScreen::currentOpenScreen();
  if (screen == lastScreen_) return;
  lastScreen_ = screen;
  if (dynamic_cast<const UiGameScreen*>(screen)) {
    // Play is timed from the latest opening of the game screen; opening it again after another
    // screen restarts both counts.
    playStartTime_ = engine::Time::time();
    playStartFrame_ = frames();
    return;
  }
  const bool victory = dynamic_cast<const UiVictoryScreen*>(screen) != nullptr;
  if (!victory && !dynamic_cast<const UiDefeatScreen*>(screen)) return;

  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  LevelResult result;
  result.index = level->hasLevelIndex() ? level->levelIndex().value : 0;
  if (level->hasLevelObject())
    if (engine::GameObject* object = level->levelObject().value.get()) result.name = object->name();
  result.outcome = victory ? LevelOutcome::Victory : LevelOutcome::Defeat;
  // A victory takes the level's stored score when there is one. A defeat, or a victory without it,
  // takes the running counter, with a negative count raised to 0.
  result.balls = victory && level->hasLevelScore() ? level->levelScore().value
                                                   : std::max(levelPlay().scoreCounter.score, 0);
  result.gameSeconds = engine::Time::time() - playStartTime_;
  // Play that began at frame 120 and ended at frame 720 gives 600.
  result.frames = frames() - playStartFrame_;
  // Stored before the callback runs, so lastResult() and levelsEnded() already include this level
  // when it reads them.
  last_ = result;
  ++levelsEnded_;
  if (levelEnded_) levelEnded_(result);
}

// step tests this pointer each frame, so an empty one simply means no more touches.
void GameSession::stopAutopilot() {
  autopilot_.reset();
}

}  // namespace game
