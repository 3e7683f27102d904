#pragma once
// The console's engine room: the registry of named commands and variables, the execution
// of a typed line, the output history the overlay shows, and the capture of the engine's
// log into that history.
//
//   ConsoleBackend backend(true, colors);
//   backend.RegisterCommand("hello", this, [](auto& words) { ... }, "says hello");
//   backend.RegisterVariable<int>([&](int v) { size = v; }, this, "console.size", "Only 1,2,3");
//   backend.ExecuteLine("console.size 2");   // writes "console.size has been set to 2"
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "game/console/auto_complete_dictionary.h"
#include "game/console/command.h"
#include "game/console/console_colors.h"
#include "game/console/event.h"
#include "game/console/trie.h"

namespace game {

class ConsoleBackend {
 public:
  using CommandPtr = std::shared_ptr<Command>;
  using Dictionary = AutoCompleteDictionary<CommandPtr>;

  // Registers "console.list" and "quit", then the game's declared commands and variables;
  // with `handleLogs` every engine log message is written as a console line.
  ConsoleBackend(bool handleLogs, const ConsoleColors& colors = {});
  ~ConsoleBackend();
  ConsoleBackend(const ConsoleBackend&) = delete;
  ConsoleBackend& operator=(const ConsoleBackend&) = delete;

  // Runs one typed line: the first word names a command or variable. A blank line is
  // ignored; any other line is recorded in the command history, also when it names nothing
  // or its execution throws (the error then leaves this call).
  void ExecuteLine(const std::string& inputLine);
  void WriteLine(const std::string& line);

  // A second callback under the same name joins the first; the same owner twice is an
  // error (std::invalid_argument), as is a name that belongs to a variable.
  void RegisterCommand(const std::string& name, ConsoleOwner owner, CommandCallback callback,
                       const std::string& helpDescription = "");
  // Takes the owner's callback out; the name goes when no callback is left.
  void RemoveCommandIfExists(const std::string& name, ConsoleOwner owner);
  // A second setter under the same name joins the first; a name that belongs to a command
  // or to a variable of another type is an error (std::invalid_argument).
  template <class T>
  void RegisterVariable(typename Variable<T>::Setter setter, ConsoleOwner owner,
                        const std::string& name, const std::string& desc = "");
  // Takes the owner's setter out; the variable stays with the setters that remain. A name
  // that is not a variable is left alone.
  void UnregisterVariable(const std::string& name, ConsoleOwner owner);

  // Splits on spaces, empty pieces dropped.
  std::vector<std::string> CComParameterSplit(std::string_view parameters) const;
  // The same, writing an error line when fewer than `requiredParameters` follow the name
  // and a warning listing the pieces beyond them.
  std::vector<std::string> CComParameterSplit(std::string_view parameters, int requiredParameters);
  // The same for "name value": an error line for a blank text, a warning for extra pieces.
  std::vector<std::string> CVarParameterSplit(std::string_view parameters);

  ConsoleEvent<const std::string&> OnWriteLine;
  ConsoleEvent<const std::string&, Command&> OnExecutedCommand;

  const Dictionary& commandDictionary() const { return m_commandDictionary; }
  const Dictionary& variableDictionary() const { return m_variableDictionary; }
  const Dictionary& attributeCommandsDictionary() const { return m_attributeCommandsDictionary; }
  const Dictionary& masterDictionary() const { return m_masterDictionary; }
  const Trie<std::string>& commandsTrie() const { return m_commandsTrie; }
  const std::vector<std::string>& commandHistory() const { return m_commandHistory; }
  // The last kMaxOutputLines lines written; older ones are dropped, so that a long run's
  // log does not pile up in memory.
  static constexpr size_t kMaxOutputLines = 1000;
  const std::deque<std::string>& outputHistory() const { return m_outputHistory; }
  // How many lines have been dropped from the front of outputHistory() so far.
  size_t outputLinesDropped() const { return m_outputLinesDropped; }

  const std::string& commandPrefix() const { return m_commandPrefix; }
  const std::string& errorPrefix() const { return m_errorPrefix; }
  const std::string& warningPrefix() const { return m_warningPrefix; }
  const std::string& logPrefix() const { return m_logPrefix; }
  const std::string& greyColor() const { return m_greyColor; }
  // True while a line captured from the engine log is being written (for printers that
  // show the log themselves).
  bool writingLogLine() const { return m_writingLogLine; }

  // errorPrefix + message + "</color>", for failures that are reported on the console.
  void WriteError(std::string_view message);
  // A line that failed (an unknown word, a command that threw): an error of the engine's
  // log, which the log's outputs and this console (as an error line) show. Counted.
  void ReportFailure(std::string_view message);
  int failedLines() const { return m_failedLines; }

  // Adds a declared command or variable (declarations.h) under its name; a name in use
  // writes `duplicateMessage` to the engine's error log and adds nothing.
  void AddDeclared(const CommandPtr& command, Dictionary& kindDictionary,
                   const std::string& duplicateMessage);
  Dictionary& attributeCommands() { return m_attributeCommandsDictionary; }
  Dictionary& variables() { return m_variableDictionary; }

 private:
  void addName(const CommandPtr& command, Dictionary& kindDictionary);
  void listCommands();
  void warnDropped(const std::vector<std::string>& pieces, size_t kept);
  void handleLog(const engine::LogMessage& message);

  Dictionary m_commandDictionary;
  Dictionary m_variableDictionary;
  Dictionary m_attributeCommandsDictionary;
  Dictionary m_masterDictionary;
  Trie<std::string> m_commandsTrie;
  std::vector<std::string> m_commandHistory;
  std::deque<std::string> m_outputHistory;
  size_t m_outputLinesDropped = 0;
  std::string m_commandPrefix, m_errorPrefix, m_warningPrefix, m_logPrefix, m_greyColor;
  engine::Log* m_log = nullptr;  // the log the backend hears
  engine::Log::SubscriptionId m_logSubscription = 0;
  bool m_writingLogLine = false;
  int m_failedLines = 0;
};

template <class T>
void ConsoleBackend::RegisterVariable(typename Variable<T>::Setter setter, ConsoleOwner owner,
                                      const std::string& name, const std::string& desc) {
  if (const CommandPtr* existing = m_masterDictionary.Find(name)) {
    auto* variable = dynamic_cast<Variable<T>*>(existing->get());
    if (!variable || !m_variableDictionary.ContainsKey(name)) {
      throw std::invalid_argument("console: '" + name + "' is already registered, and not as a " +
                                  consoleValueTypeName(consoleValueTypeOf<T>()) + " variable");
    }
    variable->AddSetter(owner, std::move(setter));
    return;
  }
  addName(std::make_shared<Variable<T>>(*this, name, desc, owner, std::move(setter)),
          m_variableDictionary);
}

}  // namespace game
