/*
 * Plays a range of levels with several seeds and kinds of simulated player, prints a table row or
 * JSON line per level, and turns broken level rules into exit status 1. validateLevels settles the
 * level list first, so a bad range or folder throws before any run is played. It then builds one
 * run per level, seed and player for game::playLevelRuns, whose callback collects the results.
 * summarise folds a level's results into a LevelRow, and the rows' tallies go to
 * game::ruleBreaches together at the end.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "engine/assets_root.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "game/autopilot/level_check.h"
#include "game/autopilot/level_rules.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"

namespace app {

namespace {

using Run = game::LevelRun;
using RunResult = game::LevelRunResult;

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 4, 1, 3,
// 2 gives 2.5. No values give 0, which is then the par and peak of a level without expert runs.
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

// Picks out the level's runs by r.run.level, so results of other levels may be mixed in between.
LevelRow summarise(int index, const std::vector<RunResult>& results) {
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
    // A generated level is held to the rules of its place on the curve.
    if (r.curvePlace > 0) tally.index = r.curvePlace - 1;
    row.realSeconds += r.realSeconds;
    row.playSeconds += r.playSeconds;
    const bool won = r.outcome == "victory";
    // Has to be read before tallyRun gets the tally to update; it tells whether an expert run came
    // earlier.
    const bool first = tally.expertRuns == 0;
    game::tallyRun(tally, r);
    if (r.run.player == game::PlayerKind::Idle) {
      // A single idle run neither lost nor won marks the whole level. Idle runs stop here and stay
      // out of the ball counts, peaks and time ranges.
      idleUnfinished = idleUnfinished || (r.outcome != "defeat" && !won);
      continue;
    }
    if (r.run.player != game::PlayerKind::Expert) continue;
    // The first outcome that is not a victory sticks, except that "unfinished" replaces anything:
    // victory, defeat, victory shows "defeat", and victory, defeat, unfinished shows "unfinished".
    if (first || row.outcome == "victory" || r.outcome == "unfinished") row.outcome = r.outcome;
    finals.push_back(r.balls);
    peaks.push_back(r.peak);
    // The minima start at 0 and would stay there, so the first expert run sets them outright.
    row.balls = first ? r.balls : std::min(row.balls, r.balls);
    row.gameMin = first ? r.gameSeconds : std::min(row.gameMin, r.gameSeconds);
    row.gameMax = std::max(row.gameMax, r.gameSeconds);
    row.playMin = first ? r.playSeconds : std::min(row.playMin, r.playSeconds);
    row.playMax = std::max(row.playMax, r.playSeconds);
  }
  if (tally.idleRuns > 0) {
    const int idleWon = tally.idleRuns - tally.idleLosses;
    // An unfinished run outranks the counts. Otherwise 10 runs with 7 losses show "won 3/10".
    row.idle = idleUnfinished              ? "unfinished"
               : idleWon == 0              ? "defeat"
               : idleWon == tally.idleRuns ? "victory"
                                           : fmt::format("won {}/{}", idleWon, tally.idleRuns);
  }
  // lround takes halves away from zero: finals of 10 and 13 have the median 11.5 and give a par of
  // 12.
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

// The level files (*.json) of `folder`, in name order; throws std::runtime_error for a
// folder without any, or a file that is not JSON.
std::vector<std::shared_ptr<const nlohmann::ordered_json>> levelFiles(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  // With an error code passed in, a folder that cannot be opened gives an empty loop instead of an
  // exception. The error check must therefore come before the one for no files, which would hide
  // the real reason.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      paths.push_back(entry.path());
  if (error) throw std::runtime_error("--levels-dir " + folder + ": " + error.message());
  if (paths.empty())
    throw std::runtime_error("--levels-dir " + folder + ": no level files (*.json)");
  // The place in this order becomes the level index, and directory iteration promises no order.
  // Names compare as text, so level10.json comes before level2.json.
  std::sort(paths.begin(), paths.end());
  std::vector<std::shared_ptr<const nlohmann::ordered_json>> out;
  for (const auto& path : paths) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      out.push_back(std::make_shared<const nlohmann::ordered_json>(
          engine::parseJson<nlohmann::ordered_json>(text)));
    } catch (const std::exception& e) {
      throw std::runtime_error(path.string() + ": " + e.what());
    }
  }
  return out;
}

}  // namespace

// Writes firstOut and lastOut only once everything has passed, so a throw leaves them untouched.
// "3..7" gives 3 and 7; "5", "..7" and "7..3" throw.
void parseRange(const std::string& flag, const std::string& text, uint32_t& firstOut,
                uint32_t& lastOut) {
  const std::string_view all(text);
  const size_t dots = all.find("..");
  // The whole part must be used up, so "12x" fails, as does a number too large for uint32_t.
  // from_chars skips no spaces and takes no sign for an unsigned type, so " 3" and "-1" fail too.
  auto number = [](std::string_view part, uint32_t& out) {
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
    return !part.empty() && error == std::errc() && end == part.data() + part.size();
  };
  uint32_t first = 0, last = 0;
  // The npos test has to come first: npos + 2 wraps round to 1, and the text from there could pass
  // as a number.
  if (dots == std::string_view::npos || !number(all.substr(0, dots), first) ||
      !number(all.substr(dots + 2), last) || first > last)
    throw std::runtime_error(flag + ": expected A..B with whole numbers A <= B, not '" + text +
                             "'");
  firstOut = first;
  lastOut = last;
}

// Expects ranges with first <= last, as parseRange ensures. Returns 0 when no rule is broken and 1
// otherwise.
int validateLevels(const ValidateOptions& options) {
  std::unique_ptr<engine::TerminalPrinter> printer;
  if (options.verbose) printer = std::make_unique<engine::TerminalPrinter>(stdout);
  // The level list of the configuration in the one assets folder, or the level files of
  // --levels-dir, read before any game runs.
  engine::Resources resources(engine::assetsRoot());
  std::vector<std::shared_ptr<const nlohmann::ordered_json>> documents;
  // levelFiles throws rather than return an empty list, so from here on empty documents mean the
  // configured levels.
  if (!options.levelsDir.empty()) documents = levelFiles(options.levelsDir);
  const int count =
      documents.empty()
          ? int(game::ConfigManager::Initialize(resources)->levelStorage->Levels.size())
          : int(documents.size());
  const uint32_t seeds = options.lastSeed - options.firstSeed + 1;

  // With no levels at all this throws for any firstLevel, so count - 1 cannot be negative further
  // down.
  if (options.firstLevel >= uint32_t(count))
    throw std::runtime_error(fmt::format("--levels: there are {} levels (0..{}), no level {}",
                                         count, count - 1, options.firstLevel));
  const int firstLevel = int(options.firstLevel);
  // An end past the last level is cut back, not refused: with 40 levels, 35..99 plays 35 to 39.
  const int lastLevel = int(std::min(options.lastLevel, uint32_t(count - 1)));
  std::vector<Run> runs;
  // The seed counter has 64 bits because a 32-bit one would wrap to 0 after a last seed of
  // 4294967295 and never end the loop.
  for (int level = firstLevel; level <= lastLevel; ++level)
    for (uint64_t seed = options.firstSeed; seed <= options.lastSeed; ++seed)
      for (game::PlayerKind player : options.players)
        runs.push_back({level, uint32_t(seed), player,
                        documents.empty() ? nullptr : documents[size_t(level)]});
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1. Workers
  // beyond the number of runs would have nothing to do.
  int jobs =
      options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  jobs = std::min(jobs, int(runs.size()));

  std::string players;
  for (game::PlayerKind player : options.players)
    players += std::string(players.empty() ? "" : ", ") + game::playerName(player);

  const auto start = std::chrono::steady_clock::now();
  std::vector<RunResult> results;
  // Set one second back so that the first result passes the 500 ms limit and shows at once.
  auto lastShown = start - std::chrono::seconds(1);
  // The carriage return redraws one line on stderr, apart from the rows on stdout. The last call
  // ignores the time limit, so the final count is shown.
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
  game::LevelRunOptions runOptions;
  runOptions.maxGameSeconds = options.maxGameSeconds;
  runOptions.showLog = options.verbose;
  // results and lastShown change here without a lock, so these calls must not overlap.
  game::playLevelRuns(runs, runOptions, jobs, [&](const RunResult& r) {
    results.push_back(r);
    showProgress(false);
  });
  showProgress(true);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The name column as wide as its longest name: a generated level's is longer than ours.
  int nameWidth = 10;
  for (const RunResult& r : results) nameWidth = std::max(nameWidth, int(r.name.size()));
  if (!options.json)
    std::printf("%-5s %-*s %-6s %-10s %6s %6s %6s %-10s %-8s %6s %13s %13s %8s %6s\n", "index",
                nameWidth, "name", "kind", "outcome", "balls", "peak", "par", "idle", "casual",
                "loss s", "game s", "play s", "real s", "ratio");
  double playTotal = 0;
  std::vector<game::LevelTally> tallies;
  // Goes by level index, so rows and tallies come in level order however the runs finished.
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
          "%-5d %-*s %-6s %-10s %6d %6d %6d %-10s %-8s %6s %6.1f-%-6.1f %6.1f-%-6.1f %8.2f "
          "%5.0fx\n",
          row.index, nameWidth, row.name.c_str(), row.kind.c_str(), row.outcome.c_str(), row.balls,
          row.peak, row.par, row.idle.c_str(), casualColumn(tally).c_str(),
          idleLossColumn(tally).c_str(), row.gameMin, row.gameMax, row.playMin, row.playMax,
          row.realSeconds, ratioOf(row));
    }
    std::fflush(stdout);
  }
  const std::vector<std::string> notes = game::ruleBreaches(tallies);
  // In JSON mode the notes and the summary go to stderr, so they do not mix with the JSON lines.
  std::FILE* notesTo = options.json ? stderr : stdout;
  for (const std::string& note : notes) std::fprintf(notesTo, "%s\n", note.c_str());
  // This ratio divides by the batch's wall-clock time, a row's by the summed time of its runs, so
  // several workers can push it well above the rows'. 1200 simulated seconds in 10 s print 120x.
  std::fprintf(notesTo,
               "%d levels x %u seeds (%s): %zu rules broken; %zu runs in %.1f s on %d workers "
               "(%.0fx real time)\n",
               lastLevel - firstLevel + 1, seeds, players.c_str(), notes.size(), runs.size(),
               elapsed, jobs, elapsed > 0 ? playTotal / elapsed : 0);
  return notes.empty() ? 0 : 1;
}

}  // namespace app
