#include "game/autopilot/level_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/component_type.h"
#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/autopilot/session.h"
#include "game/core/game_types.h"
#include "game/generated/contexts.h"
#include "game/level/finish.h"
#include "game/level/level_info.h"
#include "game/level/shared_state.h"
#include "game/level/victory.h"
#include "game/levelgen/daily.h"

namespace game {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The count the counter shows once the first ball has reached the finish (the one the
// finish froze, or the live count where a ball went straight into a victory trigger);
// none before.
std::optional<int> countAtTheFinish(int liveCount, const std::vector<VictoryTrigger*>& victories) {
  if (levelPlay().scoreCounter.isFinish) {
    int frozen = 0;
    for (const Finish* finish : engine::Scene::current().findObjectsOfType<Finish>(true))
      frozen = std::max(frozen, finish->finalScore);
    return frozen;
  }
  for (const VictoryTrigger* victory : victories)
    if (victory->isSphereEnter) return liveCount;
  return std::nullopt;
}

// Keeps the least share kept over the runs, and the seeds that kept less than `needed`.
void keptShare(double share, double needed, uint32_t seed, std::optional<double>& least,
               std::vector<uint32_t>& shortSeeds) {
  least = std::min(least.value_or(share), share);
  if (share < needed) shortSeeds.push_back(seed);
}

}  // namespace

// Read through the component registry so that this needs nothing but the level's data.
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

LevelRunResult playLevelRun(const LevelRun& run, const LevelRunOptions& options) {
  SessionOptions so;
  so.seed = run.seed;
  so.autopilot = true;
  so.player = run.player;
  GameSession session(so);
  session.runtime().log().keepToItself(!options.showLog);
  engine::RuntimeScope current(session.runtime());
  session.start();
  session.step();  // start-up: player data made, level 1 loaded
  if (run.document) {
    GeneratedLevelSlot& slot = generatedLevelSlot();
    slot.prefab = engine::Prefab::fromDocument(engine::Resources::current(),
                                               run.document->value("name", "level"), *run.document);
    slot.active = true;
    session.loadLevel(0);
  } else if (run.level != 0) {
    session.loadLevel(run.level);
  }

  const double startGame = engine::Time::time();
  const int64_t startFrame = session.frames();
  const auto start = std::chrono::steady_clock::now();
  int peak = 0;
  // The first lost ball, timed on the real clock from the start of rolling: the count of
  // balls drops.
  std::optional<double> rollStart, firstLoss;
  std::optional<int> finishEntry;
  // The level's victory triggers, found once it rolls (the level before it has gone by then).
  std::vector<VictoryTrigger*> victories;
  int lastScore = levelPlay().scoreCounter.score;
  session.runUntil(
      [&] {
        const double now = engine::Time::unscaledTime();
        const int score = levelPlay().scoreCounter.score;
        if (!rollStart && levelPlay().worldMove.isStartMoving) {
          rollStart = now;
          victories = engine::Scene::current().findObjectsOfType<VictoryTrigger>(true);
        }
        if (!firstLoss && score < lastScore)
          firstLoss = std::max(0.0, now - rollStart.value_or(now));
        lastScore = score;
        peak = std::max(peak, score);
        if (!finishEntry) finishEntry = countAtTheFinish(score, victories);
        return session.levelsEnded() > 0 ||
               engine::Time::time() - startGame > options.maxGameSeconds ||
               (options.stop && options.stop(run));
      },
      int64_t(options.maxGameSeconds * 60 * 2) + 600);
  LevelRunResult row;
  row.run = run;
  row.peak = peak;
  row.firstLossSeconds = firstLoss;
  row.finishEntryBalls = finishEntry;
  row.realSeconds = secondsSince(start);
  auto* levelObject =
      Contexts::sharedInstance().game.currentGameLevelEntity()->levelObject().value.get();
  row.kind = levelKind(levelObject);
  if (const auto* info = levelObject ? levelObject->getComponent<LevelInfo>() : nullptr)
    row.curvePlace = info->curvePlace;
  if (const auto& r = session.lastResult()) {
    row.name = r->name;
    row.outcome = outcomeName(r->outcome);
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

// A thread takes the next run nobody has taken yet, so a long level does not hold up the
// others. Nothing of one game reaches another: everything a game has lives in its runtime,
// current on its thread only.
void playLevelRuns(const std::vector<LevelRun>& runs, const LevelRunOptions& options, int jobs,
                   const std::function<void(const LevelRunResult&)>& onResult) {
  auto skipped = [&](const LevelRun& run) { return options.stop && options.stop(run); };
  if (jobs <= 1) {
    for (const LevelRun& run : runs)
      if (!skipped(run)) onResult(playLevelRun(run, options));
    return;
  }
  registerGameTypes();  // the type registry is filled once, before the threads read it
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<LevelRunResult> finished;
  size_t next = 0;
  int working = jobs;
  std::string failure;
  auto work = [&] {
    for (;;) {
      size_t index = 0;
      {
        std::lock_guard lock(mutex);
        while (next < runs.size() && skipped(runs[next])) ++next;
        if (!failure.empty() || next >= runs.size()) break;
        index = next++;
      }
      try {
        LevelRunResult result = playLevelRun(runs[index], options);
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
        LevelRunResult result = std::move(finished.front());
        finished.pop_front();
        lock.unlock();
        onResult(result);
        lock.lock();
      }
      if (working == 0) break;
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (!failure.empty()) throw std::runtime_error(failure);
}

void tallyRun(LevelTally& tally, const LevelRunResult& r) {
  const LevelRules rules;
  const bool won = r.outcome == "victory";
  if (won && r.finishEntryBalls && *r.finishEntryBalls > 0)
    keptShare(double(r.balls) / *r.finishEntryBalls, rules.finishKeptShare, r.run.seed,
              tally.finishKeptLeast, tally.finishSpillSeeds);
  switch (r.run.player) {
    case PlayerKind::Casual:
      ++tally.casualRuns;
      tally.casualWins += won ? 1 : 0;
      return;
    case PlayerKind::Idle:
      ++tally.idleRuns;
      if (r.outcome == "defeat") {
        ++tally.idleLosses;
      } else {
        tally.idleNotLostSeeds.push_back(r.run.seed);
      }
      if (r.firstLossSeconds) {
        tally.idleFirstLoss = std::min(tally.idleFirstLoss.value_or(1e30), *r.firstLossSeconds);
        if (*r.firstLossSeconds < rules.idleGraceSeconds)
          tally.idleEarlyLossSeeds.push_back(r.run.seed);
      }
      return;
    case PlayerKind::Expert:
      ++tally.expertRuns;
      if (won && r.peak >= rules.crowdPeak)
        keptShare(double(r.balls) / r.peak, rules.crowdKeptShare, r.run.seed, tally.crowdKeptLeast,
                  tally.crowdLostSeeds);
      if (won) {
        ++tally.expertWins;
      } else {
        tally.expertLostSeeds.push_back(r.run.seed);
      }
      return;
  }
}

LevelCheckOptions fullLevelCheck() {
  return LevelCheckOptions{};
}

LevelCheck checkLevel(const nlohmann::ordered_json& document, int difficulty,
                      const LevelCheckOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  auto shared = std::make_shared<const nlohmann::ordered_json>(document);
  // The idle runs first (short, and decisive), then the expert's, then the casual player's.
  std::vector<LevelRun> runs;
  auto addRuns = [&](PlayerKind player, int seeds) {
    for (int i = 0; i < seeds; ++i)
      runs.push_back({0, options.firstSeed + uint32_t(i), player, shared});
  };
  addRuns(PlayerKind::Idle, options.idleSeeds);
  addRuns(PlayerKind::Expert, options.expertSeeds);
  addRuns(PlayerKind::Casual, options.casualSeeds);
  LevelCheck check;
  check.tally.index = difficulty - 1;
  check.tally.name = document.value("name", "level");
  // The casual player's share is settled once this many runs are won, or more than
  // `casualSeeds` less this many lost.
  const LevelRules rules;
  const int casualWinsNeeded =
      int(std::ceil(casualShareNeeded(check.tally.index, rules) * options.casualSeeds - 1e-9));
  // Results are tallied in the order of `runs`, whatever the order they finish in, and none
  // after the verdict is known: the same runs count on one thread as on many, so a level
  // passes or fails the same on every machine. A run no longer needed is skipped, or cut.
  std::atomic<bool> broken{false}, casualSettled{false};
  auto settled = [&](const LevelRun& run) {
    return broken.load() || (run.player == PlayerKind::Casual && casualSettled.load());
  };
  LevelRunOptions runOptions;
  runOptions.maxGameSeconds = options.maxGameSeconds;
  runOptions.stop = [&](const LevelRun& run) {
    return settled(run) || (options.cancel && options.cancel->load());
  };
  std::map<size_t, LevelRunResult> waiting;
  size_t nextToTally = 0;
  auto tallyInOrder = [&](const LevelRunResult& result) {
    if (options.cancel && options.cancel->load()) return;
    if (settled(result.run)) return;
    tallyRun(check.tally, result);
    const LevelTally& tally = check.tally;
    const bool won = result.outcome == "victory";
    switch (result.run.player) {
      case PlayerKind::Expert:  // one lost run breaks the rule
        if (!won) broken = true;
        break;
      case PlayerKind::Idle:  // so does a run not lost, from Level 3 on
        if (result.outcome != "defeat" && tally.index >= rules.idleLosesFrom) broken = true;
        break;
      case PlayerKind::Casual:
        if (tally.casualWins >= casualWinsNeeded) casualSettled = true;
        if (tally.casualRuns - tally.casualWins > options.casualSeeds - casualWinsNeeded)
          broken = true;
        break;
    }
  };
  // No more runs at once than a pass needs (the idle runs are short): a thread beyond them
  // would mostly play casual runs that the verdict then cuts.
  const int jobs = std::max(1, std::min(options.jobs, options.expertSeeds + casualWinsNeeded));
  playLevelRuns(runs, runOptions, jobs, [&](const LevelRunResult& result) {
    for (size_t i = 0; i < runs.size(); ++i)
      if (runs[i].player == result.run.player && runs[i].seed == result.run.seed)
        waiting.emplace(i, result);
    // A run skipped for the verdict leaves no result: the ones after it wait on their own.
    while (nextToTally < runs.size() &&
           (waiting.count(nextToTally) || settled(runs[nextToTally]))) {
      if (auto it = waiting.find(nextToTally); it != waiting.end()) {
        tallyInOrder(it->second);
        waiting.erase(it);
      }
      ++nextToTally;
    }
  });
  check.cancelled = options.cancel && options.cancel->load();
  check.breaches = ruleBreaches({check.tally});
  if (broken && check.breaches.empty()) check.breaches.push_back("stopped early");
  check.seconds = secondsSince(start);
  return check;
}

std::optional<LevelAttempt> makeLevel(engine::Resources& assets, int difficulty, uint32_t firstSeed,
                                      int attempts, const std::string& name,
                                      const LevelCheckOptions& check,
                                      const std::function<void(const LevelAttempt&)>& onAttempt) {
  for (int i = 0; i < attempts; ++i) {
    if (check.cancel && check.cancel->load()) break;
    const uint32_t seed = firstSeed + uint32_t(i);
    const auto start = std::chrono::steady_clock::now();
    LevelAttempt attempt;
    attempt.level =
        generateLevel(assets, seed, difficulty,
                      name.empty() ? fmt::format("Generated-D{}-S{}", difficulty, seed) : name);
    attempt.generationSeconds = secondsSince(start);
    attempt.check = checkLevel(attempt.level.document, difficulty, check);
    if (onAttempt) onAttempt(attempt);
    if (attempt.check.passed()) return attempt;
  }
  return std::nullopt;
}

LevelAttempt makeDailyLevel(engine::Resources& assets, const std::string& date,
                            const std::atomic<bool>* cancel, int jobs) {
  const CivilDate day = parseDate(date, "daily level");
  LevelCheckOptions check;
  check.expertSeeds = 2;
  check.casualSeeds = 4;
  check.idleSeeds = 1;
  static_assert(kDailyRuns == 2 + 4 + 1);
  check.jobs = std::clamp(jobs, 1, kDailyRuns);
  check.maxGameSeconds = 240;
  check.cancel = cancel;
  std::string reasons;
  auto attempt = makeLevel(assets, dailyDifficulty(day), dailySeed(day), 8, dailyLevelName(day),
                           check, [&](const LevelAttempt& a) {
                             for (const std::string& why : a.check.breaches)
                               reasons += fmt::format("\n  seed {}: {}", a.level.seed, why);
                           });
  if (!attempt)
    throw std::runtime_error(fmt::format("no daily level could be made for {}{}", date,
                                         cancel && cancel->load() ? " (cancelled)" : reasons));
  return *attempt;
}

}  // namespace game
