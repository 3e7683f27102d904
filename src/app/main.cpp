// panroll: play in a window, or headless (demo, autopilot, replays), or validate the levels.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/commands.h"
#include "engine/assets_root.h"
#include "engine/startup_trace.h"
#include "game/core/game_types.h"
#include "game/levelgen/daily.h"

// Turns the command line into one run of the program. Options are declared against local variables
// and one struct per command, parse() fills them, and then the named command runs, or a play mode
// when none is named. Combinations such as --shop without --autopilot are checked after parsing,
// before a play mode starts. --headless selects the headless run; otherwise fixed frames, or a
// display together with a window backend, select the window, and the demo is what remains.
int main(int argc, char** argv) {
  game::registerGameTypes();
  CLI::App cli{
      "panroll: drag the pan up and down, roll the balls through the gates, keep at least one "
      "alive to the finish.\n"
      "With no arguments it plays in a window, or, with no display, plays the headless demo "
      "(the player's next level by the autopilot; level 1 for a new player).",
      "panroll"};
  cli.set_version_flag("--version", "panroll 0.1.0");

  // CLI11's own check prints its range with a 300-digit upper bound.
  const CLI::Validator positive(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // strtod leaves end at the first character it could not use, so "12x" is refused at the x
        // and a text with no number at all leaves end at the start. "nan" is refused too, because
        // it does not compare greater than 0. Returning an empty string is how a CLI11 validator
        // accepts. Integer options share this check, and CLI11 converts to their own type
        // afterwards.
        if (end != text.c_str() && *end == '\0' && value > 0) return {};
        return "must be a number above 0, not '" + text + "'";
      },
      "POSITIVE");

  std::string assetsDir;
  cli.add_option("--assets", assetsDir,
                 "Read the game's assets from DIR (default: $PANROLL_ASSETS, else the built-in)")
      ->check(CLI::ExistingDirectory);

  // Options are bound to these fields by reference: parse() writes into them, so they must outlive
  // it, and an option that is not given leaves its field at the initial value.
  app::PlayOptions play;
  // Plain numbers for the parser to fill. They are copied into play only when the option was
  // given, so that "not given" stays distinct from a number.
  int64_t frames = 0;
  int playLevels = 0;
  cli.add_flag("--headless", play.headless, "Run without a window (fixed 1/60 s frames)");
  auto* framesOption = cli.add_option("--frames", frames, "Stop after N frames")->check(positive);
  auto* levelsOption =
      cli.add_option("--play-levels", playLevels,
                     "Headless: stop once K levels have ended (one line printed per level)")
          ->check(positive);
  // At 1/60 s a frame, 108000 frames are 30 minutes of game time. A headless run counts them
  // afresh from the end of each level and does not use the cap when --frames is given; the demo
  // takes it as the limit of its whole run.
  cli.add_option("--level-frame-cap", play.levelFrameCap,
                 "Headless: a level that has not ended after N frames stops the run as stuck "
                 "(default 108000)")
      ->check(positive);
  cli.add_flag("--autopilot", play.autopilot,
               "Let the autopilot play: it taps the menu buttons and steers the pan");
  cli.add_flag("--shop", play.shop,
               "With --autopilot: after a victory that pays for it, buy a random skin in the "
               "store, swipe to the second page and back, and return to the menu");
  // Shared by both --player options, the one for play and the one of validate-levels.
  const auto playerNames = CLI::IsMember({"expert", "casual", "idle"});
  std::string player = "expert";
  auto* playerOption =
      cli.add_option("--player", player,
                     "With --autopilot: who plays. expert (the default) steers to the best lane; "
                     "casual steers as a person does (sees only what the camera shows, reacts "
                     "late, aims roughly, drags at a finger's speed); idle taps the menu buttons "
                     "but never steers the pan")
          ->check(playerNames);
  bool idle = false;
  // With excludes, giving both --idle and --player is a parse error, so the two cannot disagree.
  cli.add_flag("--idle", idle, "With --autopilot: the same as --player idle")
      ->excludes(playerOption);
  cli.add_option("--input", play.inputFile, "Headless: replay a recorded input (.jsonl)")
      ->check(CLI::ExistingFile);
  cli.add_option("--record", play.recordFile, "Headless: record the input fed (.jsonl)");
  cli.add_option("--screenshot", play.screenshot,
                 "Window: write the last of --frames N frames as a PNG");
  cli.add_option("--seed", play.seed, "Random seed (default 12345)");
  cli.add_option("--data-dir", play.dataDir,
                 "Where the saved data lives (default $XDG_DATA_HOME/panroll)");
  cli.add_option("--log-file", play.logFile, "Write every log message as one JSON object per line");
  cli.add_option("--analytics-file", play.analyticsFile,
                 "Write every analytics event that would be sent as one JSON object per line");
  cli.add_flag("--quiet", play.quiet, "Do not print the game's log on the terminal");
  cli.add_flag("--dev", play.dev,
               "Developer mode: the keys Space (clears all saved data), 1 (starts a game) and B "
               "(lists unbound buttons) work; without it they do nothing, except in a debug "
               "build");
  cli.add_option("--daily", play.daily,
                 "Play the level of the day DATE (YYYY-MM-DD, UTC) instead of the player's "
                 "level; it is generated and checked first")
      ->type_name("DATE");
  bool traceStartup = false;
  cli.add_flag("--trace-startup", traceStartup,
               "Print to stderr how long each step of start-up and exit took");
  std::string ads = "placeholder";
  cli.add_option("--ads", ads,
                 "Ad service: placeholder (every ad succeeds, the default) or fail (banner and "
                 "interstitial loads fail, rewarded shows pay nothing)")
      ->check(CLI::IsMember({"placeholder", "fail"}));
  cli.add_flag("--ads-rewards", play.adsRewards,
               "Autopilot: take the x3 reward on every second victory and revive once after a "
               "defeat");
  cli.add_flag("--stats", play.stats,
               "Headless: after each level, print the scene's object count and the memory used");
  // expected(1) makes each --exec take a single text; a vector option would otherwise go on taking
  // the words after it. TakeAll then keeps every repetition, in the order given.
  cli.add_option("--exec", play.execLines,
                 "Run LINE through the developer console once start-up has finished; "
                 "repeatable, the lines run in order. The console's lines go to stdout")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("LINE");
  // The option object is kept so that the check after parsing can tell an explicit --exec-at from
  // the default frame.
  auto* execAtOption =
      cli.add_option("--exec-at", play.execAtFrame,
                     "Run the --exec lines just before frame FRAME (1 is the first; default 2, "
                     "after the start-up frame)")
          ->check(positive)
          ->type_name("FRAME");
  // WindowGame releases the key again just before the following frame. Headless runs do not read
  // this option.
  cli.add_option("--console-at", play.consoleAtFrame,
                 "Window: press the console key just before frame FRAME, opening the developer "
                 "console (fixed-frame pictures of it)")
      ->check(positive)
      ->type_name("FRAME");

  app::ValidateOptions validate;
  auto* validateCommand = cli.add_subcommand(
      "validate-levels",
      "Play every configured level headless with the autopilot and print a table; exits 1 "
      "if any level is not won");
  // Options that the subcommand declares itself are matched first, so --seed and --player after
  // the command name fill validateSeed and validatePlayers, not the fields of play.
  validateCommand->fallthrough();  // --assets DIR may follow the command too
  uint32_t validateSeed = 12345;
  std::string seedRange;
  auto* seedOption =
      validateCommand->add_option("--seed", validateSeed, "Random seed (default 12345)");
  validateCommand
      ->add_option("--seeds", seedRange,
                   "Play every level once per seed in A..B (for example 1..100)")
      ->excludes(seedOption);
  std::string levelRange;
  validateCommand->add_option("--levels", levelRange,
                              "Only the levels with index A..B in the level list (from 0)");
  validateCommand->add_flag("--json", validate.json,
                            "Print one JSON object per level instead of the table");
  validateCommand
      ->add_option("--jobs", validate.jobs,
                   "Worker threads, one game each at a time (default: one per core)")
      ->check(positive);
  validateCommand
      ->add_option("--max-game-seconds", validate.maxGameSeconds,
                   "Give up on a level after this much game time (default 600)")
      ->check(positive);
  validateCommand->add_flag("--verbose", validate.verbose, "Show the game's log");
  std::vector<std::string> validatePlayers;
  validateCommand
      ->add_option("--player", validatePlayers,
                   "Only this player's runs: expert, casual or idle (repeatable; default all "
                   "three). The rules about the others are not checked")
      ->check(playerNames);

  validateCommand->add_option("--levels-dir", validate.levelsDir,
                              "Play the level files (*.json) of DIR instead of the configured "
                              "levels, for example those of generate-levels");

  app::GenerateOptions generate;
  auto* generateCommand = cli.add_subcommand(
      "generate-levels",
      "Generate levels, play each in this process with the three players and keep those the "
      "expert wins for 20 seeds, the casual player often enough for its difficulty and the "
      "idle player loses; one line per level written, exit 1 when too few passed");
  generateCommand->fallthrough();
  // The required options are demanded only when generate-levels is named. The ranges of difficulty
  // and count are checked in generateLevels, not by the parser.
  generateCommand->add_option("--difficulty", generate.difficulty, "1 (Level 1) to 20 (Level 20)")
      ->required();
  generateCommand->add_option("--count", generate.count, "Levels to write")->required();
  generateCommand->add_option("--seed", generate.seed, "The first seed tried (default 1)");
  generateCommand->add_option("--out", generate.out, "Folder for the level files")->required();
  generateCommand->add_option("--attempts", generate.attempts,
                              "Seeds tried at most (default five per level)");
  generateCommand
      ->add_option("--jobs", generate.jobs, "Threads of the checks (default: one per core)")
      ->check(positive);

  app::BenchOptions bench;
  auto* benchCommand = cli.add_subcommand(
      "bench-frame",
      "Time game frames with a pile of balls on a tray (level 1, the play time scale) and "
      "print their median and 99th percentile");
  benchCommand->add_option("--balls", bench.balls, "Balls in the pile (default 1000)")
      ->check(positive);
  benchCommand->add_option("--frames", bench.frames, "Frames timed (default 300)")->check(positive);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also delivers --help and --version as a ParseError. exit() prints the fitting text and
    // returns 0 for those two, and a non-zero code for a real mistake.
    return cli.exit(error);
  }

  if (traceStartup) {
    engine::startup::enable();
    // Serves the runs that return from main. A native window run leaves through std::_Exit, which
    // skips atexit handlers, so playWindow marks "exit" itself.
    std::atexit([] { engine::startup::mark("exit"); });
  }
  // Must come before any command runs: generateLevels, for one, asks for the assets root as it
  // starts.
  if (!assetsDir.empty()) engine::setAssetsRootFromCommandLine(assetsDir);
  try {
    if (*validateCommand) {
      // A single seed is a range of one: --seed 7 gives 7..7. A --seeds range then replaces both
      // ends, and the parser has already refused the two options together.
      validate.firstSeed = validate.lastSeed = validateSeed;
      if (!seedRange.empty())
        app::parseRange("--seeds", seedRange, validate.firstSeed, validate.lastSeed);
      if (!levelRange.empty())
        app::parseRange("--levels", levelRange, validate.firstLevel, validate.lastLevel);
      if (!validatePlayers.empty()) {
        validate.players.clear();
        // Walking kPlayerKinds rather than the typed names keeps the game's own order and adds no
        // second entry for a repeated name: "--player idle --player expert --player idle" gives
        // two players.
        for (game::PlayerKind kind : game::kPlayerKinds)
          if (std::find(validatePlayers.begin(), validatePlayers.end(), game::playerName(kind)) !=
              validatePlayers.end())
            validate.players.push_back(kind);
      }
      return app::validateLevels(validate);
    }
    if (*generateCommand) return app::generateLevels(generate);
    if (*benchCommand) return app::benchFrame(bench);
    // The returned date is dropped and play.daily stays a text. Calling it here lets a date that
    // it refuses end the run before a play mode opens its output files and the preference store.
    if (!play.daily.empty()) game::parseDate(play.daily, "--daily");
    // When left unset, a window runs in real time, and a headless run takes its length from the
    // levels asked for, from the replayed recording, or else from a limit of 600 frames.
    if (*framesOption) play.frames = frames;
    play.adsFail = ads == "fail";
    if (play.adsRewards && !play.autopilot)
      throw std::runtime_error("--ads-rewards needs --autopilot");
    if (*levelsOption) play.playLevels = playLevels;

    // Only playHeadless counts levels, replays or records, so without --headless these options are
    // refused instead of being ignored.
    const bool headlessOnly =
        play.playLevels || !play.inputFile.empty() || !play.recordFile.empty();
    if (play.shop && !play.autopilot) throw std::runtime_error("--shop needs --autopilot");
    if (idle) player = "idle";
    // value() relies on the list check at --player having let through only names that the game
    // knows. --idle has to be applied before this lookup.
    play.player = game::playerFromName(player).value();
    // Asks whether the option was given, not what it holds, so "--player expert" without
    // --autopilot is refused although it equals the default.
    if ((idle || *playerOption) && !play.autopilot)
      throw std::runtime_error(std::string(idle ? "--idle" : "--player") + " needs --autopilot");
    if (headlessOnly && !play.headless)
      throw std::runtime_error("--play-levels, --input and --record need --headless");
    // The picture is taken after the last fixed frame, or earlier if the window closes, so the
    // number of frames must be known.
    if (!play.screenshot.empty() && (play.headless || !play.frames))
      throw std::runtime_error("--screenshot FILE needs --frames N and a window (no --headless)");
    if (*execAtOption && play.execLines.empty())
      throw std::runtime_error("--exec-at FRAME needs at least one --exec LINE");
    // Frames count from 1: with --frames 10, --exec-at 10 is accepted and 11 is refused. The
    // default counts as well, so --exec with --frames 1 stops here, its lines being due before
    // frame 2.
    if (!play.execLines.empty() && play.frames && play.execAtFrame > *play.frames)
      throw std::runtime_error("--exec-at " + std::to_string(play.execAtFrame) +
                               " is after the last of --frames " + std::to_string(*play.frames));
    if (play.headless) return app::playHeadless(play);
    // Fixed frames ask for a window outright, so a missing display or backend shows up as an error
    // instead of the demo quietly taking over.
    if (!play.screenshot.empty() || play.frames || (app::haveDisplay() && app::haveWindowBackend()))
      return app::playWindow(play);
    // playDemo sets up no ConsoleExec, so the lines would be dropped without a word.
    if (!play.execLines.empty())
      throw std::runtime_error("--exec needs a window or --headless (there is no display)");
    return app::playDemo(play);
  } catch (const std::exception& error) {
    // Exceptions from the checks above and from the commands and play modes end here with code 1.
    // Codes 2 and 3 are return values instead: 2 when levels did not end within their frames, 3
    // when the demo's level was not won.
    std::fprintf(stderr, "panroll: %s\n", error.what());
    return 1;
  }
}
