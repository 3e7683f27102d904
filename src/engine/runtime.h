#pragma once
// The runtime: one scene, its modules and the frame loop. Call frame() once per frame (the
// browser build calls it from its animation callback); it never blocks and starts no
// threads.
//
// One frame:
//  1. input: pending raw events become this frame's touches and keys; focus and pause
//     changes reach the scripts; modules' onInput (UI pointer events)
//  2. physics: while the accumulated game time holds a fixed step: pending Starts, every
//     script's FixedUpdate, modules' onFixedStep (the physics module steps its world and
//     reports contacts with sendTriggerEnter/...), modules' onAfterFixedStep
//  3. pending Starts, then every script's Update in creation order; modules' onLateUpdate
//  4. due timed routines (and delayed destruction)
//  5. end-of-frame destruction, then a requested scene load; modules' onEndOfFrame
//  6. modules' onRender
// A module hook that throws is logged with the module and the hook, like a script's, and the
// frame goes on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/json_asset.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/type_slot.h"

namespace engine {

class Runtime;

// FNV-1a over the scene's state; modules add what they own.
class StateHasher {
 public:
  void add(const void* data, size_t size);
  void add(std::string_view text) { add(text.data(), text.size()); }
  void add(uint64_t v) { add(&v, sizeof v); }
  void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void add(bool v) { add(uint64_t(v ? 1 : 0)); }
  void add(float v) { add(&v, sizeof v); }
  void add(Vector3 v) { add(&v, sizeof v); }
  void add(Quaternion q) { add(&q, sizeof q); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 1469598103934665603ull;
};

// Physics, UI, audio and rendering plug into the frame through this. Modules run in the
// order they were added.
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  // The runtime the module was added to (set before onInstall).
  Runtime& runtime() const { return *runtime_; }
  virtual void onInstall(Runtime& runtime) {}
  virtual void onInput() {}
  virtual void onFixedStep(float dt) {}
  virtual void onAfterFixedStep() {}
  virtual void onLateUpdate() {}
  virtual void onEndOfFrame() {}
  virtual void onRender() {}
  virtual void onSceneUnloading() {}  // before every object of the scene is destroyed
  virtual void onSceneLoaded() {}
  virtual void hashState(StateHasher& hasher) const {}

 private:
  friend class Runtime;
  Runtime* runtime_ = nullptr;
};

// The project's "time" section.
struct TimeSettings {
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 0.3333333f;
  ENGINE_RECORD(TimeSettings, kFieldsOptional, ENGINE_FIELD(fixedDeltaTime).positive(),
                ENGINE_FIELD(maximumDeltaTime).positive());
};

// assets/project.json: {"scenes": [...], "time": {"fixedDeltaTime": .., "maximumDeltaTime": ..},
// and a section per module ("physics": ...), read with section(). Every key is optional.
struct ProjectSettings {
  static constexpr const char* kAssetPath = "project.json";
  std::vector<std::string> scenes;  // by build index
  TimeSettings time;
  Json sections = Json::object();

  ENGINE_RECORD(ProjectSettings, kFieldsOptional, ENGINE_FIELD(scenes), ENGINE_FIELD(time));

  const Json& section(std::string_view name) const;  // null when absent
  // The defaults when the file does not exist. Throws AssetError.
  static ProjectSettings load(Resources& resources, const std::string& path = kAssetPath);
};

struct RuntimeOptions {
  std::filesystem::path assetsRoot;  // empty: engine::assetsRoot() (assets_root.h)
  uint32_t seed = 12345;
  std::optional<ProjectSettings> settings;  // default: read assets/project.json if present
  std::shared_ptr<PreferenceStore> prefs;   // default: a fresh store in memory
};

class Runtime;
namespace detail {
// The current runtime (see Runtime::current). One pointer per thread, as a GUI library
// keeps its current context: the static facades scripts call (Time, Input, Random, Prefs,
// Camera::main, Scene::current, PhysicsModule::current) all read through it. Each thread
// has its own, so runtimes on different threads never see each other.
extern constinit thread_local Runtime* currentRuntime;
[[noreturn]] void throwNoRuntime();
}  // namespace detail

// Makes `runtime` current on this thread for the guard's scope, and the one current before
// it current again when the guard goes (guards nest).
class RuntimeScope {
 public:
  explicit RuntimeScope(Runtime& runtime) : previous_(detail::currentRuntime) {
    detail::currentRuntime = &runtime;
  }
  ~RuntimeScope() { detail::currentRuntime = previous_; }
  RuntimeScope(const RuntimeScope&) = delete;
  RuntimeScope& operator=(const RuntimeScope&) = delete;

 private:
  Runtime* previous_;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime in use on this thread: the one the innermost RuntimeScope made current.
  // Creating a runtime does not make it current; its own entry points (frame, loadScene,
  // the focus and pause changes, addModule, stateHash and its destruction) run under a
  // guard of their own, so runtimes can run frame by frame in turn. Everything a running
  // game has lives in the runtime (scene, time, input, random source, preference store,
  // modules, per-run state: the game's contexts and level-play values too), so two runtimes
  // share nothing. current() throws std::logic_error when none is current.
  static Runtime& current() {
    if (!detail::currentRuntime) detail::throwNoRuntime();
    return *detail::currentRuntime;
  }
  static Runtime* currentOrNull() { return detail::currentRuntime; }

