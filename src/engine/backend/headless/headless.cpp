/*
 * Drives a Runtime frame by frame from a plain loop, optionally replaying input and recording what
 * was pending. start() loads the scene, and step() then feeds, records and runs one frame, in that
 * order.
 */
#include "engine/backend/headless/headless.h"

#include "engine/setup/engine_types.h"

namespace engine {

HeadlessRunner::HeadlessRunner(HeadlessOptions options) : options_(std::move(options)) {
  registerEngineTypes();
  RuntimeOptions ro;
  ro.assetsRoot = options_.assetsRoot;
  // A replay brings its own seed, which takes precedence over the one in the options.
  ro.seed = options_.input ? options_.input->seed : options_.seed;
  ro.settings = options_.settings;
  ro.prefs = options_.prefs;
  // Copied out because ro is moved from on the next line.
  const auto seed = ro.seed;
  runtime_ = std::make_unique<Runtime>(std::move(ro));
  if (options_.record) {
    options_.record->seed = seed;
    options_.record->frameTime = options_.frameTime;
    options_.record->scene = options_.scene;
  }
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::start() {
  if (options_.scene.empty())
    runtime_->loadScene(0);
  else
    runtime_->loadScene(options_.scene);
}

void HeadlessRunner::step() {
  // The number of the frame about to run, shared by replay and recording.
  int64_t frame = runtime_->time().frameCount + 1;
  if (options_.input) options_.input->feed(frame, runtime_->input());
  if (options_.record) options_.record->add(frame, runtime_->input().pending());
  float dt = options_.input ? options_.input->frameTime : options_.frameTime;
  runtime_->frame(dt);
  ++framesRun_;
  if (options_.record) options_.record->frameCount = frame;
}

void HeadlessRunner::run(int64_t frames) {
  // Quit is checked before each step, so fewer frames than asked may run.
  for (int64_t i = 0; i < frames && !runtime_->quitRequested(); ++i) step();
}

}  // namespace engine
