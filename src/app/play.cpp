#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/commands.h"
#include "app/console_exec.h"
#include "engine/input/input.h"
#include "engine/input/recording.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "game/ads/google_ad_mob_service.h"
#include "game/analytics/services.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/daily_maker.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/core/faults.h"
#include "game/input/developer_mode.h"
#include "game/level/shared_state.h"
#include "game/levelgen/daily.h"

#ifdef PANROLL_HAS_SDL
#include "engine/backend/sdl/backend.h"
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "game/console/console.h"
#endif

namespace app {

namespace {

// Output files are checked before the run, so that a bad path does not cost a whole run.
// Opened for appending: an existing file keeps its content until the run writes it.
void checkWritable(const char* option, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file)
    throw std::runtime_error(std::string(option) + ": cannot write " + path + ": " +
                             std::strerror(errno));
  std::fclose(file);
}

// An output file of the run (--log-file, --analytics-file). A write that fails (a full
// disk) is remembered with its reason, the file is not written further, and the run ends
// with failed().
class OutputFile {
 public:
  OutputFile(const char* option, const std::string& path) : option_(option), path_(path) {
    checkWritable(option, path);
    out_.open(path, std::ios::trunc);
    if (!out_) throw std::runtime_error(std::string(option) + ": cannot write " + path);
  }
  std::ostream& stream() { return out_; }
  bool lost() const { return !failure_.empty(); }
  // After a write: notes the first failure.
  void check() {
    if (failure_.empty() && !out_) failure_ = std::strerror(errno ? errno : EIO);
  }
  // The message for a write that failed, or "" when every write reached the file.
  std::string failed() {
    if (failure_.empty()) {
      if (out_) out_.flush();
      check();
    }
    if (failure_.empty()) return {};
    return std::string(option_) + ": writing " + path_ + " failed (" + failure_ +
           "); the file is incomplete";
  }

 private:
  const char* option_;
  std::string path_;
  std::ofstream out_;
  std::string failure_;
};

// One JSON object per log message, the text exactly as logged.
class JsonLogFile {
 public:
  explicit JsonLogFile(const std::string& path) : file_("--log-file", path) {
    id_ = engine::Log::instance().subscribe([this](const engine::LogMessage& m) {
      if (file_.lost()) return;
      nlohmann::json line{{"severity", engine::severityName(m.severity)}, {"text", m.text}};
      file_.stream() << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
      file_.stream().flush();
      file_.check();
    });
  }
  ~JsonLogFile() { engine::Log::instance().unsubscribe(id_); }
  std::string failed() { return file_.failed(); }

 private:
  OutputFile file_;
  engine::Log::SubscriptionId id_ = 0;
};

// Every analytics event the game would send, one JSON object per line.
class AnalyticsFile {
 public:
  explicit AnalyticsFile(const std::string& path) : file_("--analytics-file", path) {}
  // The current runtime's events go to the file (the file outlives the runtime).
  void attachToCurrentRuntime() { game::AnalyticsEventLog::setOutput(&file_.stream()); }
  std::string failed() { return file_.failed(); }

 private:
  OutputFile file_;
};

// What every play mode sets up: the log outputs and the preference store. Error lines go
// to stderr, also with --quiet; the rest of the log to stdout.
struct Environment {
  std::unique_ptr<engine::TerminalPrinter> printer;
  engine::TerminalPrinter errors{stderr, engine::TerminalPrinter::Which::ErrorsOnly};
  std::unique_ptr<JsonLogFile> logFile;
  std::unique_ptr<AnalyticsFile> analyticsFile;
  std::shared_ptr<engine::PreferenceStore> prefs;  // handed to every runtime of the run

