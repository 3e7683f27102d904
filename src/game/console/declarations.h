#pragma once
// Commands and variables declared on the game's own classes, one declaration next to the
// member it exposes. A declared command or variable acts on every live (active) scene
// object of its class, in the order the scene lists them.
//
//   class Spawner : public engine::Script {
//    public:
//     void Spawn(int count);
//     int limit = 10;
//     RVar<float> speed;
//     void SetRate(float rate);
//   };
//   void registerSpawnerTypes(engine::ComponentRegistry& registry) {  // in spawner.cpp
//     ENGINE_COMPONENT(registry, Spawner, ENGINE_FIELD(limit));
//     ConsoleDeclarations& console = ConsoleDeclarations::of(registry);
//     CONSOLE_COMMAND(console, Spawner, Spawn, "spawner.spawn", "<count>: spawns balls");
//     CONSOLE_COMMAND_PREFIX(console, Spawner, Spawn, "spawner", "");  // "spawner.Spawn"
//     CONSOLE_VARIABLE(console, Spawner, limit, "spawner.limit");  // "no description"
//     CONSOLE_VARIABLE(console, Spawner, speed, "spawner.speed");  // sets speed.Value
//     CONSOLE_PROPERTY(console, Spawner, SetRate, "spawner.rate");
//   }
//
// The declarations sit in the file's type registration function, which registerGameTypes()
// runs once per process, so nothing declares itself at static initialisation. They are type
// information, kept with the component types in the registry and read-only once registered.
// Parameters and values are bool, int, float or std::string. Every backend collects the
// declarations when it is made: per class, in the order the classes were first declared, its
// methods, then its fields, then its properties. A name already in use is refused with an error in
// the engine log.
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/component_type.h"
#include "engine/scene.h"
#include "game/console/command.h"

namespace game {

// A value wrapper whose declared variable sets `Value`.
template <class T>
struct RVar {
  T Value{};
};

template <class T>
struct IsRVar : std::false_type {};
template <class T>
struct IsRVar<RVar<T>> : std::true_type {
  using Inner = T;
};

struct ConsoleDeclaration {
  enum class Kind { Method, Field, Property };
  Kind kind = Kind::Method;
  std::string className;
  std::string memberName;
  std::string name;
  std::string description = "no description";
  bool prefixOnly = false;
  // Methods: the parameters in order; fields and properties: the value type.
  std::vector<ConsoleValueType> types;
  bool isRVar = false;
  std::function<void(const std::vector<ConsoleValue>&)> callOnLiveObjects;  // methods
  std::function<void(const ConsoleValue&)> setOnLiveObjects;                // fields, properties

  // `name`, or name + "." + the method's own name for a prefix-only command.
  std::string commandName() const { return prefixOnly ? name + "." + memberName : name; }
};

class ConsoleDeclarations {
 public:
  // The declarations kept with `registry`'s types; instance(): the process's registry's.
  static ConsoleDeclarations& of(engine::ComponentRegistry& registry);
  static ConsoleDeclarations& instance();
  void add(ConsoleDeclaration declaration);
  // Per class, in first-declared order: methods, then fields, then properties.
  std::vector<const ConsoleDeclaration*> inCollectionOrder() const;
  size_t size() const { return list_.size(); }

 private:
  std::vector<ConsoleDeclaration> list_;
};

// Adds every declaration to the backend (its constructor calls this with the process's).
void collectDeclaredCommands(ConsoleBackend& backend, const ConsoleDeclarations& declarations);

// A declared method: converts the words to its parameters and calls it on every live
// object of its class.
class AttributeCommand : public Command {
 public:
  AttributeCommand(ConsoleBackend& backend, const ConsoleDeclaration& declaration);
  void Execute(const std::string& line) override;

 private:
  ConsoleDeclaration m_methodInfo;
  std::vector<ConsoleValueType> m_paramTypes;
  std::vector<std::optional<ConsoleValue>> m_paramObj;  // made on first use, then reused
};

// A declared field (FieldCommand) or property (PropertyCommand): "name value" sets it on
// every live object of its class; a value that does not convert sets the type's default.
class MemberCommand : public Command {
 public:
  MemberCommand(ConsoleBackend& backend, const ConsoleDeclaration& declaration);
  void Execute(const std::string& line) override;

