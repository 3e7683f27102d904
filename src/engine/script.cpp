/*
 * Turns the component life-cycle hooks into script callbacks, forwards routine calls to the
 * scene's scheduler, and hands physics events to the scripts of the receiving object. Contact
 * events share one helper, which runs each callback through callHook under the hook's name.
 * logHookError words a failed callback for the log.
 */
#include "engine/script.h"

#include "engine/component_type.h"
#include "engine/hooks.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {

void logHookError(const Component& component, const char* hook, const std::exception* error) {
  // A component without a registered type is named by its C++ typeid name instead.
  std::string type = component.type() ? component.type()->name() : typeid(component).name();
  std::string where = "object \"" + component.gameObject().path() + "\"";
  std::string text =
      type + " on " + where + ": " + hook + ": " + (error ? error->what() : "unknown error");
  if (Runtime* runtime = Runtime::currentOrNull())
    runtime->hookErrors().error(text);
  else
    Log::instance().error(text);
}

void Script::onCreated() {
  // Runs Awake alone; OnEnable arrives separately through onActiveChanged(true).
  Awake();
}

void Script::onActiveChanged(bool active) {
  if (active)
    OnEnable();
  else
    OnDisable();
}

void Script::onDestroyed() {
  OnDestroy();
}

RoutineId Script::startRoutine(float seconds, std::function<void()> then) {
  return gameObject().scene().routines().start(*this, seconds, std::move(then));
}

RoutineId Script::startRoutine(Routine routine) {
  return gameObject().scene().routines().start(*this, std::move(routine));
}

void Script::stopRoutine(RoutineId id) {
  gameObject().scene().routines().stop(id);
}

void Script::stopAllRoutines() {
  gameObject().scene().routines().stopAll(*this);
}

namespace {
template <class F>
void sendToScripts(GameObject& receiver, const char* hook, F&& f) {
  // Tested once, before the loop: if one script's callback deactivates the receiver, its remaining
  // scripts still get this event.
  if (!receiver.activeInHierarchy()) return;
  Handle<GameObject> alive(receiver);
  auto& components = receiver.components();
  for (size_t i = 0; i < components.size() && alive; ++i) {
    auto* s = dynamic_cast<Script*>(components[i].get());
    if (s && s->created()) callHook(*s, hook, [&] { f(*s); });
  }
}
}  // namespace

void sendTriggerEnter(GameObject& receiver, Collider& other) {
  sendToScripts(receiver, "OnTriggerEnter", [&](Script& s) { s.OnTriggerEnter(other); });
}

void sendTriggerExit(GameObject& receiver, Collider& other) {
  sendToScripts(receiver, "OnTriggerExit", [&](Script& s) { s.OnTriggerExit(other); });
}

void sendCollisionEnter(GameObject& receiver, const Collision& collision) {
  sendToScripts(receiver, "OnCollisionEnter", [&](Script& s) { s.OnCollisionEnter(collision); });
}

}  // namespace engine