  explicit Environment(const PlayOptions& options) {
    if (!options.logFile.empty()) logFile = std::make_unique<JsonLogFile>(options.logFile);
    if (!options.analyticsFile.empty())
      analyticsFile = std::make_unique<AnalyticsFile>(options.analyticsFile);
    if (!options.recordFile.empty()) checkWritable("--record", options.recordFile);
    if (!options.screenshot.empty()) checkWritable("--screenshot", options.screenshot);
    if (!options.quiet)
      printer = std::make_unique<engine::TerminalPrinter>(
          stdout, engine::TerminalPrinter::Which::AllButErrors);
    std::filesystem::path dir = options.dataDir.empty() ? engine::defaultDataDirectory()
                                                        : std::filesystem::path(options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
      throw std::runtime_error("--data-dir: cannot create " + dir.string() + ": " + ec.message());
    prefs = std::make_shared<engine::SqlitePreferenceStore>(dir);
    engine::startup::mark("preference store open");
  }

  // `code`, or 1 when an output file lost a write (each said on stderr).
  int exitCodeAfterOutputs(int code) {
    bool lost = false;
    for (const std::string& failure : {logFile ? logFile->failed() : std::string(),
                                       analyticsFile ? analyticsFile->failed() : std::string()}) {
      if (failure.empty()) continue;
      std::fprintf(stderr, "panroll: %s\n", failure.c_str());
      lost = true;
    }
    return lost && code == 0 ? 1 : code;
  }

  // What goes to the runtime of the run once it is made (and current).
  void attachToCurrentRuntime() {
    if (analyticsFile) analyticsFile->attachToCurrentRuntime();
  }
};

void printResult(const game::LevelResult& r) {
  std::printf("level %d %s: %s, balls %d, game time %.1f s\n", r.index, r.name.c_str(),
              game::outcomeName(r.outcome), r.balls, r.gameSeconds);
  std::fflush(stdout);
}

// Resident memory in kB, from /proc (0 where there is none).
long residentKilobytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  long pages = 0, resident = 0;
  int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The live heap in kB: what is allocated and not freed, without the allocator's free space
// (so it tells growth from fragmentation); 0 where the C library does not say.
long liveHeapKilobytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#else
  return 0;
#endif
}

// What a soak run watches for growth: "stats: levels 12, objects 99, outside the level 19,
// roots 7, rss 29932 kB, heap 17311 kB". Levels differ in size; what lies outside the level
// must not grow.
void printStats(game::GameSession& session) {
  engine::Scene& scene = session.runtime().scene();
  auto subtree = [](const engine::Transform& root, auto& self) -> size_t {
    size_t n = 1;
    for (size_t i = 0; i < root.childCount(); ++i) n += self(root.child(i), self);
    return n;
  };
  engine::GameObject* level = session.currentLevelObject();
  const size_t inLevel = level ? subtree(level->transform(), subtree) : 0;
  std::printf(
      "stats: levels %d, objects %zu, outside the level %zu, roots %zu, rss %ld kB, heap %ld kB\n",
      session.levelsEnded(), scene.objectCount(), scene.objectCount() - inLevel,
      scene.roots().size(), residentKilobytes(), liveHeapKilobytes());
  std::fflush(stdout);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Faults end a run with a non-zero exit: a game that could not start or load its level,
// and saves that failed (the player's progress is not kept). Their errors are logged.
int exitCodeAfterFaults(int code) {
  if (const auto& fault = game::Faults::latest(); fault && game::Faults::stopsPlay()) {
    std::fprintf(stderr, "panroll: the run stopped: %s\n",
                 engine::shortened(fault->message, 300).c_str());
    return 1;
  }
  if (int failed = game::Faults::count(game::FaultKind::Save)) {
    std::fprintf(stderr, "panroll: %d save%s failed; the progress of this run is not kept\n",
                 failed, failed == 1 ? "" : "s");
    return 1;
  }
  return code;
}

}  // namespace

bool haveDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

bool haveWindowBackend() {
#ifdef PANROLL_HAS_SDL
  return true;
#else
  return false;
#endif
}

// The end of a level requests a save that the next frame writes; run it before leaving so
// that the result of the last level is kept.
void settleSaves(game::GameSession& session) {
  for (int i = 0; i < 2; ++i) session.step();
}

int playHeadless(const PlayOptions& options) {
  Environment env(options);
  engine::InputRecording replay;
  engine::InputRecording recording;
  game::SessionOptions so;
  so.prefs = env.prefs;
  so.seed = options.seed;
  so.autopilot = options.autopilot;
  so.shop = options.shop;
  so.adsRewards = options.adsRewards;
  so.ads = options.adsFail ? game::AdServiceKind::Fail : game::AdServiceKind::Placeholder;
  so.player = options.player;
  so.developerMode = options.dev;
  if (!options.inputFile.empty()) {
    replay = engine::InputRecording::load(options.inputFile);
    so.input = &replay;
  }
  if (!options.recordFile.empty()) so.record = &recording;

  if (!options.daily.empty()) game::parseDate(options.daily, "--daily");

  game::GameSession session(so);
  engine::RuntimeScope current(session.runtime());  // the one game of the run
  env.attachToCurrentRuntime();
  session.onLevelEnded([&](const game::LevelResult& r) {
    printResult(r);
    if (options.stats) printStats(session);
  });
  session.start();
  if (!options.daily.empty()) {
    // The day's level is made (here, before play) and loaded in place of the player's.
    game::DailyLevelMaker made(game::dailyLevel(), options.daily, false,
                               game::DailyLevelMaker::spareCores(0));
    if (game::dailyLevel().status() != game::DailyLevel::Status::Ready)
      throw std::runtime_error("--daily: " + game::dailyLevel().note());
    engine::Log::instance().info("daily level: " + game::dailyLevel().note());
    session.step();  // start-up: the player's data and level
    game::startDailyLevel();
  }
  ConsoleExec exec(options.execLines, options.execAtFrame);

  const int levels = options.playLevels.value_or(options.autopilot && !options.frames ? 1 : 0);
  // A run of levels has no length of its own: each level gets its frame cap.
  const bool capEachLevel = !options.frames && (options.playLevels || !so.input) && levels > 0;
  int64_t limit = std::numeric_limits<int64_t>::max();
  if (options.frames)
    limit = *options.frames;
  else if (so.input && !options.playLevels)
    limit = replay.replayFrames();
  else if (!capEachLevel)
    limit = 600;

  int endedSoFar = 0;
  int64_t levelStart = 0;
  bool stuck = false;
  auto start = std::chrono::steady_clock::now();
  session.runUntil(
      [&] {
        exec.beforeFrame(session.frames() + 1);
        if (game::Faults::stopsPlay()) return true;
        if (levels > 0 && session.levelsEnded() >= levels) return true;
        if (session.levelsEnded() != endedSoFar) {
          endedSoFar = session.levelsEnded();
          levelStart = session.frames();
        }
        stuck = capEachLevel && session.frames() - levelStart >= options.levelFrameCap;
        return stuck;
      },
      limit);
  if (levels > 0 && session.levelsEnded() >= levels) settleSaves(session);
  double real = secondsSince(start);

  std::printf("frames %lld, game time %.1f s, real time %.2f s, state %016llx\n",
              static_cast<long long>(session.frames()), engine::Time::time(), real,
              static_cast<unsigned long long>(session.runner().stateHash()));
  std::fflush(stdout);
  if (so.record) recording.save(options.recordFile);
  int code = 0;
  if (stuck) {
    std::fprintf(stderr, "panroll: level %d %s did not end within %lld frames\n",
                 session.currentLevelIndex(), session.currentLevelName().c_str(),
                 static_cast<long long>(options.levelFrameCap));
    code = 2;
  } else if (levels > 0 && session.levelsEnded() < levels && !game::Faults::stopsPlay()) {
    std::fprintf(stderr, "panroll: only %d of %d levels ended within %lld frames\n",
                 session.levelsEnded(), levels, static_cast<long long>(session.frames()));
    code = 2;
  }
  if (exec.failed() > 0) {
    std::fprintf(stderr, "panroll: %d of the --exec lines failed\n", exec.failed());
    if (code == 0) code = 1;
  }
  return env.exitCodeAfterOutputs(exitCodeAfterFaults(code));
}

int playDemo(const PlayOptions& options) {
  PlayOptions quiet = options;
  quiet.quiet = true;  // the progress lines are the demo's output
  Environment env(quiet);
  std::printf("panroll: no display, playing the headless demo (the next level by the autopilot)\n");
  game::SessionOptions so;
  so.prefs = env.prefs;
  so.seed = options.seed;
  so.autopilot = true;
  so.adsRewards = options.adsRewards;
  so.ads = options.adsFail ? game::AdServiceKind::Fail : game::AdServiceKind::Placeholder;
  game::GameSession session(so);
  engine::RuntimeScope current(session.runtime());  // the one game of the run
  env.attachToCurrentRuntime();
  session.start();  // start-up loads the level the saved progress is on

  auto start = std::chrono::steady_clock::now();
  int64_t nextReport = 0;
  session.runUntil(
      [&] {
        if (session.frames() >= nextReport) {
          nextReport = session.frames() + 300;
          std::printf("  game time %5.1f s, balls %d\n", engine::Time::time(),
                      game::levelPlay().scoreCounter.score);
          std::fflush(stdout);
        }
        return session.levelsEnded() > 0 || game::Faults::stopsPlay();
      },
      options.levelFrameCap);
  if (session.lastResult()) settleSaves(session);
  if (game::Faults::stopsPlay()) return exitCodeAfterFaults(0);
  if (!session.lastResult()) {
    std::printf("the demo did not finish within %lld frames\n",
                static_cast<long long>(session.frames()));
    return 2;
  }
  printResult(*session.lastResult());
  std::printf("played in %.2f s of real time\n", secondsSince(start));
  return env.exitCodeAfterOutputs(
      exitCodeAfterFaults(session.lastResult()->outcome == game::LevelOutcome::Victory ? 0 : 3));
}

#ifdef PANROLL_HAS_SDL
namespace {

// A game in a window, one frame per step: the native loop calls it until the window
// closes; the browser calls it from its animation frames.
class WindowGame {
 public:
  explicit WindowGame(const PlayOptions& options)
      : options_(options),
        env_(options),
        runtime_(runtimeOptions(options, env_)),
        current_(runtime_) {
    engine::startup::mark("runtime made");
    env_.attachToCurrentRuntime();
    runtime_.state<game::DeveloperMode>().requested = options.dev;
    game::selectAdService(options.adsFail ? game::AdServiceKind::Fail
                                          : game::AdServiceKind::Placeholder);
    game::installGameModules(runtime_);
    engine::startup::mark("modules installed");
    backend_ = std::make_unique<engine::sdl::WindowBackend>(backendOptions(options));
    engine::startup::mark("window backend ready");
    backend_->attach(runtime_);
    runtime_.loadScene(0);
    engine::startup::mark("scene loaded");
#ifndef __EMSCRIPTEN__
    // The level of the day is made on a worker thread while the menu shows (the page has no
    // threads: it goes without). Fixed frames stay the same from run to run: they make a
    // --daily DATE first, and no level of the day without one.
    if (!options.frames) {
      makeDailyLevelOnThread(options.daily.empty() ? game::dateText(game::todayUtc())
                                                   : options.daily);
    } else if (!options.daily.empty()) {
      daily_ =
          std::make_unique<game::DailyLevelMaker>(runtime_.state<game::DailyLevel>(), options.daily,
                                                  false, game::DailyLevelMaker::spareCores(0));
      engine::startup::mark("daily level made");
    }
#endif
#ifdef __EMSCRIPTEN__
    // The page's console shows what the developer console writes, and the page can see
    // whether the console is open (the browser test opens it with its key).
    exec_ = std::make_unique<ConsoleExec>(options.execLines, options.execAtFrame, true);
    game::Console::OnStateChanged() +=
        [](bool open) { EM_ASM({ window.panrollConsoleOpen = !!$0; }, open); };
#else
    exec_ = std::make_unique<ConsoleExec>(options.execLines, options.execAtFrame);
#endif
    if (options.autopilot) {
      game::Autopilot::Options pilot;
      pilot.shop = options.shop;
      pilot.adsRewards = options.adsRewards;
      pilot.player = options.player;
      pilot.seed = options.seed;
      autopilot_ = std::make_unique<game::Autopilot>(pilot);
    }
  }

