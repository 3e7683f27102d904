/*
 * Turns typed console commands into changes of game state. The registration function binds command
 * names to methods of one script. Most methods check their argument and the game's state first,
 * then put a request, a button press or a transition on an entity for the game's systems to pick
 * up. A refused command throws before it has changed anything, with a message that starts with the
 * command's name. money.add also leaves work for later frames: its request entities stay in a list
 * that Update empties once they are spent. balls.add, time.scale, haptics and the prefs commands
 * act directly.
 */
#include "game/console/game_commands.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>

#include "engine/component_type.h"
#include "engine/prefab.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/audio/haptics.h"
#include "game/config/config.h"
#include "game/console/console.h"
#include "game/console/declarations.h"
#include "game/data/data_storage_systems.h"
#include "game/generated/contexts.h"
#include "game/level/gate.h"
#include "game/level/level_context.h"
#include "game/level/pan.h"
#include "game/level/shared_state.h"
#include "game/ui/views.h"

namespace game {

// The quoted name is what gets typed and the method name before it is what runs, so one can change
// without the other.
void registerGameConsoleCommandTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, GameConsoleCommands);
  ConsoleDeclarations& console = ConsoleDeclarations::of(registry);
  CONSOLE_COMMAND(console, GameConsoleCommands, LevelLoad, "level.load",
                  "<index>: loads that configured level (from 0) and opens the main menu");
  CONSOLE_COMMAND(console, GameConsoleCommands, LevelRestart, "level.restart",
                  "restarts the current level, as the retry button does");
  CONSOLE_COMMAND(console, GameConsoleCommands, MoneyAdd, "money.add",
                  "<n>: pays n money to the player as a reward (negative takes it away)");
  CONSOLE_COMMAND(console, GameConsoleCommands, StoreUnlock, "store.unlock",
                  "unlocks a random simple store item for its price, as the store's button does");
  CONSOLE_COMMAND(console, GameConsoleCommands, AdsReward, "ads.reward",
                  "<complete|store|premium|revival>: taps that rewarded-ad button");
  CONSOLE_COMMAND(console, GameConsoleCommands, TimeScale, "time.scale",
                  "<x>: game time runs x times as fast (0 stops it)");
  CONSOLE_COMMAND(console, GameConsoleCommands, BallsAdd, "balls.add",
                  "<n>: drops n more balls on the pan");
  CONSOLE_COMMAND(console, GameConsoleCommands, HapticsSet, "haptics",
                  "<on|off>: short vibrations on gate passes and wall breaks, where the device "
                  "has them (kept; the sound off turns them off too)");
  CONSOLE_COMMAND(console, GameConsoleCommands, PrefsList, "prefs.list",
                  "lists every key of the preference store with its value");
  CONSOLE_COMMAND(console, GameConsoleCommands, PrefsClear, "prefs.clear",
                  "deletes every key of the preference store, as the Space developer key does");
}

namespace {

Contexts& contexts() {
  return Contexts::sharedInstance();
}

// Spares the callers a null check on the level entity. `command` only prefixes the error, as in
// "level.restart: the game has not started up yet".
GameEntity& currentLevel(const char* command) {
  GameEntity* level = contexts().game.currentGameLevelEntity();
  if (!level) throw std::logic_error(std::string(command) + ": the game has not started up yet");
  return *level;
}

}  // namespace

void GameConsoleCommands::LevelLoad(int index) {
  // The cast keeps the comparison signed, so -1 fails as below 0 instead of becoming a huge
  // unsigned number. With 5 levels, 0 to 4 pass and 5 is refused.
  const int count = int(RootConfig::Instance().levelStorage->Levels.size());
  if (index < 0 || index >= count) {
    throw std::out_of_range(
        fmt::format("level.load: {} is not a level index; use 0 to {}", index, count - 1));
  }
  GameEntity& level = currentLevel("level.load");
  level.ReplaceLevelIndex(index);
  // Start-up passes true here to have the level chosen by the player's progress; false goes with
  // the index replaced just above.
  level.ReplaceLevelLoadRequest(false);
  // GameStarted goes off along with the move to the main menu, so a level that was being played
  // does not leave the game marked as started.
  contexts().game.currentGameEntity()->isGameStarted(false);
  contexts().state.appStateEntity()->transitionMainMenu(true);
}

