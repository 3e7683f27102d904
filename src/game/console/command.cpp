/*
 * Runs the callbacks or setters that owners have attached to a console name. An owner holds at
 * most one entry per list, so the owner pointer is enough to find and remove it. Execute receives
 * the whole input line: a plain command splits it and calls its callbacks, while a variable
 * converts the second word once and hands the value to its setters.
 */
#include "game/console/command.h"

#include <fmt/format.h>

#include "game/console/console_backend.h"

namespace game {

namespace {

template <class List>
void addForOwner(List& list, ConsoleOwner owner, typename List::value_type::second_type item,
                 const std::string& name) {
  // The scan comes before the append, so a refused registration leaves the list as it was.
  for (auto& [existing, unused] : list) {
    if (existing == owner)
      throw std::invalid_argument("console: this owner has already registered '" + name + "'");
  }
  list.emplace_back(owner, std::move(item));
}

template <class List>
bool removeForOwner(List& list, ConsoleOwner owner) {
  return std::erase_if(list, [owner](const auto& entry) { return entry.first == owner; }) > 0;
}

}  // namespace

Command::Command(ConsoleBackend& backend, std::string name, std::string description)
    : m_name(std::move(name)), m_backend(backend) {
  m_description = std::move(description);
}

void Command::Execute(const std::string& line) {
  if (m_command.empty()) {
    m_backend.WriteLine("Missing target method for command: " + line);
    return;
  }
  const std::vector<std::string> words = splitOnSingleSpaces(line);
  // The copy fixes who is called for this line: a callback removed by an earlier one still runs,
  // and one added now waits for the next line.
  auto callbacks = m_command;  // a callback may register or remove callbacks
  for (auto& [owner, callback] : callbacks) callback(words);
}

void Command::AddCallback(ConsoleOwner owner, CommandCallback callback) {
  addForOwner(m_command, owner, std::move(callback), m_name);
}

bool Command::RemoveCallback(ConsoleOwner owner) {
  return removeForOwner(m_command, owner);
}

template <class T>
Variable<T>::Variable(ConsoleBackend& backend, std::string name, std::string description,
                      ConsoleOwner owner, Setter setter)
    : Command(backend, std::move(name), std::move(description)) {
  AddSetter(owner, std::move(setter));
}

template <class T>
void Variable<T>::Execute(const std::string& line) {
  const std::vector<std::string> pieces = m_backend.CVarParameterSplit(line);
  if (pieces.size() <= 1 || !m_backend.variableDictionary().ContainsKey(pieces[0])) return;
  if (pieces.size() == 2) {
    // Converted before the first setter is called, so a bad value throws with no setter run.
    const T value = SetFromString(pieces[1]);
    auto setters = m_setter;
    for (auto& [owner, setter] : setters) setter(value);
    m_backend.WriteLine(pieces[0] + " has been set to " + consoleValueText(ConsoleValue(value)));
    return;
  }
  m_backend.WriteLine(pieces[0] + " is set to " + pieces[1]);
}

template <class T>
void Variable<T>::AddSetter(ConsoleOwner owner, Setter setter) {
  addForOwner(m_setter, owner, std::move(setter), m_name);
}

template <class T>
bool Variable<T>::RemoveSetter(ConsoleOwner owner) {
  return removeForOwner(m_setter, owner);
}

// The member bodies are visible only in this file, so each T needs a line here and its extern twin
// in the header; another T would fail to link.
template class Variable<bool>;
template class Variable<int>;
template class Variable<float>;
template class Variable<std::string>;

}  // namespace game
