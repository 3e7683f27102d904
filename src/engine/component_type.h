#pragma once
// The registry of component types and their authored fields. A type is declared once, next
// to its implementation, and the declaration serves JSON loading, validation, prefab
// overrides, the state hash and tools:
//
//   class Gate : public engine::Script {
//    public:
//     engine::PrefabRef sphereTemplate;     // asset reference
//     engine::Handle<TextLabel> textCount;  // object reference (by path in the same file)
//     int multiplyCount = 0;                // the member initialiser is the default
//   };
//   void registerGateTypes(engine::ComponentRegistry& registry) {  // in gate.cpp
//     ENGINE_COMPONENT(registry, Gate, ENGINE_FIELD(sphereTemplate), ENGINE_FIELD(textCount),
//                      ENGINE_FIELD(multiplyCount));
//   }
//
// Registration is explicit: each file's registerXxxTypes() is called from the library's one
// central function (registerEngineTypes() in engine/setup, registerGameTypes() in game/core)
// through ComponentRegistry::include, which runs it once per process. Nothing registers
// itself at static initialisation, so a static link or WebAssembly drops nothing.
// ENGINE_COMPONENT_AS gives another name; ENGINE_COMPONENT_EXTENDS(registry, Type, Base, ...)
// inherits Base's fields (listed first).
// Enums are named once with ENGINE_ENUM(Type, "First", "Second", ...) (value i is the
// i-th name) and load from either the name or the number. The field kinds, their JSON and
// the rules a field can carry are in fields.h, shared with records and settings.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/fields.h"

namespace engine {

class ComponentRegistry;

class ComponentType {
 public:
  const std::string& name() const { return name_; }
  std::type_index cppType() const { return cppType_; }
  // Own fields after the base type's.
  const std::vector<FieldInfo>& fields() const;
  const FieldInfo* field(std::string_view name) const;
  const ComponentType* base() const;
  bool isAbstract() const { return create_ == nullptr; }
  // Throws std::logic_error for an abstract type.
  std::unique_ptr<Component> create() const;
  bool isInstance(const Component& c) const { return isInstance_(c); }
  // The field values of a freshly made instance (empty for abstract types).
  Json defaults() const;

 private:
  friend class ComponentRegistry;
  std::string name_;
  std::type_index cppType_ = typeid(void);
  std::optional<std::type_index> baseType_;
  std::vector<FieldInfo> ownFields_;
  std::unique_ptr<Component> (*create_)() = nullptr;
  bool (*isInstance_)(const Component&) = nullptr;
  mutable std::vector<FieldInfo> allFields_;
  mutable std::once_flag fieldsResolved_;
};

// Fills a registry with the types of one source file.
using TypeRegistration = void (*)(ComponentRegistry& registry);

// Every component type of the process: type information only, no runtime state, so one
// registry serves every runtime (as a reflection table does).
class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  // Runs `registration` unless it already ran on this registry. Safe to call from several
  // threads (each game thread registers before it plays); the first call does the work.
  void include(TypeRegistration registration);

  // Type information of another layer kept with the types (the game's console
  // declarations), made on first use and filled by the same registration functions.
  template <class T>
  T& extension() {
    std::lock_guard lock(mutex_);
    std::shared_ptr<void>& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // Throws std::logic_error when the name or the C++ type is registered twice.
  template <class T>
  const ComponentType& define(std::string name, std::optional<std::type_index> base,
                              std::vector<FieldInfo> fields) {
    auto type = std::make_unique<ComponentType>();
    type->name_ = std::move(name);
    type->cppType_ = typeid(T);
    type->baseType_ = base;
    type->ownFields_ = std::move(fields);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      type->create_ = [] { return std::unique_ptr<Component>(new T()); };
    type->isInstance_ = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return add(std::move(type));
  }

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  template <class T>
  const ComponentType* typeOf() const {
    return find(std::type_index(typeid(T)));
  }
  // Every type, by name.
  std::vector<const ComponentType*> all() const;

 private:
  const ComponentType& add(std::unique_ptr<ComponentType> type);
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, const ComponentType*> byType_;
  std::vector<TypeRegistration> included_;
  std::map<std::type_index, std::shared_ptr<void>> extensions_;
  std::recursive_mutex mutex_;  // registrations include others
};

}  // namespace engine

#define ENGINE_COMPONENT_DEFINE(registry, Type, Name, Base, ...) \
  (registry).define<Type>(Name, Base, [] {                       \
    using Self [[maybe_unused]] = Type;                          \
    return std::vector<::engine::FieldInfo>{__VA_ARGS__};        \
  }())

#define ENGINE_COMPONENT(registry, Type, ...) \
  ENGINE_COMPONENT_DEFINE(registry, Type, #Type, std::nullopt __VA_OPT__(, ) __VA_ARGS__)
#define ENGINE_COMPONENT_AS(registry, Type, Name, ...) \
  ENGINE_COMPONENT_DEFINE(registry, Type, Name, std::nullopt __VA_OPT__(, ) __VA_ARGS__)
#define ENGINE_COMPONENT_EXTENDS(registry, Type, Base, ...) \
  ENGINE_COMPONENT_DEFINE(registry, Type, #Type,            \
                          std::optional<std::type_index>(typeid(Base)) __VA_OPT__(, ) __VA_ARGS__)