  // False once the run is over (the window closed, or the fixed frames are done).
  bool step() {
    const int64_t frames = options_.frames.value_or(0);
    if (frames > 0 && count_ >= frames) return false;
#ifdef __EMSCRIPTEN__
    if (pageHidden_ || graphicsLost_) return true;  // no game time passes meanwhile
    if (graphicsRestored_) {
      graphicsRestored_ = false;
      backend_->rebuildGraphics();
    }
#endif
    if (!options_.daily.empty() && !dailyStarted_ && count_ > 0 &&
        runtime_.state<game::DailyLevel>().status() == game::DailyLevel::Status::Ready)
      dailyStarted_ = game::startDailyLevel();  // --daily DATE: that day's level in place
#ifndef __EMSCRIPTEN__
    // A game left open past midnight (UTC) offers the new day's level, once the old one is
    // not in play; asked about once a second.
    if (daily_ && options_.daily.empty() && count_ % 60 == 0) {
      const game::CivilDate today = game::todayUtc();
      if (game::dailyLevelIsStale(runtime_.state<game::DailyLevel>(), today))
        makeDailyLevelOnThread(game::dateText(today));
    }
#endif
    if (autopilot_) autopilot_->beforeFrame(runtime_, runtime_.input());
    exec_->beforeFrame(count_ + 1);
    if (options_.consoleAtFrame == count_ + 1) runtime_.input().keyDown(engine::KeyCode::BackQuote);
    if (options_.consoleAtFrame == count_) runtime_.input().keyUp(engine::KeyCode::BackQuote);
    bool running = backend_->frame(runtime_, dt_);
    ++count_;
    if (count_ == 1) engine::startup::mark("first frame drawn");
    if (!options_.screenshot.empty() && (count_ == frames || !running)) {
      backend_->window().saveScreenshot(options_.screenshot);
      engine::Log::instance().info(
          fmt::format("screenshot: {} after {} frames", options_.screenshot, count_));
    }
    backend_->present();
    if (count_ == 1) engine::startup::mark("first frame shown");
    if (frames <= 0) {  // real time; fixed frames stay deterministic
#ifndef __EMSCRIPTEN__
      backend_->waitForNextFrame();  // the browser paces its animation frames itself
#endif
      auto now = std::chrono::steady_clock::now();
      dt_ = std::chrono::duration<float>(now - last_).count();
      last_ = now;
    }
    return running;
  }

#ifdef __EMSCRIPTEN__
  // The page's state (see web/pre.js): hidden or left, its WebGL context lost. Hiding is the
  // driver's focus loss and pause; a lost context pauses only. Game time and sound stop until
  // both are over; a restored context has its GL resources rebuilt before the next frame.
  void setPageState(bool hidden, bool graphicsLost) {
    if (hidden && !pageHidden_) runtime_.setFocus(false);
    if (graphicsLost_ && !graphicsLost) graphicsRestored_ = true;
    const bool wasPaused = pageHidden_ || graphicsLost_;
    const bool showing = pageHidden_ && !hidden;
    pageHidden_ = hidden;
    graphicsLost_ = graphicsLost;
    runtime_.setPaused(hidden || graphicsLost);
    if (showing) runtime_.setFocus(true);
    const bool paused = hidden || graphicsLost;
    if (wasPaused && !paused) last_ = std::chrono::steady_clock::now();  // no frame time
    if (wasPaused != paused)
      engine::Log::instance().info(paused ? fmt::format("page: the game is paused ({})",
                                                        hidden ? "hidden" : "no WebGL context")
                                          : std::string("page: the game goes on"));
  }
#endif
  // How the run ends: from the faults this game reported, then from its output files.
  int exitCode() {
    return env_.exitCodeAfterOutputs(exitCodeAfterFaults(0));
  }

