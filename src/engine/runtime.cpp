/*
 * Drives one game instance from construction through its frames to teardown, and connects the
 * static facades to whichever instance is current on the thread. Entry points that can reach hooks
 * open a RuntimeScope first, so script and module code called from them finds the right runtime.
 * Time flows from frame() into scaled game time, then into an accumulator that fixedStep() drains
 * in equal slices before Update and the routines run. Scene changes asked for mid-frame are only
 * noted as an index and carried out after the frame's destruction pass, when no script loop is
 * walking the scene.
 */
#include "engine/runtime.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "engine/assets_root.h"
#include "engine/hooks.h"
#include "engine/log.h"
#include "engine/random.h"

namespace engine {

namespace detail {
constinit thread_local Runtime* currentRuntime = nullptr;

void throwNoRuntime() {
  throw std::logic_error("no engine runtime is running");
}
}  // namespace detail

// Relaxed ordering is enough: callers on several threads need distinct numbers, and no other data
// is published through the counter.
size_t nextTypeSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// --- the state behind the static facades: the current runtime's ---------------------------

Resources& Resources::current() {
  return Runtime::current().resources();
}
Scene& Scene::current() {
  return Runtime::current().scene();
}
TimeState& TimeState::current() {
  return Runtime::current().time();
}
InputState& InputState::current() {
  return Runtime::current().input();
}
RandomState& RandomState::current() {
  return Runtime::current().random();
}
// Unlike the facades above, gives null instead of throwing when no runtime is current.
Log* Log::ofCurrentRuntime() {
  return detail::currentRuntime ? &detail::currentRuntime->log() : nullptr;
}
PreferenceStore& Prefs::store() {
  return Runtime::current().prefs();
}
void Prefs::install(std::shared_ptr<PreferenceStore> store) {
  Runtime::current().setPrefs(std::move(store));
}

namespace {
// Sums of float frame times land a hair below a whole number of steps; do not lose one.
constexpr double kStepSlack = 1e-6;
}  // namespace

// Each call continues from the running hash, so the order of adds matters, and a size of 0 leaves
// the value unchanged.
void StateHasher::add(const void* data, size_t size) {
  auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash_ ^= bytes[i];
    hash_ *= 1099511628211ull;
  }
}

// The shared static null lets a missing section be returned by reference without dangling; a found
// one refers into this object and lives no longer than it.
const Json& ProjectSettings::section(std::string_view name) const {
  static const Json none;
  auto it = sections.find(std::string(name));
  return it == sections.end() ? none : *it;
}

ProjectSettings ProjectSettings::load(Resources& resources, const std::string& path) {
  ProjectSettings settings;
  if (!resources.exists(path)) return settings;
  const Json& document = resources.loadJson(path);
  readJsonRecord(settings, document, path, &resources);
  // Keeps the whole document, "scenes" and "time" included, so modules can look up their own
  // sections later.
  settings.sections = document;
  return settings;
}

// Construction order matters: the settings may be read through resources_, and the scene is handed
// both the resources and the scheduler. Settings passed in the options replace the file entirely.
Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
  if (options_.assetsRoot.empty()) options_.assetsRoot = assetsRoot();
  resources_ = std::make_unique<Resources>(options_.assetsRoot);
  settings_ = options_.settings ? *options_.settings : ProjectSettings::load(*resources_);
  routines_ = std::make_unique<RoutineScheduler>();
  scene_ = std::make_unique<Scene>(*resources_, *routines_);
  time_.reset(settings_.time.fixedDeltaTime, settings_.time.maximumDeltaTime);
  random_.initState(options_.seed);
  setPrefs(options_.prefs);
}

// Tears down in dependency order under its own scope: objects go while modules still exist, and
// modules go while per-run states still exist. Hook errors are flushed last so that failures
// during teardown are counted too.
Runtime::~Runtime() {
  {
    RuntimeScope scope(*this);
    ending_ = true;
    for (auto& m : modules_) m->onSceneUnloading();
    scene_->destroyAll();
    routines_->stopEverything();
    scene_.reset();
    modules_.clear();
    // The cache holds raw pointers to the modules just destroyed.
    moduleCache_.clear();
    states_.clear();
    hookErrors_.flush();
  }
  // A guard that outlives its runtime must not leave it reachable.
  if (detail::currentRuntime == this) detail::currentRuntime = nullptr;
}

