#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/time.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/generated/contexts.h"

namespace app {

namespace {

// "pipe" when the level's world mover runs the pipe motion, else "simple". Read through the
// component registry so that this table needs nothing but the level's data.
std::string levelKind(const engine::GameObject* level) {
  const engine::ComponentType* type = engine::ComponentRegistry::instance().find("WorldMove");
  if (!level || !type) return "?";
  const engine::FieldInfo* field = type->field("simpleMove");
  std::vector<engine::Component*> all = level->getComponentsInChildren<engine::Component>(true);
  for (engine::Component* c : all) {
    if (!type->isInstance(*c)) continue;
    if (field && field->write(*c) == false) return "pipe";
    return "simple";
  }
  return "?";
}

struct Row {
  int index = 0;
  std::string name, kind, outcome;
  int balls = 0;
  double gameSeconds = 0, realSeconds = 0, simulatedSeconds = 0;
};

Row playOne(int index, const ValidateOptions& options) {
  game::SessionOptions so;
  so.seed = options.seed;
  so.autopilot = true;
  game::GameSession session(so);
  session.start();
  session.step();  // start-up: player data made, level 1 loaded
  if (index != 0) session.loadLevel(index);

  const double startGame = engine::Time::time();
  const int64_t startFrame = session.frames();
  auto start = std::chrono::steady_clock::now();
  session.runUntil(
      [&] {
        return session.levelsEnded() > 0 ||
               engine::Time::time() - startGame > options.maxGameSeconds;
      },
      int64_t(options.maxGameSeconds * 60 * 2) + 600);
  Row row;
  row.index = index;
  row.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  row.simulatedSeconds = double(session.frames() - startFrame) / 60.0;
  auto* levelObject =
      game::Contexts::sharedInstance().game.currentGameLevelEntity()->levelObject().value.get();
  row.kind = levelKind(levelObject);
  if (const auto& r = session.lastResult()) {
    row.name = r->name;
    row.outcome = game::outcomeName(r->outcome);
    row.balls = r->balls;
    row.gameSeconds = r->gameSeconds;
  } else {
    row.name = levelObject ? levelObject->name() : "";
    row.outcome = "unfinished";
    row.gameSeconds = engine::Time::time() - startGame;
  }
  return row;
}

}  // namespace

int validateLevels(const ValidateOptions& options) {
  std::unique_ptr<engine::TerminalPrinter> printer;
  if (options.verbose) printer = std::make_unique<engine::TerminalPrinter>(stdout);
  const size_t count = game::RootConfig::Instance().levelStorage->Levels.size();
  game::RootConfig::Unload();

  std::printf("%-5s %-24s %-6s %-10s %6s %9s %9s %7s\n", "index", "name", "kind", "outcome",
              "balls", "game s", "real s", "ratio");
  int failed = 0;
  for (size_t i = 0; i < count; ++i) {
    Row row = playOne(int(i), options);
    if (row.outcome != "victory") ++failed;
    // Simulated real time (frames at 1/60 s) per second of wall-clock time.
    double ratio = row.realSeconds > 0 ? row.simulatedSeconds / row.realSeconds : 0;
    std::printf("%-5d %-24s %-6s %-10s %6d %9.1f %9.2f %6.0fx\n", row.index, row.name.c_str(),
                row.kind.c_str(), row.outcome.c_str(), row.balls, row.gameSeconds, row.realSeconds,
                ratio);
    std::fflush(stdout);
  }
  std::printf("%zu levels, %d not won\n", count, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace app