void GameConsoleCommands::LevelRestart() {
  // Called for its check alone: without it a restart could be requested before start-up. The
  // returned level is not needed.
  currentLevel("level.restart");
  contexts().state.appStateEntity()->transitionRestartLevel(true);
}

void GameConsoleCommands::MoneyAdd(int amount) {
  GameEntity* player = contexts().game.currentPlayerDataEntity();
  if (!player || !player->hasPlayerMoney())
    throw std::logic_error("money.add: the player's data is not loaded yet");
  // Requests that are still unpaid do not show in the player's money yet, so they are added up
  // here. With 100 money, two quick calls of -80 give 20 for the first and 100 - 80 - 80 = -60 for
  // the second, which is refused.
  long long pending = 0;
  for (GameEntity* request : moneyRequests_)
    if (request->isEnabled() && request->isMoneyRewardRequest())
      pending += request->moneyReward().value;
  // Summed as long long, since an int would overflow before the range test could see a total above
  // INT_MAX.
  const long long total = (long long)player->playerMoney().value + pending + amount;
  if (total < 0 || total > INT_MAX) {
    throw std::out_of_range(fmt::format(
        "money.add: the player's money would become {}, outside 0 to {}", total, INT_MAX));
  }
  GameEntity* request = contexts().game.createEntity();
  request->AddMoneyReward(amount);
  request->isMoneyRewardRequest(true);
  // Remembered so that Update can destroy the entity after payment.
  moneyRequests_.push_back(request);
}

void GameConsoleCommands::Update() {
  // The reward system pays a request in the next execute phase and the cleanup takes the
  // flag away; the spent request entities go then.
  std::erase_if(moneyRequests_, [](GameEntity* request) {
    // The flag still being set means the request is not spent, so it stays listed and keeps
    // counting as pending in MoneyAdd.
    if (request->isMoneyRewardRequest()) return false;
    if (request->isEnabled()) request->destroy();
    return true;
  });
}

void GameConsoleCommands::StoreUnlock() {
  // The catalog entity is set up during start-up, so its presence serves as the sign that the game
  // is running.
  if (!contexts().game.storeSimpleCatalogEntity())
    throw std::logic_error("store.unlock: the game has not started up yet");
  // A press of the store's random-purchase button.
  contexts().input.createEntity()->isButtonGetSimpleStoreRandomItemByMoney(true);
}

void GameConsoleCommands::AdsReward(const std::string& reward) {
  if (!contexts().game.storeSimpleCatalogEntity())
    throw std::logic_error("ads.reward: the game has not started up yet");
  // Checked before the press entity is created, so an unknown word leaves no entity without a
  // button flag behind.
  if (reward != "complete" && reward != "store" && reward != "premium" && reward != "revival")
    throw std::invalid_argument(fmt::format(
        "ads.reward: '{}' is not a reward; use complete, store, premium or revival", reward));
  // The level's and the revival's buttons are on the victory and the defeat screen only;
  // pressed from elsewhere, the ad would be used up for a reward that cannot be given.
  UIScreen* open = UIScreen::currentOpenScreen();
  // dynamic_cast gives null for a null pointer too, so having no open screen is refused in the
  // same way as having the wrong one.
  if (reward == "complete" && !dynamic_cast<UiVictoryScreen*>(open))
    throw std::logic_error(
        "ads.reward complete: there is no won level to reward; its button is "
        "on the victory screen");
  if (reward == "revival" && !dynamic_cast<UiDefeatScreen*>(open))
    throw std::logic_error(
        "ads.reward revival: there is no lost level to revive; its button is "
        "on the defeat screen");
  // A press of the matching ad button; the ad's own readiness and result rules then apply.
  InputEntity* press = contexts().input.createEntity();
  // The word was checked above, so exactly one of these four conditions holds.
  if (reward == "complete") press->isButtonGetXRewardCompleteLevel(true);
  if (reward == "store") press->isButtonGetMoneyRewardAtStore(true);
  if (reward == "premium") press->isButtonGetPremiumStoreRandomItemByAds(true);
  if (reward == "revival") press->isButtonGetRevivalLevelReward(true);
}