 protected:
  ConsoleDeclaration m_memberInfo;
  ConsoleValueType m_Type;
};
class FieldCommand : public MemberCommand {
 public:
  using MemberCommand::MemberCommand;
  bool isRVar() const { return m_memberInfo.isRVar; }
};
class PropertyCommand : public MemberCommand {
 public:
  using MemberCommand::MemberCommand;
};

// Converts like a variable, except that a failure writes
// "command/variable | " + name + " : " + the reason and gives no value.
std::optional<ConsoleValue> StringToObject(ConsoleBackend& backend, const std::string& name,
                                           std::string_view value, ConsoleValueType type,
                                           std::string* failure = nullptr);

template <class C>
std::vector<C*> liveObjectsOf() {
  return engine::Scene::current().findObjectsOfType<C>();
}

template <class C, class... Args>
ConsoleDeclaration declareConsoleMethod(const char* className, const char* methodName,
                                        void (C::*method)(Args...), std::string name,
                                        std::string description = "no description",
                                        bool prefixOnly = false) {
  ConsoleDeclaration d;
  d.kind = ConsoleDeclaration::Kind::Method;
  d.className = className;
  d.memberName = methodName;
  d.name = std::move(name);
  d.description = std::move(description);
  d.prefixOnly = prefixOnly;
  d.types = {consoleValueTypeOf<std::decay_t<Args>>()...};
  d.callOnLiveObjects = [method](const std::vector<ConsoleValue>& args) {
    for (C* object : liveObjectsOf<C>()) {
      [&]<size_t... I>(std::index_sequence<I...>) {
        (object->*method)(std::get<std::decay_t<Args>>(args[I])...);
      }
      (std::index_sequence_for<Args...>{});
    }
  };
  return d;
}

template <class C, class T>
ConsoleDeclaration declareConsoleField(const char* className, const char* fieldName, T C::*field,
                                       std::string name,
                                       std::string description = "no description") {
  ConsoleDeclaration d;
  d.kind = ConsoleDeclaration::Kind::Field;
  d.className = className;
  d.memberName = fieldName;
  d.name = std::move(name);
  d.description = std::move(description);
  if constexpr (IsRVar<T>::value) {
    using Inner = typename IsRVar<T>::Inner;
    d.isRVar = true;
    d.types = {consoleValueTypeOf<Inner>()};
    d.setOnLiveObjects = [field](const ConsoleValue& v) {
      for (C* object : liveObjectsOf<C>()) (object->*field).Value = std::get<Inner>(v);
    };
  } else {
    d.types = {consoleValueTypeOf<T>()};
    d.setOnLiveObjects = [field](const ConsoleValue& v) {
      for (C* object : liveObjectsOf<C>()) object->*field = std::get<T>(v);
    };
  }
  return d;
}

template <class C, class T>
ConsoleDeclaration declareConsoleProperty(const char* className, const char* setterName,
                                          void (C::*setter)(T), std::string name,
                                          std::string description = "no description") {
  using Value = std::decay_t<T>;
  ConsoleDeclaration d;
  d.kind = ConsoleDeclaration::Kind::Property;
  d.className = className;
  d.memberName = setterName;
  d.name = std::move(name);
  d.description = std::move(description);
  d.types = {consoleValueTypeOf<Value>()};
  d.setOnLiveObjects = [setter](const ConsoleValue& v) {
    for (C* object : liveObjectsOf<C>()) (object->*setter)(std::get<Value>(v));
  };
  return d;
}

}  // namespace game

// Inside a registration function (see game/core/game_types.cpp), with the declarations:
// CONSOLE_COMMAND(declarations, Class, Method, "name" [, "description"])
#define CONSOLE_COMMAND(declarations, Class, method, ...) \
  (declarations).add(::game::declareConsoleMethod(#Class, #method, &Class::method, __VA_ARGS__))
// Named "name.Method".
#define CONSOLE_COMMAND_PREFIX(declarations, Class, method, name, description) \
  (declarations)                                                               \
      .add(::game::declareConsoleMethod(#Class, #method, &Class::method, name, description, true))
#define CONSOLE_VARIABLE(declarations, Class, field, ...) \
  (declarations).add(::game::declareConsoleField(#Class, #field, &Class::field, __VA_ARGS__))
#define CONSOLE_PROPERTY(declarations, Class, setter, ...) \
  (declarations).add(::game::declareConsoleProperty(#Class, #setter, &Class::setter, __VA_ARGS__))
