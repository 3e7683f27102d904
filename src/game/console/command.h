#pragma once
// What the console can execute by name: run-time commands with one callback per owner, and
// variables with one setter per owner. The declared commands and variables of the game's
// classes are in declarations.h.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/console/console_value.h"

namespace game {

class ConsoleBackend;

// Who registered a callback or setter, so that it can take it out again.
using ConsoleOwner = const void*;
// Receives the executed line split on single spaces, the command's name first.
using CommandCallback = std::function<void(const std::vector<std::string>&)>;

class Command {
 public:
  Command(ConsoleBackend& backend, std::string name, std::string description);
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Calls every callback in registration order; with none, writes
  // "Missing target method for command: " + line.
  virtual void Execute(const std::string& line);

  const std::string& ToString() const { return m_name; }
  const std::string& name() const { return m_name; }
  const std::string& description() const { return m_description; }

  // Throws std::invalid_argument when `owner` already has a callback on this command.
  void AddCallback(ConsoleOwner owner, CommandCallback callback);
  // False when `owner` has none here.
  bool RemoveCallback(ConsoleOwner owner);
  size_t callbackCount() const { return m_command.size(); }

 protected:
  std::string m_name;
  std::string m_description = "(no description)";
  ConsoleBackend& m_backend;

 private:
  // The combined callback list in registration order, each with its owner.
  std::vector<std::pair<ConsoleOwner, CommandCallback>> m_command;
};

// A named value of type T (int, float, bool or text) with one setter per owner.
template <class T>
class Variable : public Command {
 public:
  using Setter = std::function<void(T)>;
  Variable(ConsoleBackend& backend, std::string name, std::string description, ConsoleOwner owner,
           Setter setter);

  // "name value" converts the value strictly and calls every setter, then writes
  // name + " has been set to " + value; "name value extra…" only writes
  // name + " is set to " + value; the name alone does nothing. A value that does not
  // convert throws ConsoleConversionError.
  void Execute(const std::string& line) override;

  // Throws std::invalid_argument when `owner` already has a setter here.
  void AddSetter(ConsoleOwner owner, Setter setter);
  bool RemoveSetter(ConsoleOwner owner);
  size_t setterCount() const { return m_setter.size(); }

  static T SetFromString(std::string_view value) { return parseConsole<T>(value); }

 private:
  std::vector<std::pair<ConsoleOwner, Setter>> m_setter;
};

extern template class Variable<bool>;
extern template class Variable<int>;
extern template class Variable<float>;
extern template class Variable<std::string>;

}  // namespace game
