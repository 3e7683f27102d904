#pragma once
// Playing levels to check them, in this process: each run a game session (and so a runtime)
// of its own, on a pool of threads. `validate-levels` plays the configured levels (or a
// folder of level files) this way; the level maker checks each generated level so, and
// throws away the ones that break a rule of level_rules.h.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/autopilot/level_rules.h"
#include "game/autopilot/player.h"
#include "game/levelgen/generator.h"

namespace engine {
class GameObject;
class Resources;
}  // namespace engine

namespace game {

// One level played once, by one of the players.
struct LevelRun {
  int level = 0;  // the configured level's index, or the document's row in a table
  uint32_t seed = 0;
  PlayerKind player = PlayerKind::Expert;
  // A level file's contents played instead of configured level `level`; null: that one.
  std::shared_ptr<const nlohmann::ordered_json> document;
};

struct LevelRunResult {
  LevelRun run;
  std::string name, kind, outcome;  // outcome: "victory", "defeat" or "unfinished"
  int curvePlace = 0;               // the level's LevelInfo.curvePlace (0: a shipped level)
  int balls = 0;                    // at the end
  int peak = 0;                     // the most balls at once
  double gameSeconds = 0;           // scaled game time of play
  double playSeconds = 0;           // real time of play (frames at 1/60 s)
  double realSeconds = 0;           // wall-clock time the run took here
  // The first ball lost, in real seconds after the world started rolling (0 when lost
  // before); none when no ball was lost.
  std::optional<double> firstLossSeconds;
  // The count shown when the first ball reached the finish; none when none did.
  std::optional<int> finishEntryBalls;
};

struct LevelRunOptions {
  double maxGameSeconds = 600;  // a level that takes longer counts as not won
  bool showLog = false;         // the games' log reaches the process's (the terminal)
  // Polled before a run and every frame of it: true skips that run, or ends it early (an
  // "unfinished" result).
  std::function<bool(const LevelRun&)> stop;
};

// "simple" or "pipe" by the level's world mover, "?" without one.
std::string levelKind(const engine::GameObject* level);

LevelRunResult playLevelRun(const LevelRun& run, const LevelRunOptions& options);

// Plays the runs on `jobs` threads, each game in a runtime of its own, and hands each result
// to `onResult` on the calling thread as it arrives. Throws std::runtime_error with the
// first run's error.
void playLevelRuns(const std::vector<LevelRun>& runs, const LevelRunOptions& options, int jobs,
                   const std::function<void(const LevelRunResult&)>& onResult);

// Adds one run to its level's tally (the expert's wins and lost seeds, the casual player's
// wins, the idle player's losses and earliest lost ball, the share of the count at the
// finish a win kept, and of its peak a crowd kept).
void tallyRun(LevelTally& tally, const LevelRunResult& result);

// How a generated level is checked: each player's runs, seeds from `firstSeed` on.
struct LevelCheckOptions {
  uint32_t firstSeed = 1;
  int expertSeeds = 20, casualSeeds = 20, idleSeeds = 20;
  int jobs = 1;
  double maxGameSeconds = 600;
  const std::atomic<bool>* cancel = nullptr;  // set: give up at once
};
// The full rule: the expert wins all of 20 seeds, the casual player its difficulty's share
// of 20, the idle player loses all 20 without losing a ball in the first 3 s.
LevelCheckOptions fullLevelCheck();

struct LevelCheck {
  LevelTally tally;
  std::vector<std::string> breaches;  // empty: the level passed
  bool cancelled = false;
  double seconds = 0;  // wall-clock time of the check
  bool passed() const { return breaches.empty() && !cancelled; }
};

// Plays the level by the options and holds it to the rules of its place on the curve (its
// difficulty is the level number the rules read). Stops once the verdict is known: at the
// first expert loss or idle win, and when enough of the casual player's runs are won, or
// lost, to settle its share (the runs it then skips are not in the tally).
LevelCheck checkLevel(const nlohmann::ordered_json& document, int difficulty,
                      const LevelCheckOptions& options);

struct LevelAttempt {
  GeneratedLevel level;
  LevelCheck check;
  double generationSeconds = 0;
};

// Generates and checks levels from seed `firstSeed` on, up to `attempts` seeds, and returns
// the first that passes (none when none did). `name` names the level; empty: "Generated-
// D<difficulty>-S<seed>". Every attempt, passed or not, goes to `onAttempt`.
std::optional<LevelAttempt> makeLevel(engine::Resources& assets, int difficulty, uint32_t firstSeed,
                                      int attempts, const std::string& name,
                                      const LevelCheckOptions& check,
                                      const std::function<void(const LevelAttempt&)>& onAttempt);

// The level of the day `date` ("YYYY-MM-DD"), generated and checked by the daily rule, fewer
// and shorter runs than the full one so that it is ready while the menu shows: the expert
// wins 2 seeds, the casual player 4 runs at its difficulty's share, the idle player loses 1
// without an early loss. Up to 8 seeds of the day are tried, each checked on `jobs` threads
// (the same level whatever their number). Throws std::runtime_error with every attempt's
// reasons when none passes.
LevelAttempt makeDailyLevel(engine::Resources& assets, const std::string& date,
                            const std::atomic<bool>* cancel = nullptr, int jobs = 1);
// The daily rule's runs of one level: more threads than this find nothing to play.
constexpr int kDailyRuns = 7;

}  // namespace game