// Keeps prefs_ non-null, which prefs() relies on when it dereferences it.
void Runtime::setPrefs(std::shared_ptr<PreferenceStore> store) {
  prefs_ = store ? std::move(store) : std::make_shared<MemoryPreferenceStore>();
}

void Runtime::loadScene(int buildIndex) {
  RuntimeScope scope(*this);
  if (buildIndex < 0 || buildIndex >= static_cast<int>(settings_.scenes.size())) {
    if (!options_.settings && !resources_->exists(ProjectSettings::kAssetPath))
      throw std::out_of_range("no scene with build index " + std::to_string(buildIndex) +
                              ": the assets folder '" + resources_->root().string() + "' has no " +
                              ProjectSettings::kAssetPath);
    throw std::out_of_range("no scene with build index " + std::to_string(buildIndex) + " (" +
                            std::to_string(settings_.scenes.size()) + " listed in project.json)");
  }
  loadScene(settings_.scenes[static_cast<size_t>(buildIndex)]);
  // Set again because the path overload picks the last matching entry: with scenes a, b, a,
  // loading index 0 leaves 2 there, and this restores 0.
  currentSceneIndex_ = buildIndex;
}

void Runtime::loadScene(const std::string& assetPath) {
  RuntimeScope scope(*this);
  auto asset = resources_->load<SceneAsset>(assetPath);  // fails before anything is torn down
  // With no objects, as on a first load, modules get no unloading call.
  if (scene_->objectCount() > 0) {
    for (auto& m : modules_) m->onSceneUnloading();
    scene_->destroyAll();
    hookErrors_.flush();
  }
  // Detached routines belong to no script, so destroying the objects does not end them; a delayed
  // destruction must not carry over into the new scene.
  routines_->stopEverything();
  // Stays -1 when the path is not listed in the settings.
  currentSceneIndex_ = -1;
  for (size_t i = 0; i < settings_.scenes.size(); ++i)
    if (settings_.scenes[i] == assetPath) currentSceneIndex_ = static_cast<int>(i);
  scene_->instantiateScene(*asset);
  for (auto& m : modules_) m->onSceneLoaded();
}

// Checks the index now so the caller gets the exception, rather than a log line at the end of the
// frame. A later request in the same frame replaces this one.
void Runtime::requestSceneLoad(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(settings_.scenes.size()))
    throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
  pendingSceneIndex_ = buildIndex;
}

void Runtime::setFocus(bool focused) {
  if (focused_ == focused) return;
  RuntimeScope scope(*this);
  // Stored before delivery, so a hook that asks focused() sees the new value.
  focused_ = focused;
  deliverApplicationEvent(true, focused);
}

void Runtime::setPaused(bool paused) {
  if (paused_ == paused) return;
  RuntimeScope scope(*this);
  paused_ = paused;
  deliverApplicationEvent(false, paused);
}

void Runtime::deliverApplicationEvent(bool focus, bool value) {
  const auto& scripts = scene_->scripts();
  // Walks by index because a hook may create scripts and grow the vector, which would invalidate
  // iterators; destroyed scripts leave null entries.
  for (size_t i = 0; i < scripts.size(); ++i) {
    Script* s = scripts[i];
    if (!s || !s->isActiveAndEnabled()) continue;
    if (focus)
      callHook(*s, "OnApplicationFocus", [&] { s->OnApplicationFocus(value); });
    else
      callHook(*s, "OnApplicationPause", [&] { s->OnApplicationPause(value); });
  }
}

namespace {

// typeid on the reference yields the module's dynamic type. The demangled text is
// malloc-allocated, hence std::free; if demangling fails, the raw name is used.
std::string moduleName(const EngineModule& module) {
  const char* mangled = typeid(module).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? readable.get() : mangled;
}

void logModuleError(const EngineModule& module, const char* hook, const std::exception& error) {
  Runtime::current().hookErrors().error(moduleName(module) + "::" + hook +
                                        " failed: " + error.what());
}

}  // namespace

// Catches per module, so one failure does not keep the later modules from their turn. Only
// std::exception is caught; anything else leaves the loop.
template <class F>
void Runtime::forEachModule(const char* hook, F&& call) {
  for (auto& m : modules_) {
    try {
      call(*m);
    } catch (const std::exception& e) {
      logModuleError(*m, hook, e);
    }
  }
}

