#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "engine/assets_root.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/level_rules.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/core/game_types.h"
#include "game/generated/contexts.h"
#include "game/level/finish.h"
#include "game/level/shared_state.h"
#include "game/level/victory.h"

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

// One level played once, by one of the players.
struct Run {
  int level = 0;
  uint32_t seed = 0;
  game::PlayerKind player = game::PlayerKind::Expert;
};

struct RunResult {
  Run run;
  std::string name, kind, outcome;  // outcome: "victory", "defeat" or "unfinished"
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

// The count the counter shows once the first ball has reached the finish (the one the
// finish froze, or the live count where a ball went straight into a victory trigger);
// none before.
std::optional<int> countAtTheFinish(int liveCount,
                                    const std::vector<game::VictoryTrigger*>& victories) {
  if (game::levelPlay().scoreCounter.isFinish) {
    int frozen = 0;
    for (const game::Finish* finish :
         engine::Scene::current().findObjectsOfType<game::Finish>(true))
      frozen = std::max(frozen, finish->finalScore);
    return frozen;
  }
  for (const game::VictoryTrigger* victory : victories)
    if (victory->isSphereEnter) return liveCount;
  return std::nullopt;
}

// One game: one level played once by one player with one seed, in a game session (and so a
// runtime) of its own, current on the calling thread while it plays. What each validation
// thread runs, one game after another.
RunResult playOne(const Run& run, const ValidateOptions& options) {
  game::SessionOptions so;
  so.seed = run.seed;
  so.autopilot = true;
  so.player = run.player;
  game::GameSession session(so);
  engine::RuntimeScope current(session.runtime());
  session.start();
  session.step();  // start-up: player data made, level 1 loaded
  if (run.level != 0) session.loadLevel(run.level);

  const double startGame = engine::Time::time();
  const int64_t startFrame = session.frames();
  auto start = std::chrono::steady_clock::now();
  int peak = 0;
  // The first lost ball, timed on the real clock from the start of rolling: the count of
  // balls drops.
  std::optional<double> rollStart, firstLoss;
  std::optional<int> finishEntry;
  // The level's victory triggers, found once it rolls (the level before it has gone by then).
  std::vector<game::VictoryTrigger*> victories;
  int lastScore = game::levelPlay().scoreCounter.score;
  session.runUntil(
      [&] {
        const double now = engine::Time::unscaledTime();
        const int score = game::levelPlay().scoreCounter.score;
        if (!rollStart && game::levelPlay().worldMove.isStartMoving) {
          rollStart = now;
          victories = engine::Scene::current().findObjectsOfType<game::VictoryTrigger>(true);
        }
        if (!firstLoss && score < lastScore)
          firstLoss = std::max(0.0, now - rollStart.value_or(now));
        lastScore = score;
        peak = std::max(peak, score);
        if (!finishEntry) finishEntry = countAtTheFinish(score, victories);
        return session.levelsEnded() > 0 ||
               engine::Time::time() - startGame > options.maxGameSeconds;
      },
      int64_t(options.maxGameSeconds * 60 * 2) + 600);
  RunResult row;
  row.run = run;
  row.peak = peak;
  row.firstLossSeconds = firstLoss;
  row.finishEntryBalls = finishEntry;
  row.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto* levelObject =
      game::Contexts::sharedInstance().game.currentGameLevelEntity()->levelObject().value.get();
  row.kind = levelKind(levelObject);
  if (const auto& r = session.lastResult()) {
    row.name = r->name;
    row.outcome = game::outcomeName(r->outcome);
    row.balls = r->balls;
    row.gameSeconds = r->gameSeconds;
    row.playSeconds = double(r->frames) / 60.0;
  } else {
    row.name = levelObject ? levelObject->name() : "";
    row.outcome = "unfinished";
    row.gameSeconds = engine::Time::time() - startGame;
    row.playSeconds = double(session.frames() - startFrame) / 60.0;
  }
  return row;
}

// Plays the runs on `jobs` threads, each game in a runtime of its own, and hands each result
// to `onResult` on the calling thread as it arrives. A thread takes the next run nobody has
// taken yet, so a long level does not hold up the others. Nothing of one game reaches
// another: everything a game has lives in its runtime, current on its thread only.
void playAll(const std::vector<Run>& runs, const ValidateOptions& options, int jobs,
             const std::function<void(const RunResult&)>& onResult) {
  if (jobs <= 1) {
    for (const Run& run : runs) onResult(playOne(run, options));
    return;
  }
  game::registerGameTypes();  // the type registry is filled once, before the threads read it
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<RunResult> finished;
  size_t next = 0;
  int working = jobs;
  std::string failure;
  auto work = [&] {
    for (;;) {
      size_t index = 0;
      {
        std::lock_guard lock(mutex);
        if (!failure.empty() || next >= runs.size()) break;
        index = next++;
      }
      try {
        RunResult result = playOne(runs[index], options);
        std::lock_guard lock(mutex);
        finished.push_back(std::move(result));
      } catch (const std::exception& error) {
        std::lock_guard lock(mutex);
        if (failure.empty()) failure = error.what();
      }
      changed.notify_one();
    }
    std::lock_guard lock(mutex);
    --working;
    changed.notify_one();
  };
  std::vector<std::thread> threads;
  threads.reserve(size_t(jobs));
  for (int i = 0; i < jobs; ++i) threads.emplace_back(work);
  {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !finished.empty() || working == 0; });
      while (!finished.empty()) {
        RunResult result = std::move(finished.front());
        finished.pop_front();
        lock.unlock();
        onResult(result);
        lock.lock();
      }
      if (working == 0) break;
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (!failure.empty()) throw std::runtime_error("validate-levels: " + failure);
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every seed of one level, summed up.
struct LevelRow {
  int index = 0;
  std::string name, kind;
  std::string outcome = "-";  // the expert's: "victory" only when every seed was won
  std::string idle = "-";     // the idle player's: "defeat" when no seed was won
  int balls = 0;              // the fewest balls the expert finished with
  int peak = 0;               // the median of the seeds' peaks
  int par = 0;                // the median of the expert's final balls
  double gameMin = 0, gameMax = 0, playMin = 0, playMax = 0;  // the expert's
  double realSeconds = 0, playSeconds = 0;                    // summed over every run
  game::LevelTally tally;                                     // what the rules read
};

nlohmann::json orNull(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Keeps the least share kept over the runs, and the seeds that kept less than `needed`.
void keptShare(double share, double needed, uint32_t seed, std::optional<double>& least,
               std::vector<uint32_t>& shortSeeds) {
  least = std::min(least.value_or(share), share);
  if (share < needed) shortSeeds.push_back(seed);
}

LevelRow summarise(int index, const std::vector<RunResult>& results) {
  const game::LevelRules rules;
  LevelRow row;
  row.index = index;
  game::LevelTally& tally = row.tally;
  tally.index = index;
  std::vector<double> finals, peaks;
  bool idleUnfinished = false;
  for (const RunResult& r : results) {
    if (r.run.level != index) continue;
    row.name = tally.name = r.name;
    row.kind = r.kind;
    row.realSeconds += r.realSeconds;
    row.playSeconds += r.playSeconds;
    const bool won = r.outcome == "victory";
    if (won && r.finishEntryBalls && *r.finishEntryBalls > 0)
      keptShare(double(r.balls) / *r.finishEntryBalls, rules.finishKeptShare, r.run.seed,
                tally.finishKeptLeast, tally.finishSpillSeeds);
    switch (r.run.player) {
      case game::PlayerKind::Casual:
        ++tally.casualRuns;
        tally.casualWins += won ? 1 : 0;
        continue;
      case game::PlayerKind::Idle:
        ++tally.idleRuns;
        if (r.outcome == "defeat") {
          ++tally.idleLosses;
        } else {
          tally.idleNotLostSeeds.push_back(r.run.seed);
          idleUnfinished = idleUnfinished || !won;
        }
        if (r.firstLossSeconds) {
          tally.idleFirstLoss = std::min(tally.idleFirstLoss.value_or(1e30), *r.firstLossSeconds);
          if (*r.firstLossSeconds < rules.idleGraceSeconds)
            tally.idleEarlyLossSeeds.push_back(r.run.seed);
        }
        continue;
      case game::PlayerKind::Expert:
        break;
    }
    const bool first = tally.expertRuns == 0;
    ++tally.expertRuns;
    if (won && r.peak >= rules.crowdPeak)
      keptShare(double(r.balls) / r.peak, rules.crowdKeptShare, r.run.seed, tally.crowdKeptLeast,
                tally.crowdLostSeeds);
    if (won) {
      ++tally.expertWins;
    } else {
      tally.expertLostSeeds.push_back(r.run.seed);
    }
    if (first || row.outcome == "victory" || r.outcome == "unfinished") row.outcome = r.outcome;
    finals.push_back(r.balls);
    peaks.push_back(r.peak);
    row.balls = first ? r.balls : std::min(row.balls, r.balls);
    row.gameMin = first ? r.gameSeconds : std::min(row.gameMin, r.gameSeconds);
    row.gameMax = std::max(row.gameMax, r.gameSeconds);
    row.playMin = first ? r.playSeconds : std::min(row.playMin, r.playSeconds);
    row.playMax = std::max(row.playMax, r.playSeconds);
  }
  if (tally.idleRuns > 0) {
    const int idleWon = tally.idleRuns - tally.idleLosses;
    row.idle = idleUnfinished              ? "unfinished"
               : idleWon == 0              ? "defeat"
               : idleWon == tally.idleRuns ? "victory"
                                           : fmt::format("won {}/{}", idleWon, tally.idleRuns);
  }
  row.par = int(std::lround(median(finals)));
  row.peak = int(std::lround(median(peaks)));
  return row;
}

// Simulated real time (frames at 1/60 s) per second of one core's wall-clock time.
double ratioOf(const LevelRow& row) {
  return row.realSeconds > 0 ? row.playSeconds / row.realSeconds : 0;
}

// "87/100", or "-" without casual runs.
std::string casualColumn(const game::LevelTally& tally) {
  return tally.casualRuns > 0 ? fmt::format("{}/{}", tally.casualWins, tally.casualRuns) : "-";
}

// The idle player's earliest lost ball, "2.0" (real seconds after rolling), or "-".
std::string idleLossColumn(const game::LevelTally& tally) {
  return tally.idleFirstLoss ? fmt::format("{:.1f}", *tally.idleFirstLoss) : "-";
}

}  // namespace

void parseRange(const std::string& flag, const std::string& text, uint32_t& firstOut,
                uint32_t& lastOut) {
  const std::string_view all(text);
  const size_t dots = all.find("..");
  auto number = [](std::string_view part, uint32_t& out) {
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
    return !part.empty() && error == std::errc() && end == part.data() + part.size();
  };
  uint32_t first = 0, last = 0;
  if (dots == std::string_view::npos || !number(all.substr(0, dots), first) ||
      !number(all.substr(dots + 2), last) || first > last)
    throw std::runtime_error(flag + ": expected A..B with whole numbers A <= B, not '" + text +
                             "'");
  firstOut = first;
  lastOut = last;
}

int validateLevels(const ValidateOptions& options) {
  std::unique_ptr<engine::TerminalPrinter> printer;
  if (options.verbose) printer = std::make_unique<engine::TerminalPrinter>(stdout);
  // The level list of the configuration in the one assets folder, read before any game runs.
  engine::Resources resources(engine::assetsRoot());
  const int count = int(game::ConfigManager::Initialize(resources)->levelStorage->Levels.size());
  const uint32_t seeds = options.lastSeed - options.firstSeed + 1;

  if (options.firstLevel >= uint32_t(count))
    throw std::runtime_error(fmt::format("--levels: there are {} levels (0..{}), no level {}",
                                         count, count - 1, options.firstLevel));
  const int firstLevel = int(options.firstLevel);
  const int lastLevel = int(std::min(options.lastLevel, uint32_t(count - 1)));
  std::vector<Run> runs;
  for (int level = firstLevel; level <= lastLevel; ++level)
    for (uint64_t seed = options.firstSeed; seed <= options.lastSeed; ++seed)
      for (game::PlayerKind player : options.players)
        runs.push_back({level, uint32_t(seed), player});
  int jobs =
      options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  jobs = std::min(jobs, int(runs.size()));

  std::string players;
  for (game::PlayerKind player : options.players)
    players += std::string(players.empty() ? "" : ", ") + game::playerName(player);

  const auto start = std::chrono::steady_clock::now();
  std::vector<RunResult> results;
  auto lastShown = start - std::chrono::seconds(1);
  auto showProgress = [&](bool last) {
    auto now = std::chrono::steady_clock::now();
    if (!last && now - lastShown < std::chrono::milliseconds(500)) return;
    lastShown = now;
    std::fprintf(stderr,
                 "\rvalidate-levels: %zu/%zu runs (%d levels x %u seeds, %s), %d workers, %.0f s%s",
                 results.size(), runs.size(), lastLevel - firstLevel + 1, seeds, players.c_str(),
                 jobs, std::chrono::duration<double>(now - start).count(), last ? "\n" : "");
    std::fflush(stderr);
  };
  playAll(runs, options, jobs, [&](const RunResult& r) {
    results.push_back(r);
    showProgress(false);
  });
  showProgress(true);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (!options.json)
    std::printf("%-5s %-10s %-6s %-10s %6s %6s %6s %-10s %-8s %6s %13s %13s %8s %6s\n", "index",
                "name", "kind", "outcome", "balls", "peak", "par", "idle", "casual", "loss s",
                "game s", "play s", "real s", "ratio");
  double playTotal = 0;
  std::vector<game::LevelTally> tallies;
  for (int i = firstLevel; i <= lastLevel; ++i) {
    LevelRow row = summarise(i, results);
    const game::LevelTally& tally = row.tally;
    tallies.push_back(tally);
    playTotal += row.playSeconds;
    if (options.json) {
      nlohmann::ordered_json j = {{"index", row.index},
                                  {"name", row.name},
                                  {"kind", row.kind},
                                  {"outcome", row.outcome},
                                  {"balls", row.balls},
                                  {"peak", row.peak},
                                  {"par", row.par},
                                  {"idle", row.idle},
                                  {"casual_wins", tally.casualWins},
                                  {"casual_runs", tally.casualRuns},
                                  {"idle_first_loss_s", orNull(tally.idleFirstLoss)},
                                  {"finish_kept_least", orNull(tally.finishKeptLeast)},
                                  {"crowd_kept_least", orNull(tally.crowdKeptLeast)},
                                  {"game_s_min", row.gameMin},
                                  {"game_s_max", row.gameMax},
                                  {"play_s_min", row.playMin},
                                  {"play_s_max", row.playMax},
                                  {"real_s", row.realSeconds},
                                  {"ratio", ratioOf(row)}};
      std::printf("%s\n", j.dump().c_str());
    } else {
      std::printf(
          "%-5d %-10s %-6s %-10s %6d %6d %6d %-10s %-8s %6s %6.1f-%-6.1f %6.1f-%-6.1f %8.2f "
          "%5.0fx\n",
          row.index, row.name.c_str(), row.kind.c_str(), row.outcome.c_str(), row.balls, row.peak,
          row.par, row.idle.c_str(), casualColumn(tally).c_str(), idleLossColumn(tally).c_str(),
          row.gameMin, row.gameMax, row.playMin, row.playMax, row.realSeconds, ratioOf(row));
    }
    std::fflush(stdout);
  }
  const std::vector<std::string> notes = game::ruleBreaches(tallies);
  std::FILE* notesTo = options.json ? stderr : stdout;
  for (const std::string& note : notes) std::fprintf(notesTo, "%s\n", note.c_str());
  std::fprintf(notesTo,
               "%d levels x %u seeds (%s): %zu rules broken; %zu runs in %.1f s on %d workers "
               "(%.0fx real time)\n",
               lastLevel - firstLevel + 1, seeds, players.c_str(), notes.size(), runs.size(),
               elapsed, jobs, elapsed > 0 ? playTotal / elapsed : 0);
  return notes.empty() ? 0 : 1;
}

}  // namespace app
