#pragma once
// One headless run of the game: the runtime with physics and the presentation modules, the
// game scene, an optional autopilot and a watcher that reports every level that ends. The
// command line, the end-to-end tests and the benchmarks all play through this.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/headless/headless.h"
#include "engine/input/recording.h"
#include "game/ads/google_ad_mob_service.h"
#include "game/autopilot/player.h"

namespace game {

class Autopilot;

// The portrait screen every headless run lays its UI out for (recordings replay on it).
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 1280;

enum class LevelOutcome { Victory, Defeat };
const char* outcomeName(LevelOutcome outcome);  // "victory", "defeat"

struct LevelResult {
  int index = 0;  // into the configured level list
  std::string name;
  LevelOutcome outcome = LevelOutcome::Defeat;
  int balls = 0;           // the ball count when the level ended
  double gameSeconds = 0;  // scaled game time from the start of play to the end
  int64_t frames = 0;      // frames from the start of play to the end
};

struct SessionOptions {
  std::filesystem::path assetsRoot;  // empty: the source tree's assets/
  uint32_t seed = 12345;
  bool autopilot = false;
  bool shop = false;  // the autopilot visits the store after victories that pay for it
  PlayerKind player = PlayerKind::Expert;  // who steers: the autopilot, a casual or an idle player
  const engine::InputRecording* input = nullptr;   // replayed frame by frame
  engine::InputRecording* record = nullptr;        // what was fed, autopilot included
  std::shared_ptr<engine::PreferenceStore> prefs;  // saved data; null: a fresh store in memory
  AdServiceKind ads = AdServiceKind::Placeholder;  // the ad service the game makes
  bool adsRewards = false;                         // the autopilot takes x3 rewards and revivals
  bool developerMode = false;                      // the developer keys work (DeveloperMode)
};

// Installs the modules a game run needs on a runtime: physics (set up by the project's
// "physics" section), then UI, animation, audio and rendering.
void installGameModules(engine::Runtime& runtime);

// Its runtime is current (on the calling thread) inside each of its calls and no longer:
// sessions can play in turn or on threads of their own. Code that reads the game between
// calls (Time::time(), Contexts::sharedInstance()) holds an engine::RuntimeScope of
// runtime().
class GameSession {
 public:
  explicit GameSession(SessionOptions options = {});
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Loads the game scene (build index 0). Throws AssetError for bad assets.
  void start();
  // One frame: the autopilot's touches, then the frame; afterwards a level that ended is
  // reported to the callback.
  void step();
  // Frames until `done` says so or `maxFrames` ran; the number run.
  int64_t runUntil(const std::function<bool()>& done, int64_t maxFrames);

  void onLevelEnded(std::function<void(const LevelResult&)> callback) {
    levelEnded_ = std::move(callback);
  }
  // Loads configured level `index` in place of the current one, as a restart would (the
  // next frame carries it out). For level validation.
  void loadLevel(int index);

  engine::HeadlessRunner& runner() { return *runner_; }
  engine::Runtime& runtime() { return runner_->runtime(); }
  Autopilot* autopilot() { return autopilot_.get(); }
  // The player takes over: no more autopilot touches from the next frame on.
  void stopAutopilot();
  int64_t frames() const { return runner_->framesRun(); }
  int levelsEnded() const { return levelsEnded_; }
  // The level in play now: its index in the configured list, its object and its name
  // ("" when none).
  int currentLevelIndex() const;
  engine::GameObject* currentLevelObject() const;
  std::string currentLevelName() const;
  const std::optional<LevelResult>& lastResult() const { return last_; }

 private:
  void watchLevel();

  SessionOptions options_;
  std::unique_ptr<engine::HeadlessRunner> runner_;
  std::unique_ptr<Autopilot> autopilot_;
  std::function<void(const LevelResult&)> levelEnded_;
  std::optional<LevelResult> last_;
  int levelsEnded_ = 0;
  // What the watcher saw last frame.
  const void* lastScreen_ = nullptr;
  double playStartTime_ = 0;
  int64_t playStartFrame_ = 0;
};

}  // namespace game
