/*
 * Keeps the console's registry and runs typed lines against it. A registered name goes into the
 * dictionary of its kind, into the master dictionary that execution and duplicate checks use, and
 * into a trie for completion. ExecuteLine looks up the first word, echoes the line, runs the
 * command and records the line in the history. Output goes through WriteLine, which stores the
 * line and then raises OnWriteLine. Captured engine log messages take the same path through
 * handleLog, guarded by a flag against re-entry.
 */
#include "game/console/console_backend.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "game/console/declarations.h"

namespace game {

// A NaN or infinite channel becomes 0 before the clamp, so positive infinity gives 0, not 1.
// std::clamp alone would let a NaN through to the hex conversion.
std::string consoleColorTag(const engine::Color& color) {
  auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  engine::Color c(clamp01(color.r), clamp01(color.g), clamp01(color.b));
  return "<color=#" + c.toHexRgb() + ">";
}

// The prefixes open a colour tag and leave it open; whoever writes a line with one has to append
// "</color>". They are built before the log subscription because handleLog reads them. Log
// messages from the registrations below come before the subscription and are not captured as
// console lines.
ConsoleBackend::ConsoleBackend(bool handleLogs, const ConsoleColors& colors) {
  m_commandPrefix = consoleColorTag(colors.command) + "[CMD]: ";
  m_errorPrefix = consoleColorTag(colors.error) + "[ERR]: ";
  m_warningPrefix = consoleColorTag(colors.warning) + "[WNG]: ";
  m_logPrefix = consoleColorTag(colors.log) + "[LOG]: ";
  m_greyColor = consoleColorTag(colors.suggestionGreyed);

  RegisterCommand(
      "console.list", this, [this](const auto&) { listCommands(); }, "");
  RegisterCommand(
      "quit", this, [](const auto&) { engine::Application::Quit(); }, "");
  collectDeclaredCommands(*this, ConsoleDeclarations::instance());
  if (handleLogs) {
    // The runtime's own log: a console hears its game only, whatever else runs beside it.
    engine::Log* local = engine::Log::ofCurrentRuntime();
    m_log = local ? local : &engine::Log::instance();
    m_logSubscription = m_log->subscribe([this](const engine::LogMessage& m) { handleLog(m); });
  }
}

// A subscription id of 0 means that no log is heard, and m_log is then null. The handler captures
// this, so it has to be gone before the members are.
ConsoleBackend::~ConsoleBackend() {
  if (m_logSubscription) m_log->unsubscribe(m_logSubscription);
}

void ConsoleBackend::ExecuteLine(const std::string& inputLine) {
  const std::vector<std::string> pieces = CComParameterSplit(inputLine);
  if (pieces.empty()) return;
  try {
    if (const CommandPtr* found = m_masterDictionary.Find(pieces[0])) {
      CommandPtr command = *found;  // kept alive even if the command removes itself
      // Echoed before the command runs, so that the command's own output follows its line.
      WriteLine(m_commandPrefix + inputLine + "</color>");
      command->Execute(inputLine);
      OnExecutedCommand(inputLine, *command);
    } else {
      ReportFailure("Unrecognised command or variable name: " + pieces[0]);
    }
  } catch (...) {
    // The line joins the history after execution on both paths, so a command that reads
    // commandHistory() does not find its own line there yet.
    m_commandHistory.push_back(inputLine);
    throw;
  }
  m_commandHistory.push_back(inputLine);
}

// The line is stored before OnWriteLine is raised, so handlers already find it in outputHistory().
// The 1001st line pushes out the first and raises the drop count to 1, which lets a reader keep a
// parallel list in step.
void ConsoleBackend::WriteLine(const std::string& line) {
  m_outputHistory.push_back(line);
  if (m_outputHistory.size() > kMaxOutputLines) {
    m_outputHistory.pop_front();
    ++m_outputLinesDropped;
  }
  OnWriteLine(line);
}

void ConsoleBackend::WriteError(std::string_view message) {
  WriteLine(m_errorPrefix + std::string(message) + "</color>");
}

// Without a log subscription no handler turns the log entry into a console line, so the error line
// is written here.
void ConsoleBackend::ReportFailure(std::string_view message) {
  ++m_failedLines;
  engine::Log::instance().error(std::string(message));
  if (!m_logSubscription) WriteError(message);
}

// Both dictionaries share one Command object. The callers look the name up in the master
// dictionary first, so Set meets a free name.
void ConsoleBackend::addName(const CommandPtr& command, Dictionary& kindDictionary) {
  kindDictionary.Set(command->name(), command);
  m_masterDictionary.Set(command->name(), command);
  // Names stay in the trie when they are removed, so a name that comes back is already there.
  if (!m_commandsTrie.ContainsKey(command->name()))
    m_commandsTrie.Add(command->name(), command->name());
}

void ConsoleBackend::AddDeclared(const CommandPtr& command, Dictionary& kindDictionary,
                                 const std::string& duplicateMessage) {
  if (m_masterDictionary.ContainsKey(command->name())) {
    engine::Log::instance().error(duplicateMessage);
    return;
  }
  addName(command, kindDictionary);
}

// A name found in the master dictionary but not among the commands belongs to a variable or a
// declared command, and is refused. When a callback joins an existing command, the first
// description stays and the new one is ignored. A new command gets its callback before it gets its
// name, so a throw in between leaves nothing registered.
void ConsoleBackend::RegisterCommand(const std::string& name, ConsoleOwner owner,
                                     CommandCallback callback, const std::string& helpDescription) {
  if (const CommandPtr* existing = m_masterDictionary.Find(name)) {
    if (!m_commandDictionary.ContainsKey(name))
      throw std::invalid_argument("console: '" + name +
                                  "' is already registered, not as a command");
    (*existing)->AddCallback(owner, std::move(callback));
    return;
  }
  auto command = std::make_shared<Command>(*this, name, helpDescription);
  command->AddCallback(owner, std::move(callback));
  addName(command, m_commandDictionary);
}

// Looks only among commands added with RegisterCommand; declared ones are left alone. The name has
// to leave both dictionaries, or ExecuteLine would still find it.
void ConsoleBackend::RemoveCommandIfExists(const std::string& name, ConsoleOwner owner) {
  const CommandPtr* found = m_commandDictionary.Find(name);
  if (!found) return;
  CommandPtr command = *found;
  command->RemoveCallback(owner);
  if (command->callbackCount() == 0) {
    m_commandDictionary.Remove(name);
    m_masterDictionary.Remove(name);
  }
}

void ConsoleBackend::UnregisterVariable(const std::string& name, ConsoleOwner owner) {
  const CommandPtr* found = m_variableDictionary.Find(name);
  if (!found) return;
  // The setters live in the typed Variable<T>, not in Command, so each value type is tried in
  // turn. A variable of a new value type needs a line here, or its owner's setter would stay
  // registered.
  struct Remover {
    ConsoleOwner owner;
    bool operator()(Command& c) const {
      if (auto* v = dynamic_cast<Variable<int>*>(&c)) return v->RemoveSetter(owner);
      if (auto* v = dynamic_cast<Variable<float>*>(&c)) return v->RemoveSetter(owner);
      if (auto* v = dynamic_cast<Variable<bool>*>(&c)) return v->RemoveSetter(owner);
      if (auto* v = dynamic_cast<Variable<std::string>*>(&c)) return v->RemoveSetter(owner);
      return false;  // declared fields and properties have no owners
    }
  };
  Remover{owner}(**found);
}

std::vector<std::string> ConsoleBackend::CComParameterSplit(std::string_view parameters) const {
  return splitDroppingEmpty(parameters);
}

void ConsoleBackend::warnDropped(const std::vector<std::string>& pieces, size_t kept) {
  WriteLine(fmt::format("Warning: {}additional parameters will be dropped:", pieces.size() - kept));
  for (size_t i = kept; i < pieces.size(); ++i) WriteLine("\"" + pieces[i] + "\"");
}

// The name itself is piece 0, so a requirement of 2 wants 3 pieces, and "move 4" is reported as
// "Expected 2 found 1". The pieces are returned whole in each case, so the caller still has to
// check the size before indexing.
std::vector<std::string> ConsoleBackend::CComParameterSplit(std::string_view parameters,
                                                            int requiredParameters) {
  std::vector<std::string> pieces = splitDroppingEmpty(parameters);
  const size_t wanted = size_t(std::max(requiredParameters, 0)) + 1;
  if (pieces.size() < wanted) {
    WriteLine(fmt::format("Error: not enough parameters for command. Expected {} found {}",
                          requiredParameters, int(pieces.size()) - 1));
  } else if (pieces.size() > wanted) {
    warnDropped(pieces, wanted);
  }
  return pieces;
}

// One piece is a request to show the value, two set it; neither writes a line.
std::vector<std::string> ConsoleBackend::CVarParameterSplit(std::string_view parameters) {
  std::vector<std::string> pieces = splitDroppingEmpty(parameters);
  if (pieces.empty()) {
    WriteLine("Error: not enough parameters to set or display the value of a console variable.");
  } else if (pieces.size() > 2) {
    warnDropped(pieces, 2);
  }
  return pieces;
}

// Walks the master dictionary, so variables are listed too. The whole list is one line of the
// output history, however many names it holds.
void ConsoleBackend::listCommands() {
  WriteLine("All Commands : ");
  std::string list;
  for (const auto& [name, command] : m_masterDictionary)
    list += name + " - " + m_greyColor + command->description() + "</color>\n";
  WriteLine(list);
}

void ConsoleBackend::handleLog(const engine::LogMessage& message) {
  if (m_writingLogLine) return;  // a line handler that logs must not loop
  const std::string* prefix = &m_logPrefix;
  if (message.severity == engine::Severity::Error) prefix = &m_errorPrefix;
  if (message.severity == engine::Severity::Warning) prefix = &m_warningPrefix;
  m_writingLogLine = true;
  try {
    WriteLine(*prefix + message.text + "</color>");
  } catch (...) {
    // Left set, the flag would silence each later log message.
    m_writingLogLine = false;
    throw;
  }
  m_writingLogLine = false;
}

}  // namespace game
