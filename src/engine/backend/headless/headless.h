#pragma once
// The headless backend: no window, no GL. A virtual clock (a fixed real frame time, 1/60 s
// by default), a seeded random source and scripted or recorded input, so the same input
// replays to the same state. Modules (physics...) are added to runtime() before start().
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/recording.h"
#include "engine/runtime.h"

namespace engine {

struct HeadlessOptions {
  std::filesystem::path assetsRoot;  // empty: the source tree's assets/
  std::string scene;                 // asset path; empty: build index 0
  uint32_t seed = 12345;
  float frameTime = 1.0f / 60.0f;
  const InputRecording* input = nullptr;  // events to feed, by frame
  InputRecording* record = nullptr;       // every event fed is copied here
  std::optional<ProjectSettings> settings;
  std::shared_ptr<PreferenceStore> prefs;  // null: a fresh store in memory
};

class HeadlessRunner {
 public:
  explicit HeadlessRunner(HeadlessOptions options = {});
  ~HeadlessRunner();

  Runtime& runtime() { return *runtime_; }
  InputState& input() { return runtime_->input(); }

  // Loads the scene. Throws AssetError for a bad scene.
  void start();
  // One frame: feeds this frame's input, then runs the runtime's frame.
  void step();
  // Runs `frames` frames, or fewer when the game asks to quit.
  void run(int64_t frames);
  int64_t framesRun() const { return framesRun_; }
  uint64_t stateHash() const { return runtime_->stateHash(); }

 private:
  HeadlessOptions options_;
  std::unique_ptr<Runtime> runtime_;
  int64_t framesRun_ = 0;
};

}  // namespace engine
