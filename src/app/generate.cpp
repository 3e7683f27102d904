// generate-levels: generated levels, each checked by the full rule in this process, written
// as level files.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/commands.h"
#include "engine/assets_root.h"
#include "engine/resources.h"
#include "game/autopilot/level_check.h"

namespace app {

// Makes level files by trial. Each pass of the loop hands one seed to the level maker together
// with the full check, writes the level as a JSON file if it came through, and goes on to the next
// seed either way. The run ends when enough files are written or the allowed seeds are used up,
// and falling short returns 1. Bad options and file errors throw instead, and main prints them.
int generateLevels(const GenerateOptions& options) {
  if (options.difficulty < game::kLowestDifficulty || options.difficulty > game::kHighestDifficulty)
    throw std::runtime_error(fmt::format("--difficulty: expected {} to {}, not {}",
                                         game::kLowestDifficulty, game::kHighestDifficulty,
                                         options.difficulty));
  if (options.count < 1) throw std::runtime_error("--count: expected 1 or more levels");
  // With --count 4 and no --attempts, at most 20 seeds are tried. Zero or a negative number also
  // selects this default.
  const int attempts = options.attempts > 0 ? options.attempts : 5 * options.count;
  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  if (error || !std::filesystem::is_directory(options.out))
    throw std::runtime_error("--out " + options.out + ": cannot make the folder (" +
                             error.message() + ")");
  engine::Resources assets(engine::assetsRoot());
  game::LevelCheckOptions check = game::fullLevelCheck();
  // hardware_concurrency() may return 0 when the core count is unknown, so at least one thread is
  // asked for.
  check.jobs =
      options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  int made = 0, tried = 0;
  uint32_t seed = options.seed;
  while (made < options.count && tried < attempts) {
    ++tried;
    auto attempt = game::makeLevel(
        assets, options.difficulty, seed++, 1, "", check, [](const game::LevelAttempt& a) {
          for (const std::string& why : a.check.breaches)
            std::fprintf(stderr, "seed %u (%s): thrown away: %s\n", a.level.seed,
                         a.level.kind.c_str(), why.c_str());
        });
    if (!attempt) continue;
    const game::GeneratedLevel& level = attempt->level;
    const std::filesystem::path file = std::filesystem::path(options.out) / (level.name + ".json");
    std::ofstream out(file, std::ios::binary);
    out << game::levelFileText(level.document);
    out.close();
    // Tested after close(), since buffered text may reach the disk only then and a full disk would
    // otherwise go unnoticed.
    if (!out) throw std::runtime_error(file.string() + ": cannot write the level");
    ++made;
    std::printf(
        "seed %u, %s, peak %d, casual wins %d/%d, generated in %.1f ms, validated in %.1f s: %s\n",
        level.seed, level.kind.c_str(), level.peak, attempt->check.tally.casualWins,
        attempt->check.tally.casualRuns, 1000 * attempt->generationSeconds, attempt->check.seconds,
        file.string().c_str());
    std::fflush(stdout);
  }
  if (made < options.count) {
    // seed already stands one past the last seed tried: 10 attempts from 1 leave it at 11, and the
    // message says 1 to 10.
    std::fprintf(stderr,
                 "generate-levels: made %d of %d levels of difficulty %d within %d seeds (%u to "
                 "%u)\n",
                 made, options.count, options.difficulty, attempts, options.seed, seed - 1);
    return 1;
  }
  return 0;
}

}  // namespace app