  Resources& resources() { return *resources_; }
  Scene& scene() { return *scene_; }
  RoutineScheduler& routines() { return *routines_; }
  // Where failing callbacks and module hooks are logged: once each, counted, and the
  // counts logged when the scene unloads or the runtime ends.
  RepeatedErrors& hookErrors() { return hookErrors_; }
  // This runtime's own log subscribers (see Log::ofCurrentRuntime).
  Log& log() { return log_; }
  TimeState& time() { return time_; }
  InputState& input() { return input_; }
  RandomState& random() { return random_; }
  PreferenceStore& prefs() { return *prefs_; }
  // Null: a fresh store in memory.
  void setPrefs(std::shared_ptr<PreferenceStore> store);
  const ProjectSettings& settings() const { return settings_; }
  // In the order they were added.
  const std::vector<std::unique_ptr<EngineModule>>& modules() const { return modules_; }

  template <class T, class... Args>
  T& addModule(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    RuntimeScope scope(*this);
    ref.runtime_ = this;
    modules_.push_back(std::move(owned));
    moduleCache_.clear();
    ref.onInstall(*this);
    return ref;
  }
  // The first module of type T, or null; remembered per type after the first search.
  template <class T>
  T* module() const {
    const size_t slot = typeSlot<T>();
    if (slot < moduleCache_.size() && moduleCache_[slot].searched)
      return static_cast<T*>(moduleCache_[slot].module);
    T* found = nullptr;
    for (auto& m : modules_)
      if ((found = dynamic_cast<T*>(m.get()))) break;
    if (slot >= moduleCache_.size()) moduleCache_.resize(slot + 1);
    moduleCache_[slot] = {found, true};
    return found;
  }

  // A value of type T that lives as long as this runtime, made on first use: state of a
  // run that scripts, systems or modules keep between frames (the game's contexts, its
  // level-play values, its open screen, ...). The one accessor for per-run state.
  template <class T>
  T& state() {
    const size_t slot = typeSlot<T>();
    if (slot >= states_.size()) states_.resize(slot + 1);
    if (!states_[slot]) states_[slot] = std::make_shared<T>();
    return *static_cast<T*>(states_[slot].get());
  }
  // Replaces the state of type T by a fresh one; the old one goes after the new one is in
  // place, so whatever its destruction reaches finds the fresh one.
  template <class T>
  T& resetState() {
    const size_t slot = typeSlot<T>();
    if (slot >= states_.size()) states_.resize(slot + 1);
    std::shared_ptr<void> old = std::exchange(states_[slot], std::make_shared<T>());
    T& fresh = *static_cast<T*>(states_[slot].get());
    old.reset();
    return fresh;
  }

  // Loads a scene now (start-up, tests). Throws AssetError for a bad scene file and
  // std::out_of_range for a build index the settings do not list.
  void loadScene(int buildIndex);
  void loadScene(const std::string& assetPath);
  // Reload at the end of this frame: everything is destroyed and the scene built again.
  void requestSceneLoad(int buildIndex);
  int currentSceneIndex() const { return currentSceneIndex_; }

  // One frame of `realDeltaSeconds` of real time.
  void frame(float realDeltaSeconds);

  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // True while the runtime is being destroyed: its last scene unloads with no next one.
  bool ending() const { return ending_; }
  void setFocus(bool focused);  // delivers OnApplicationFocus to scripts on a change
  void setPaused(bool paused);  // delivers OnApplicationPause on a change
  bool focused() const { return focused_; }
  bool paused() const { return paused_; }

  // Names, active flags, layers and transforms of every object in creation order, plus
  // what the modules add.
  uint64_t stateHash() const;

 private:
  void fixedStep();
  void deliverApplicationEvent(bool focus, bool value);
  // Calls `call(module)` for every module; one that throws is logged with `hook` and the
  // frame goes on.
  template <class F>
  void forEachModule(const char* hook, F&& call);

  RuntimeOptions options_;
  ProjectSettings settings_;
  RepeatedErrors hookErrors_;
  Log log_;
  TimeState time_;
  InputState input_;
  RandomState random_;
  std::shared_ptr<PreferenceStore> prefs_;
  std::vector<std::shared_ptr<void>> states_;  // by type slot
  struct ModuleLookup {
    EngineModule* module = nullptr;
    bool searched = false;
  };
  mutable std::vector<ModuleLookup> moduleCache_;  // by type slot
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::optional<std::string> pendingScene_;
  int pendingSceneIndex_ = -1;
  int currentSceneIndex_ = -1;
  bool quitRequested_ = false;
  bool ending_ = false;
  bool focused_ = true;
  bool paused_ = false;
};

class Application {
 public:
  static void Quit();
  static bool isQuitRequested();
};

class SceneManager {
 public:
  static void LoadScene(int buildIndex);  // at the end of this frame
};

}  // namespace engine