  // The process exits right after this game: its window, GL context and SDL are left to the
  // exit instead of being torn down. The runtime and the preference store still close as
  // usual, so everything saved is kept.
  void leaveWindowToProcessExit() {
    backend_->leaveToProcessExit();
    (void)backend_.release();  // deliberately never destroyed
  }

 private:
#ifndef __EMSCRIPTEN__
  // Starts making the level of `date` on a worker thread, giving up one still being made.
  // One core is the game's, to keep the menu smooth; the check plays on the others.
  void makeDailyLevelOnThread(const std::string& date) {
    daily_.reset();
    daily_ = std::make_unique<game::DailyLevelMaker>(runtime_.state<game::DailyLevel>(), date, true,
                                                     game::DailyLevelMaker::spareCores(1));
  }
#endif
  static engine::RuntimeOptions runtimeOptions(const PlayOptions& options, const Environment& env) {
    engine::RuntimeOptions ro;
    ro.prefs = env.prefs;
    ro.seed = options.seed;
    return ro;
  }
  static engine::sdl::BackendOptions backendOptions(const PlayOptions& options) {
    engine::sdl::BackendOptions bo;
    if (options.frames) {  // fixed frames: as fast as possible, every frame drawn
      bo.window.vsync = false;
      bo.skipUnchangedFrames = false;
    }
#ifdef __EMSCRIPTEN__
    // The canvas fills the page; the page sets its size in CSS pixels.
    bo.window.width = EM_ASM_INT({ return window.innerWidth; });
    bo.window.height = EM_ASM_INT({ return window.innerHeight; });
    bo.window.gles = true;
#endif
    return bo;
  }