void Runtime::fixedStep() {
  TimeState& t = time_;
  // Runs before every step, so scripts created in the previous step are started before their first
  // FixedUpdate.
  scene_->runPendingStarts();
  t.inFixedStep = true;
  const auto& scripts = scene_->scripts();
  for (size_t i = 0; i < scripts.size(); ++i) {
    Script* s = scripts[i];
    if (s && s->started() && s->isActiveAndEnabled())
      callHook(*s, "FixedUpdate", [&] { s->FixedUpdate(); });
  }
  forEachModule("onFixedStep", [&](EngineModule& m) { m.onFixedStep(t.fixedDeltaTime); });
  // A second pass, so every module has finished onFixedStep before any sees this hook.
  forEachModule("onAfterFixedStep", [](EngineModule& m) { m.onAfterFixedStep(); });
  t.inFixedStep = false;
}

void Runtime::frame(float realDeltaSeconds) {
  RuntimeScope scope(*this);
  TimeState& t = time_;
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // values.
  if (!(realDeltaSeconds >= 0)) realDeltaSeconds = 0;
  t.frameCount += 1;
  t.unscaledDeltaTime = realDeltaSeconds;
  t.unscaledTime += realDeltaSeconds;
  // The cap applies before the scale: a 1 s stall with a 0.25 s maximum and a time scale of 0.5
  // advances game time by 0.125 s, while unscaledTime advances by the full second.
  t.deltaTime = std::min(realDeltaSeconds, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;

  // 1. input
  for (const InputEvent& e : input_.beginFrame()) {
    if (e.type == InputEvent::Type::Focus) setFocus(e.value);
    if (e.type == InputEvent::Type::Pause) setPaused(e.value);
  }
  forEachModule("onInput", [](EngineModule& m) { m.onInput(); });

  // 2. physics
  t.accumulator += t.deltaTime;
  // With a 0.02 step, 0.05 s accumulated runs two steps and carries 0.01 over to the next frame.
  // fixedDeltaTime must be positive or the loop would not end.
  while (t.accumulator + kStepSlack >= t.fixedDeltaTime) {
    t.accumulator -= t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    fixedStep();
  }
  // The slack can let a step run slightly early and leave a tiny negative remainder.
  if (t.accumulator < 0) t.accumulator = 0;

  // 3. frame step
  scene_->runPendingStarts();
  const auto& scripts = scene_->scripts();
  // The count is taken once, so scripts created during Update wait for the next frame; the second
  // bound covers a list that shrinks meanwhile.
  size_t count = scripts.size();
  for (size_t i = 0; i < count && i < scripts.size(); ++i) {
    Script* s = scripts[i];
    if (s && s->started() && s->isActiveAndEnabled()) callHook(*s, "Update", [&] { s->Update(); });
  }
  forEachModule("onLateUpdate", [](EngineModule& m) { m.onLateUpdate(); });

  // 4. routines
  routines_->runDue(t.time);

  // 5. destruction, scene load
  scene_->flushDestroyed();
  if (pendingSceneIndex_ >= 0) {
    int index = pendingSceneIndex_;
    // Cleared before loading, so a failed load is not retried every frame and a request made while
    // loading survives for the next frame.
    pendingSceneIndex_ = -1;
    try {
      loadScene(index);
    } catch (const std::exception& e) {
      Log::instance().error(std::string("scene load failed: ") + e.what());
    }
  }
  forEachModule("onEndOfFrame", [](EngineModule& m) { m.onEndOfFrame(); });

  // 6. render
  forEachModule("onRender", [](EngineModule& m) { m.onRender(); });
}

uint64_t Runtime::stateHash() const {
  RuntimeScope scope(const_cast<Runtime&>(*this));  // modules may read through the facades
  StateHasher h;
  for (GameObject* o : scene_->objects()) {
    if (o->presentation()) continue;  // purely visual: not game state
    h.add(o->name());
    h.add(o->activeSelf());
    h.add(o->layer());
    const Transform& t = o->transform();
    // Hashes the parent's creation index rather than its address, which would differ between runs.
    // Indices start at 1, so 0 marks a root.
    h.add(t.parent() ? t.parent()->gameObject().creationIndex() : uint64_t(0));
    h.add(t.localPosition());
    h.add(t.localRotation());
    h.add(t.localScale());
  }
  for (auto& m : modules_) m->hashState(h);
  return h.value();
}

// Only raises a flag; the current frame runs on, and whoever drives the loop has to check it.
void Application::Quit() {
  Runtime::current().requestQuit();
}
bool Application::isQuitRequested() {
  return Runtime::current().quitRequested();
}

void SceneManager::LoadScene(int buildIndex) {
  Runtime::current().requestSceneLoad(buildIndex);
}

}  // namespace engine
