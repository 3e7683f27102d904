/*
 * Builds the console from its authored fields and gives static code a way to reach it. Awake
 * checks the key, copies the fields into the options, creates the backend, adds an overlay if a
 * GUI is present, then records the object in per-runtime state. The static calls look that object
 * up through instance() and pass their arguments to its backend. OnDestroy takes it all apart in
 * the reverse direction.
 */
#include "game/console/console.h"

#include "engine/component_type.h"
#include "engine/input/input.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace game {

void registerConsoleTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Console, ENGINE_FIELD(consoleKey), ENGINE_FIELD(tweenTime),
                   ENGINE_FIELD(logHandler), ENGINE_FIELD(classicRegim), ENGINE_FIELD(errorColor),
                   ENGINE_FIELD(warningColor), ENGINE_FIELD(logColor), ENGINE_FIELD(commandColor),
                   ENGINE_FIELD(suggestionGreyedColor));
}

namespace {
// The current runtime's console object (found on first use) and its open/close event.
struct ConsoleState {
  Console* console = nullptr;
  ConsoleEvent<bool> stateChanged;
};
ConsoleState* consoleState() {
  engine::Runtime* runtime = engine::Runtime::currentOrNull();
  return runtime ? &runtime->state<ConsoleState>() : nullptr;
}
}  // namespace

void Console::Awake() {
  // An unknown name and the name of None both throw here, before anything is built, so a failed
  // Awake leaves no backend and no recorded console.
  auto key = engine::keyFromName(consoleKey);
  if (!key || *key == engine::KeyCode::None) {
    throw std::invalid_argument("Console on " + gameObject().path() + ": consoleKey '" +
                                consoleKey + "' names no key");
  }
  // The options are copied once; changing an authored field after Awake does not reach them.
  consoleOptions_.ConsoleKey = *key;
  consoleOptions_.TweenTime = tweenTime;
  consoleOptions_.LogHandler = logHandler;
  consoleOptions_.classicRegim = classicRegim;
  consoleOptions_.colors = {errorColor, warningColor, logColor, commandColor,
                            suggestionGreyedColor};
  // Must come before the overlay, which is constructed on *m_backend. Without a GUI the backend
  // still exists, so commands work with no overlay.
  m_backend = std::make_unique<ConsoleBackend>(consoleOptions_.LogHandler, consoleOptions_.colors);
  guiModule_ = engine::gui::GuiModule::of(engine::Runtime::current());
  if (guiModule_ && guiModule_->gui()) {
    m_gui = std::make_unique<ConsoleGui>(*m_backend, consoleOptions_, *guiModule_->gui());
    m_gui->OnStateChanged += [](bool open) { OnStateChanged()(open); };
    drawer_ = guiModule_->addDrawer([this](engine::gui::ImmediateGui&) { m_gui->Draw(); },
                                    [this] { return m_gui->drawConsole() && m_gui->isOpen(); });
  }
  consoleState()->console = this;
}

// m_gui is only created when guiModule_ was found, so testing m_gui covers both pointers.
void Console::Update() {
  // The overlay draws with the window's GUI; without it (the window gone) it rests.
  if (m_gui && guiModule_->gui())
    m_gui->Update(engine::Time::unscaledDeltaTime(),
                  engine::Input::GetKeyDown(consoleOptions_.ConsoleKey));
}

void Console::OnDestroy() {
  // The drawer's callbacks dereference m_gui, so they are removed before it is reset; a drawer_ of
  // 0 means none was added.
  if (guiModule_ && drawer_) guiModule_->removeDrawer(drawer_);
  drawer_ = 0;
  if (m_gui && m_gui->isOpen()) OnStateChanged()(false);
  m_gui.reset();
  m_backend.reset();
  // If a second console woke after this one, the state points to that one and must keep doing so.
  if (ConsoleState* state = consoleState(); state && state->console == this)
    state->console = nullptr;
}

Console* Console::instance() {
  ConsoleState* state = consoleState();
  if (!state) return nullptr;
  // A failed search is not remembered, so the next call searches the scene again.
  if (!state->console)
    state->console = engine::Runtime::current().scene().findObjectOfType<Console>();
  return state->console;
}

// Also null for a console found before its Awake has run; a command added then is dropped, not
// queued.
ConsoleBackend* Console::instanceBackend() {
  Console* console = instance();
  return console ? console->m_backend.get() : nullptr;
}

void Console::AddCommand(const std::string& name, const std::string& description,
                         ConsoleOwner owner, CommandCallback callback) {
  if (ConsoleBackend* backend = instanceBackend())
    backend->RegisterCommand(name, owner, std::move(callback), description);
}

void Console::RemoveCommand(const std::string& name, ConsoleOwner owner) {
  if (ConsoleBackend* backend = instanceBackend()) backend->RemoveCommandIfExists(name, owner);
}

void Console::ExecuteLine(const std::string& line) {
  if (ConsoleBackend* backend = instanceBackend()) backend->ExecuteLine(line);
}

void Console::WriteLine(const std::string& message) {
  if (ConsoleBackend* backend = instanceBackend()) backend->WriteLine(message);
}

bool Console::IsOpen() {
  Console* console = instance();
  return console && console->m_gui && console->m_gui->isOpen();
}

// Handlers are kept in the runtime's state, not in the console, so they can be added before one
// exists and outlast its destruction. Needs a current runtime, unlike instance().
ConsoleEvent<bool>& Console::OnStateChanged() {
  return engine::Runtime::current().state<ConsoleState>().stateChanged;
}

}  // namespace game
