/*
 * Turns the declarations stored with a component registry into console commands and variables, and
 * runs them when a line is entered. Declarations are added during type registration;
 * collectDeclaredCommands later walks them in a fixed order and wraps each in a command object for
 * the backend. Executing such a command splits the line, converts the words through
 * StringToObject, and passes the typed values to the declaration's callback, which reaches the
 * live objects.
 */
#include "game/console/declarations.h"

#include <algorithm>

#include "game/console/console_backend.h"

namespace game {

ConsoleDeclarations& ConsoleDeclarations::of(engine::ComponentRegistry& registry) {
  return registry.extension<ConsoleDeclarations>();
}

ConsoleDeclarations& ConsoleDeclarations::instance() {
  return of(engine::ComponentRegistry::instance());
}

void ConsoleDeclarations::add(ConsoleDeclaration declaration) {
  list_.push_back(std::move(declaration));
}

// Lists the classes by first appearance, then scans the whole list once per class and kind.
// Declaring A's field, B's method and A's method gives A's method, A's field, B's method. The
// pointers refer into list_, so a later add may invalidate them.
std::vector<const ConsoleDeclaration*> ConsoleDeclarations::inCollectionOrder() const {
  std::vector<std::string> classes;
  for (const auto& d : list_)
    if (std::find(classes.begin(), classes.end(), d.className) == classes.end())
      classes.push_back(d.className);
  std::vector<const ConsoleDeclaration*> out;
  for (const auto& cls : classes) {
    for (auto kind : {ConsoleDeclaration::Kind::Method, ConsoleDeclaration::Kind::Field,
                      ConsoleDeclaration::Kind::Property}) {
      for (const auto& d : list_)
        if (d.className == cls && d.kind == kind) out.push_back(&d);
    }
  }
  return out;
}

// The command objects copy their declaration, so the pointers walked here need to stay valid only
// during this loop.
void collectDeclaredCommands(ConsoleBackend& backend, const ConsoleDeclarations& declarations) {
  for (const ConsoleDeclaration* d : declarations.inCollectionOrder()) {
    const std::string name = d->commandName();
    if (d->kind == ConsoleDeclaration::Kind::Method) {
      backend.AddDeclared(std::make_shared<AttributeCommand>(backend, *d),
                          backend.attributeCommands(),
                          "Multiple Attribute ConsoleCommands with the same name: " + name +
                              " , this is not allowed.");
    } else {
      ConsoleBackend::CommandPtr command;
      if (d->kind == ConsoleDeclaration::Kind::Field)
        command = std::make_shared<FieldCommand>(backend, *d);
      else
        command = std::make_shared<PropertyCommand>(backend, *d);
      backend.AddDeclared(
          command, backend.variables(),
          "Multiple Attribute Variables with the same name: " + name + " , this is not allowed.");
    }
  }
}

// Only conversion errors are caught. The reason goes to the console and, if given, to failure,
// which is left untouched on success.
std::optional<ConsoleValue> StringToObject(ConsoleBackend& backend, const std::string& name,
                                           std::string_view value, ConsoleValueType type,
                                           std::string* failure) {
  try {
    return parseConsoleValue(value, type);
  } catch (const ConsoleConversionError& error) {
    backend.WriteLine("command/variable | " + name + " : " + error.what());
    if (failure) *failure = error.what();
    return std::nullopt;
  }
}

AttributeCommand::AttributeCommand(ConsoleBackend& backend, const ConsoleDeclaration& declaration)
    : Command(backend, declaration.commandName(), declaration.description),
      m_methodInfo(declaration),
      m_paramTypes(declaration.types) {}

void AttributeCommand::Execute(const std::string& line) {
  // Trimming the end keeps trailing spaces from counting as empty arguments. A double space inside
  // the line still yields an empty piece that takes up a parameter position.
  const std::vector<std::string> pieces = splitOnSingleSpaces(trimEnd(line));
  // The first piece is the command's name and is not counted. Surplus words are ignored.
  if (pieces.size() - 1 < m_paramTypes.size()) {
    m_backend.WriteLine("Wrong parameters count");
    return;
  }
  if (m_paramObj.size() != m_paramTypes.size()) m_paramObj.resize(m_paramTypes.size());
  // Every word is converted before anything is called, so a bad later argument leaves all objects
  // untouched. The reported index starts at 0, while pieces[0] is the name, hence the i + 1.
  for (size_t i = 0; i < m_paramTypes.size(); ++i) {
    std::string failure;
    m_paramObj[i] = StringToObject(m_backend, m_name, pieces[i + 1], m_paramTypes[i], &failure);
    if (!m_paramObj[i]) {
      m_backend.WriteLine("param(" + std::to_string(i) + ") -" + failure);
      return;
    }
  }
  std::vector<ConsoleValue> arguments;
  arguments.reserve(m_paramObj.size());
  // Each slot holds a value here, since the loop above returns on the first failure.
  for (auto& slot : m_paramObj) arguments.push_back(*slot);
  m_methodInfo.callOnLiveObjects(arguments);
}

MemberCommand::MemberCommand(ConsoleBackend& backend, const ConsoleDeclaration& declaration)
    : Command(backend, declaration.commandName(), declaration.description),
      m_memberInfo(declaration),
      m_Type(declaration.types.at(0)) {}

void MemberCommand::Execute(const std::string& line) {
  const std::vector<std::string> pieces = splitOnSingleSpaces(trimEnd(line));
  // The name alone changes nothing.
  if (pieces.size() < 2) return;
  std::optional<ConsoleValue> value = StringToObject(m_backend, m_name, pieces[1], m_Type);
  // Either branch yields a value of m_Type, which the setter's std::get relies on. For an int
  // variable, "abc" writes the error and then sets 0.
  m_memberInfo.setOnLiveObjects(value ? *value : defaultConsoleValue(m_Type));
}

}  // namespace game
