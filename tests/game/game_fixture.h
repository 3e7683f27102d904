/*
 * Gives a test a complete game to drive: the constructor writes the configuration and levels,
 * makes a runtime over them and redirects preferences, log and analytics into memory. A test then
 * calls start(), or build() alone to look at the schedule before it initializes, and after that
 * frame() for each step. The entity accessors look up the current unique entities at each call and
 * depend on build() having made them. The log and analytics lists grow until a test clears them.
 */
#pragma once
// A runtime over throw-away assets (configuration and ten empty level templates) and the
// root schedule on fresh contexts, driven frame by frame without a scene driver.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../engine/support.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "game/config/config.h"
#include "game/core/game_core.h"
#include "game/flow/publisher_analytics.h"

namespace gametest {

// Makes the comma-separated JSON strings for the level list: 2 gives "levels/level0.json",
// "levels/level1.json", and 0 gives nothing, which leaves a valid empty array.
inline std::string sections(int levels) {
  std::string list;
  for (int i = 0; i < levels; ++i) {
    list += (i ? ", " : "") + std::string("\"levels/level") + std::to_string(i) + ".json\"";
  }
  return list;
}

struct GameFixture {
  enginetest::TempAssets assets;
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  std::unique_ptr<game::GameCoreSystems> systems;
  std::vector<engine::LogMessage> log;
  std::vector<std::string> analytics;
  engine::Log::SubscriptionId logId = 0;

  explicit GameFixture(int levels = 10) {
    // The root refers to the other files by path, so each path here must match a write below.
    assets.write("config/root.json", R"({"type": "RootConfig", "isDefault": true,
      "gameSettings": "config/game.json", "levelStorage": "config/levels.json",
      "resourceStorage": "config/resources.json", "storeCatalogStorage": "config/store.json",
      "adsSettings": "config/ads.json", "audioSettings": "config/audio.json",
      "servicesSettings": "config/services.json"})");
    assets.write("config/game.json", R"({"playerDataKey": "playerData"})");
    assets.write("config/levels.json", "{\"Levels\": [" + sections(levels) + "]}");
    assets.write("config/resources.json",
                 R"({"UiSimpleStoreItemTemplate": "", "UiPremiumStoreItemTemplate": ""})");
    assets.write("config/store.json", R"({"SimpleStoreCatalog": {"catalogPrice": 100, "items": []},
                                         "PremiumStoreCatalog": {"items": []}})");
    assets.write(
        "config/ads.json",
        R"({"LevelCompleteMoneyReward": 0, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": 50})");
    assets.write("config/audio.json", R"({"soundFXList": [], "mainThemeMusic": "", "fadeInTime": 1,
      "fadeInVolume": 1, "fadeOutTime": 1, "fadeOutVolume": 0.2, "winMusic": "", "failMusic": ""})");
    assets.write("config/services.json", R"({"googleAdMobSettings": {
      "androidIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""},
      "iOSIdentifiersSet": {"banner": "", "interstitial": "", "rewarded": ""}}})");
    // Each level is just a named object; loadedLevelName() tells the templates apart by that name.
    for (int i = 0; i < levels; ++i) {
      assets.write("levels/level" + std::to_string(i) + ".json",
                   "{\"name\": \"Level " + std::to_string(i) + "\"}");
    }
    engine::RuntimeOptions options;
    options.assetsRoot = assets.root();
    options.settings = engine::ProjectSettings{};
    runtime = std::make_unique<engine::Runtime>(options);
    current.emplace(*runtime);
    // Each fixture gets a new store in memory, so a test that needs a saved record must write it
    // after construction and before the first frame.
    engine::Prefs::install(std::make_unique<engine::MemoryPreferenceStore>());
    logId = engine::Log::instance().subscribe(
        [this](const engine::LogMessage& m) { log.push_back(m); });
    game::PublisherAnalytics::setSdk(
        {[this](const std::string& level) { analytics.push_back("started " + level); },
         [this](bool win, float score) {
           analytics.push_back("finished " + std::string(win ? "true " : "false ") +
                               std::to_string(score));
         }});
  }
  ~GameFixture() {
    // The schedule goes first, while the runtime still exists, and the log subscription last, so
    // messages from the teardown still reach a live list.
    systems.reset();
    runtime.reset();  // a driver in the scene tears its schedule down on the live contexts
    engine::Log::instance().unsubscribe(logId);
  }

  game::Contexts& contexts() { return game::Contexts::sharedInstance(); }
  game::GameContext& gameContext() { return contexts().game; }
  game::StateEntity& app() { return *contexts().state.appStateEntity(); }
  game::GameEntity& player() { return *gameContext().currentPlayerDataEntity(); }
  game::GameEntity& level() { return *gameContext().currentGameLevelEntity(); }

  void build() { systems = std::make_unique<game::GameCoreSystems>(contexts()); }
  void start() {
    build();
    systems->initialize();
  }
  // One engine frame in which the schedule runs its execute and cleanup phases.
  void frame() {
    // The schedule runs before the engine, so input pushed just ahead of this call is not yet
    // visible to it; tests of keys and fingers run the engine first.
    systems->execute();
    systems->cleanup();
    runtime->frame(1.0f / 60.0f);
  }
  // A scene object named `name` carrying a new T (a view, a text label).
  template <class T>
  T& make(const std::string& name) {
    return runtime->scene().createObject(name).template addComponent<T>();
  }
  engine::ui::Text& label(const std::string& name) { return make<engine::ui::Text>(name); }
  // An empty string means that the component holds no object; the component itself must be
  // present.
  std::string loadedLevelName() {
    auto* object = level().levelObject().value.get();
    return object ? object->name() : "";
  }
  // Matches the whole text, colour tags included, over everything since the log was last cleared.
  bool logged(const std::string& text) const {
    for (auto& m : log)
      if (m.text == text) return true;
    return false;
  }
};

}  // namespace gametest