  const PlayOptions& options_;
  Environment env_;
  engine::Runtime runtime_;
  engine::RuntimeScope current_;  // the window's game is the process's one runtime
  std::unique_ptr<engine::sdl::WindowBackend> backend_;
  std::unique_ptr<game::Autopilot> autopilot_;
  std::unique_ptr<ConsoleExec> exec_;
  std::unique_ptr<game::DailyLevelMaker> daily_;  // before the runtime goes: it writes there
  bool dailyStarted_ = false;
  int64_t count_ = 0;
#ifdef __EMSCRIPTEN__
  bool pageHidden_ = false;
  bool graphicsLost_ = false;
  bool graphicsRestored_ = false;
#endif
  float dt_ = 1.0f / 60.0f;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

#ifdef __EMSCRIPTEN__
WindowGame* pageGame = nullptr;  // the page's one game, for the page's calls below
#endif

}  // namespace
#endif

#ifdef __EMSCRIPTEN__
// What the page (web/pre.js) calls into.
extern "C" {
EMSCRIPTEN_KEEPALIVE void panroll_page_state(int hidden, int graphicsLost) {
#ifdef PANROLL_HAS_SDL
  if (pageGame) pageGame->setPageState(hidden != 0, graphicsLost != 0);
#else
  (void)hidden, (void)graphicsLost;
#endif
}
// A save that the browser did not keep: the player is told, as natively, and plays on.
EMSCRIPTEN_KEEPALIVE void panroll_save_failed(const char* reason) {
  game::Faults::report(game::FaultKind::Save, reason);
}
// A write that stored everything after failed ones: nothing of the progress is lost now.
EMSCRIPTEN_KEEPALIVE void panroll_saves_kept() {
  if (game::Faults::count(game::FaultKind::Save) == 0) return;
  game::Faults::resolve(game::FaultKind::Save);
  engine::Log::instance().info("saves: the browser has stored the progress after all");
}
// The game clock, for the browser test.
EMSCRIPTEN_KEEPALIVE double panroll_game_time() {
#ifdef PANROLL_HAS_SDL
  if (pageGame) return double(engine::Time::time());
#endif
  return 0;
}
}
#endif

int playWindow(const PlayOptions& options) {
#ifdef PANROLL_HAS_SDL
#ifdef __EMSCRIPTEN__
  // The browser owns the loop: the game lives on the heap for the page's lifetime, since
  // this function's stack is gone once the loop is handed over.
  static PlayOptions kept;
  kept = options;
  auto* game = new WindowGame(kept);
  pageGame = game;
  emscripten_set_main_loop_arg(
      [](void* arg) {
        try {
          if (!static_cast<WindowGame*>(arg)->step()) emscripten_cancel_main_loop();
        } catch (const std::exception& e) {
          engine::Log::instance().error(fmt::format("frame: {}", e.what()));
        }
      },
      game, 0, 1);
  return 0;
#else
  int code = 0;
  {
    WindowGame game(options);
    while (game.step()) {
    }
    engine::startup::mark("game over");
    code = game.exitCode();
    game.leaveWindowToProcessExit();
  }
  engine::startup::mark("game closed, its data saved");
  // Nothing is left to save or flush but the standard streams: the exit skips the static
  // destructors and the libraries' exit handlers (the GL driver's threads, an audio device
  // that may still be opening on its worker).
  std::fflush(nullptr);
  engine::startup::mark("exit");
  std::_Exit(code);
#endif
#else
  (void)options;
  throw std::runtime_error("this build has no window backend; use --headless");
#endif
}

}  // namespace app
