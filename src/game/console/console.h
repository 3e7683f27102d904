#pragma once
// The console object of the game scene: it owns the backend and, where there is a GUI (a
// window), the overlay, and gives any code class-level access to them. Each class-level
// operation does nothing while the scene has no console object.
//
//   Console::AddCommand("spawn", "spawns a ball", this, [](auto& words) { ... });
//   Console::ExecuteLine("console.size 2");
//   Console::WriteLine("hello");
#include <memory>
#include <string>

#include "engine/gui/gui_module.h"
#include "engine/script.h"
#include "game/console/console_backend.h"
#include "game/console/console_gui.h"
#include "game/console/event.h"

namespace engine {
class ComponentRegistry;
}

namespace game {

class Console : public engine::Script {
 public:
  // Authored: the options record, field by field.
  std::string consoleKey = "BackQuote";  // a key name of engine::keyName
  float tweenTime = 0.4f;
  bool logHandler = true;
  bool classicRegim = false;
  engine::Color errorColor = engine::Color::white();
  engine::Color warningColor = engine::Color::white();
  engine::Color logColor = engine::Color::white();
  engine::Color commandColor = engine::Color::white();
  engine::Color suggestionGreyedColor = engine::Color::white();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // The console object of the current runtime's scene, found on first use after each
  // (re)load; null when there is none (or no runtime is current).
  static Console* instance();

  static void AddCommand(const std::string& name, const std::string& description,
                         ConsoleOwner owner, CommandCallback callback);
  static void RemoveCommand(const std::string& name, ConsoleOwner owner);
  template <class T>
  static void AddVariable(const std::string& name, const std::string& description,
                          typename Variable<T>::Setter setter, ConsoleOwner owner) {
    if (ConsoleBackend* backend = instanceBackend())
      backend->RegisterVariable<T>(std::move(setter), owner, name, description);
  }
  template <class T>
  static void RemoveVariable(const std::string& name, ConsoleOwner owner) {
    if (ConsoleBackend* backend = instanceBackend()) backend->UnregisterVariable(name, owner);
  }
  static void ExecuteLine(const std::string& line);
  static void WriteLine(const std::string& message);
  // True while the overlay is open (the developer keys stay quiet then).
  static bool IsOpen();

  // Raised with true when the overlay opens and false when it closes (the current
  // runtime's).
  static ConsoleEvent<bool>& OnStateChanged();

  const ConsoleOptions& consoleOptions() const { return consoleOptions_; }
  ConsoleBackend* backend() const { return m_backend.get(); }
  ConsoleGui* gui() const { return m_gui.get(); }

 private:
  static ConsoleBackend* instanceBackend();

  ConsoleOptions consoleOptions_;
  std::unique_ptr<ConsoleBackend> m_backend;
  std::unique_ptr<ConsoleGui> m_gui;
  engine::gui::GuiModule* guiModule_ = nullptr;
  engine::gui::GuiModule::DrawerId drawer_ = 0;
};

void registerConsoleTypes(engine::ComponentRegistry& registry);

}  // namespace game