void GameConsoleCommands::TimeScale(float scale) {
  // The isfinite test is needed for NaN, which is neither below 0 nor above 100 and would pass the
  // other two comparisons.
  if (!std::isfinite(scale) || scale < 0 || scale > 100)
    throw std::out_of_range(fmt::format("time.scale: {} is not a time scale; use 0 to 100", scale));
  engine::Time::setTimeScale(scale);
}

void GameConsoleCommands::BallsAdd(int count) {
  if (count < 1 || count > MultiplySphere::maxValueSphereOnScene)
    throw std::out_of_range(fmt::format("balls.add: {} is not a ball count; use 1 to {}", count,
                                        MultiplySphere::maxValueSphereOnScene));
  engine::Scene& scene = engine::Scene::current();
  Pan* pan = scene.findObjectOfType<Pan>();
  if (!pan) throw std::logic_error("balls.add: there is no pan in the scene");
  // The ball the level's gates make, or the plain ball.
  std::shared_ptr<const engine::Prefab> ball;
  // The loop does not stop at the first match: with several gates that have a template, the last
  // one found decides the ball.
  for (MultiplySphere* gate : scene.findObjectsOfType<MultiplySphere>())
    if (gate->sphereTemplate) ball = gate->sphereTemplate.asset;
  if (!ball) ball = engine::Resources::current().load<engine::Prefab>("prefabs/ball.json");
  // The drop point is taken once, 1.5 above the pan's position at the time of the command.
  const engine::Vector3 above = pan->transform().position() + engine::Vector3{0, 1.5f, 0};
  int added = 0;
  for (int i = 0; i < count; ++i) {
    // Tested again for each ball because the score already counts earlier ones. The command may
    // therefore drop fewer than `count`, and the closing line reports the number really added.
    if (levelPlay().scoreCounter.score > MultiplySphere::maxValueSphereOnScene) break;
    ++levelPlay().scoreCounter.score;
    // Spreads the balls so that they do not start in one spot. Heights repeat in eight steps of
    // 0.3: ball 0 starts at 0, ball 7 at 2.1 and ball 8 at 0 again, with a random sideways shift
    // of up to 0.4.
    const engine::Vector3 offset{engine::Random::Range(-0.4f, 0.4f), 0.3f * float(i % 8),
                                 engine::Random::Range(-0.4f, 0.4f)};
    engine::instantiate(*ball, above + offset, engine::Quaternion::identity(),
                        level::levelParent());
    ++added;
  }
  Console::WriteLine(fmt::format("balls.add: {} balls dropped on the pan", added));
}

void GameConsoleCommands::HapticsSet(const std::string& value) {
  // The match is exact, so "On" or "1" is refused. Past this check, anything other than "on" can
  // only be "off".
  if (value != "on" && value != "off")
    throw std::invalid_argument(fmt::format("haptics: '{}' is neither on nor off", value));
  HapticSettings::setEnabled(value == "on");
}

void GameConsoleCommands::PrefsList() {
  std::vector<std::string> keys = engine::Prefs::store().keys();
  Console::WriteLine(fmt::format("{} keys in the preference store", keys.size()));
  for (const std::string& key : keys)
    Console::WriteLine(key + " = " + engine::Prefs::GetString(key));
}

void GameConsoleCommands::PrefsClear() {
  clearSavedData();
  Console::WriteLine("prefs.clear: every key of the preference store is deleted");
}

}  // namespace game
