#pragma once
// The command-line verbs of the panroll executable. Each returns the process exit code and
// throws std::runtime_error (or an asset error) with a message for bad input.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/autopilot/player.h"

namespace app {

struct PlayOptions {
  bool headless = false;
  std::optional<int64_t> frames;  // stop after this many frames
  std::optional<int> playLevels;  // stop once this many levels have ended
  // A level that has not ended after this many frames is stuck: enough for any level several
  // times over (30 minutes of play), so that a run never hangs.
  int64_t levelFrameCap = 60 * 60 * 30;
  bool autopilot = false;
  bool shop = false;                                   // the autopilot visits the store
  game::PlayerKind player = game::PlayerKind::Expert;  // who the autopilot is
  std::string inputFile;                               // replay
  std::string recordFile;                              // write what was fed
  std::string screenshot;                              // window runs: PNG of the last frame
  uint32_t seed = 12345;
  std::string dataDir;                 // empty: the user's data directory
  std::string logFile;                 // JSON lines, one per log message
  std::string analyticsFile;           // JSON lines, one per analytics event that would be sent
  bool quiet = false;                  // no log on the terminal
  std::vector<std::string> execLines;  // console lines, run once start-up has finished
  int64_t execAtFrame = 2;             // the frame before which they run (1 is the first)
  int64_t consoleAtFrame = 0;          // window: the console key goes down before it (0: never)
  bool stats = false;                  // headless: objects and memory after each level
  bool adsFail = false;                // the ad service whose loads and rewarded shows fail
  bool adsRewards = false;             // the autopilot takes x3 rewards and revivals
  bool dev = false;                    // the developer keys work (always in a debug build)
  std::string daily;                   // "YYYY-MM-DD": play that day's level (empty: today's
                                       // is made for the menu's DAILY button in a window)
};

// Play in a window (SDL); throws std::runtime_error when no window can be opened.
int playWindow(const PlayOptions& options);
// Play headless: replays, autopilot runs, fixed frame counts. Prints one line per ended
// level and a summary with the state hash.
int playHeadless(const PlayOptions& options);
// No display: the player's next level (level 1 for a new player) by the autopilot, with
// progress and the outcome.
int playDemo(const PlayOptions& options);

struct ValidateOptions {
  uint32_t firstSeed = 12345;  // every level is played once per seed in firstSeed..lastSeed
  uint32_t lastSeed = 12345;
  double maxGameSeconds = 600;  // a level that takes longer counts as not won
  bool verbose = false;         // show the game's log
  bool json = false;            // one JSON object per level instead of the table
  int jobs = 0;                 // worker threads; 0: one per core
  uint32_t firstLevel = 0;      // the levels played, by index in the configured list
  uint32_t lastLevel = UINT32_MAX;
  std::string levelsDir;  // the level files played instead of the configured list; empty: none
  std::vector<game::PlayerKind> players{std::begin(game::kPlayerKinds),
                                        std::end(game::kPlayerKinds)};
};
// "A..B" (A <= B) into `first` and `last`; throws std::runtime_error naming `flag` and the text.
void parseRange(const std::string& flag, const std::string& text, uint32_t& first, uint32_t& last);
// Plays every configured level with each player (the expert, the casual and the idle one)
// for every seed and prints a table (or JSON lines); 1 when a level breaks a rule of
// game/autopilot/level_rules.h, with a note per broken rule.
int validateLevels(const ValidateOptions& options);

struct GenerateOptions {
  int difficulty = 0;  // 1 to 20
  int count = 0;       // levels to make
  uint32_t seed = 1;   // the first seed tried; each next level tries the following ones
  std::string out;     // the folder the level files go to (made when missing)
  int attempts = 0;    // seeds tried at most; 0: five per level
  int jobs = 0;        // threads of the checks; 0: one per core
};
// Generates levels from seed `seed` on, checks each by the full rule (the expert wins 20 of
// 20 seeds, the casual player its difficulty's share, the idle player loses without an early
// loss), writes those that pass and prints a line each; 1 (with a message) when fewer than
// `count` passed within the attempts.
int generateLevels(const GenerateOptions& options);

struct BenchOptions {
  int balls = 1000;
  int frames = 300;
};
// Times `frames` game frames with `balls` balls piled on a tray (game/autopilot/ball_pile.h)
// and prints their median, 99th percentile and mean on one line.
int benchFrame(const BenchOptions& options);

// Whether a window could be shown here (a display server is named in the environment).
bool haveDisplay();
bool haveWindowBackend();

}  // namespace app
