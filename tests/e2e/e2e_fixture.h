#pragma once
// A headless game over the shipped assets with a throw-away preference store.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/generated/contexts.h"
#include "game/ui/views.h"

namespace e2e {

// The events named `event` in an analytics record (--analytics-file), in order.
inline std::vector<nlohmann::ordered_json> analyticsLines(const std::string& record,
                                                          const std::string& event) {
  std::vector<nlohmann::ordered_json> out;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    auto json = nlohmann::ordered_json::parse(line);
    if (json["event"] == event) out.push_back(json);
  }
  return out;
}

inline game::SessionOptions withAutopilot() {
  game::SessionOptions o;
  o.autopilot = true;
  return o;
}

struct Game {
  std::unique_ptr<game::GameSession> session;
  std::optional<engine::RuntimeScope> current;  // the game's runtime, for the test's reads
  std::vector<game::LevelResult> results;
  std::vector<engine::LogMessage> log;
  engine::Log::SubscriptionId logId = 0;

  // Without a store in the options the game starts with a fresh one in memory.
  explicit Game(const game::SessionOptions& options = {}) {
    logId = engine::Log::instance().subscribe(
        [this](const engine::LogMessage& m) { log.push_back(m); });
    session = std::make_unique<game::GameSession>(options);
    current.emplace(session->runtime());
    session->onLevelEnded([this](const game::LevelResult& r) { results.push_back(r); });
    session->start();
  }
  ~Game() {
    current.reset();
    session.reset();
    engine::Log::instance().unsubscribe(logId);
  }

  game::Contexts& contexts() { return game::Contexts::sharedInstance(); }
  game::GameEntity& player() { return *contexts().game.currentPlayerDataEntity(); }
  game::GameEntity& level() { return *contexts().game.currentGameLevelEntity(); }
  void frames(int64_t n) {
    for (int64_t i = 0; i < n; ++i) session->step();
  }
  // Frames until `done`, at most `limit`; fails the test when the limit is reached.
  template <class F>
  void until(F done, int64_t limit, const char* what) {
    session->runUntil(done, limit);
    ASSERT_TRUE(done()) << what << " did not happen within " << limit << " frames";
  }
  template <class Screen>
  bool showing() const {
    return dynamic_cast<const Screen*>(game::UIScreen::currentOpenScreen()) != nullptr;
  }
  std::string levelName() {
    auto* object = level().hasLevelObject() ? level().levelObject().value.get() : nullptr;
    return object ? object->name() : "";
  }
};

}  // namespace e2e
