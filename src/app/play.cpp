#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/commands.h"
#include "engine/input/recording.h"
#include "engine/log.h"
#include "engine/prefs/prefs.h"
#include "engine/time.h"
#include "game/ads/google_ad_mob_service.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/session.h"
#include "game/config/config.h"
#include "game/level/shared_state.h"

#ifdef PANROLL_HAS_SDL
#include "engine/backend/sdl/backend.h"
#endif

namespace app {

namespace {

// One JSON object per log message, the text exactly as logged.
class JsonLogFile {
 public:
  explicit JsonLogFile(const std::string& path) : out_(path, std::ios::trunc) {
    if (!out_) throw std::runtime_error("--log-file: cannot write " + path);
    id_ = engine::Log::instance().subscribe([this](const engine::LogMessage& m) {
      nlohmann::json line{{"severity", engine::severityName(m.severity)}, {"text", m.text}};
      out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
      out_.flush();
    });
  }
  ~JsonLogFile() { engine::Log::instance().unsubscribe(id_); }

 private:
  std::ofstream out_;
  engine::Log::SubscriptionId id_ = 0;
};

// What every play mode sets up: the log outputs and the preference store.
struct Environment {
  std::unique_ptr<engine::TerminalPrinter> printer;
  std::unique_ptr<JsonLogFile> logFile;
  std::shared_ptr<engine::PreferenceStore> prefs;  // handed to every runtime of the run

  explicit Environment(const PlayOptions& options) {
    if (!options.logFile.empty()) logFile = std::make_unique<JsonLogFile>(options.logFile);
    if (!options.quiet) printer = std::make_unique<engine::TerminalPrinter>(stdout);
    std::filesystem::path dir = options.dataDir.empty() ? engine::defaultDataDirectory()
                                                        : std::filesystem::path(options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
      throw std::runtime_error("--data-dir: cannot create " + dir.string() + ": " + ec.message());
    prefs = std::make_shared<engine::SqlitePreferenceStore>(dir);
  }
};

void printResult(const game::LevelResult& r) {
  std::printf("level %d %s: %s, balls %d, game time %.1f s\n", r.index, r.name.c_str(),
              game::outcomeName(r.outcome), r.balls, r.gameSeconds);
  std::fflush(stdout);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Enough for any level several times over; a run never hangs on a stuck game.
constexpr int64_t kFrameCap = 60 * 60 * 30;

}  // namespace

bool haveDisplay() {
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
  so.adsRewards = options.adsRewards;
  so.ads = options.adsFail ? game::AdServiceKind::Fail : game::AdServiceKind::Placeholder;
  if (!options.inputFile.empty()) {
    replay = engine::InputRecording::load(options.inputFile);
    so.input = &replay;
  }
  if (!options.recordFile.empty()) so.record = &recording;

  game::GameSession session(so);
  session.onLevelEnded(printResult);
  session.start();

  int64_t limit = kFrameCap;
  if (options.frames)
    limit = *options.frames;
  else if (so.input && !options.playLevels)
    limit = replay.lastFrame() + 1;
  else if (!options.playLevels && !options.autopilot)
    limit = 600;
  const int levels = options.playLevels.value_or(options.autopilot && !options.frames ? 1 : 0);

  auto start = std::chrono::steady_clock::now();
  session.runUntil([&] { return levels > 0 && session.levelsEnded() >= levels; }, limit);
  if (levels > 0 && session.levelsEnded() >= levels) settleSaves(session);
  double real = secondsSince(start);

  if (so.record) recording.save(options.recordFile);
  std::printf("frames %lld, game time %.1f s, real time %.2f s, state %016llx\n",
              static_cast<long long>(session.frames()), engine::Time::time(), real,
              static_cast<unsigned long long>(session.runner().stateHash()));
  if (levels > 0 && session.levelsEnded() < levels) {
    std::fprintf(stderr, "panroll: only %d of %d levels ended within %lld frames\n",
                 session.levelsEnded(), levels, static_cast<long long>(session.frames()));
    return 2;
  }
  return 0;
}

int playDemo(const PlayOptions& options) {
  PlayOptions quiet = options;
  quiet.quiet = true;  // the progress lines are the demo's output
  Environment env(quiet);
  std::printf("panroll: no display, playing the headless demo (level 1 by the autopilot)\n");
  game::SessionOptions so;
  so.prefs = env.prefs;
  so.seed = options.seed;
  so.autopilot = true;
  so.adsRewards = options.adsRewards;
  so.ads = options.adsFail ? game::AdServiceKind::Fail : game::AdServiceKind::Placeholder;
  game::GameSession session(so);
  session.start();  // start-up loads level 1 whatever the saved progress says

  auto start = std::chrono::steady_clock::now();
  int64_t nextReport = 0;
  session.runUntil(
      [&] {
        if (session.frames() >= nextReport) {
          nextReport = session.frames() + 300;
          std::printf("  game time %5.1f s, balls %d\n", engine::Time::time(),
                      game::ScoreCounter::score);
          std::fflush(stdout);
        }
        return session.levelsEnded() > 0;
      },
      kFrameCap);
  if (session.lastResult()) settleSaves(session);
  if (!session.lastResult()) {
    std::printf("the demo did not finish within %lld frames\n",
                static_cast<long long>(session.frames()));
    return 2;
  }
  printResult(*session.lastResult());
  std::printf("played in %.2f s of real time\n", secondsSince(start));
  return session.lastResult()->outcome == game::LevelOutcome::Victory ? 0 : 3;
}

int playWindow(const PlayOptions& options) {
#ifdef PANROLL_HAS_SDL
  Environment env(options);
  engine::RuntimeOptions ro;
  ro.prefs = env.prefs;
  ro.seed = options.seed;
  engine::Runtime runtime(ro);
  game::selectAdService(options.adsFail ? game::AdServiceKind::Fail
                                        : game::AdServiceKind::Placeholder);
  game::installGameModules(runtime);
  engine::sdl::BackendOptions bo;
  if (options.frames) bo.window.vsync = false;
  engine::sdl::WindowBackend backend(bo);
  backend.attach(runtime);
  runtime.loadScene(0);
  std::unique_ptr<game::Autopilot> autopilot;
  if (options.autopilot) {
    game::Autopilot::Options ao;
    ao.adsRewards = options.adsRewards;
    autopilot = std::make_unique<game::Autopilot>(ao);
  }

  const int64_t frames = options.frames.value_or(0);
  auto last = std::chrono::steady_clock::now();
  float dt = 1.0f / 60.0f;
  for (int64_t count = 0; frames <= 0 || count < frames; ++count) {
    if (autopilot) autopilot->beforeFrame(runtime, runtime.input());
    bool running = backend.frame(runtime, dt);
    if (!options.screenshot.empty() && (count + 1 == frames || !running)) {
      backend.window().saveScreenshot(options.screenshot);
      engine::Log::instance().info(
          fmt::format("screenshot: {} after {} frames", options.screenshot, count + 1));
    }
    backend.window().present();
    if (!running) break;
    if (frames <= 0) {  // real time; fixed frames stay deterministic
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
  }
  return 0;
#else
  (void)options;
  throw std::runtime_error("this build has no window backend; use --headless");
#endif
}

}  // namespace app
