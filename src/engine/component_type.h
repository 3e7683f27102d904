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
// i-th name) and load from either the name or the number.
//
// Field kinds and their JSON: bool, int, float, string; Vector2 [x, y]; Vector3 [x, y, z];
// Quaternion [x, y, z] (Euler degrees) or [x, y, z, w]; Color "#RRGGBB[AA]" or [r, g, b, a];
// enum; Handle<GameObject | Transform | component> as an object path; AssetRef<T> as an
// asset path; std::vector of any of these as an array. null leaves references empty.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

using Json = nlohmann::ordered_json;

// A value that does not fit its field. The loader adds the file, object path and field.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "a string \"x\"", "the number 3", ... for error messages.
std::string describeJson(const Json& value);

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vector2,
  Vector3,
  Quaternion,
  Color,
  Enum,
  ObjectRef,
  AssetRef,
  Array
};
const char* fieldKindName(FieldKind kind);

struct FieldType {
  FieldType() = default;
  FieldType(FieldKind k, std::string name, std::vector<std::string> enums = {})
      : kind(k), typeName(std::move(name)), enumNames(std::move(enums)) {}

  FieldKind kind = FieldKind::Bool;
  std::string typeName;                      // "int", "Vector3", the enum, target or asset type
  std::vector<std::string> enumNames;        // Enum
  std::shared_ptr<const FieldType> element;  // Array
  const std::type_info* referenceType = nullptr;  // ObjectRef: named from the registry later
};

// What a field needs from the loader while reading its value.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Object references resolve once the whole tree exists. `pick` finds the wanted part of
  // the named object (the object, its transform or a component); `assign` receives it.
  virtual void resolveObject(const std::string& path, const std::string& targetType,
                             Object* (*pick)(GameObject&), std::function<void(Object*)> assign) = 0;
  // Loads (or, while only validating, checks) an asset; null while validating.
  virtual std::shared_ptr<const void> loadAsset(
      const std::string& path, const std::string& assetType, std::type_index type,
      std::shared_ptr<const void> (*load)(Resources&, const std::string&)) = 0;
};

template <class E>
struct EnumNames;  // specialised by ENGINE_ENUM

// "game::UiButton::ActionType" -> "ActionType".
std::string unqualifiedName(std::string_view qualified);

// --- codecs: JSON <-> C++ value, one per supported field type -----------------------------
template <class T>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static FieldType type() { return {FieldKind::Bool, "bool"}; }
  static void read(bool& out, const Json& v, FieldContext&) {
    if (!v.is_boolean()) throw FieldError("expected true or false, got " + describeJson(v));
    out = v.get<bool>();
  }
  static Json write(const bool& v) { return v; }
};
template <>
struct FieldCodec<int> {
  static FieldType type() { return {FieldKind::Int, "int"}; }
  static void read(int& out, const Json& v, FieldContext&);
  static Json write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
  static FieldType type() { return {FieldKind::Float, "float"}; }
  static void read(float& out, const Json& v, FieldContext&);
  static Json write(const float& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
  static FieldType type() { return {FieldKind::String, "string"}; }
  static void read(std::string& out, const Json& v, FieldContext&) {
    if (!v.is_string()) throw FieldError("expected a string, got " + describeJson(v));
    out = v.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<Vector2> {
  static FieldType type() { return {FieldKind::Vector2, "Vector2"}; }
  static void read(Vector2& out, const Json& v, FieldContext&);
  static Json write(const Vector2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vector3> {
  static FieldType type() { return {FieldKind::Vector3, "Vector3"}; }
  static void read(Vector3& out, const Json& v, FieldContext&);
  static Json write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Quaternion> {
  static FieldType type() { return {FieldKind::Quaternion, "Quaternion"}; }
  static void read(Quaternion& out, const Json& v, FieldContext&);
  static Json write(const Quaternion& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<Color> {
  static FieldType type() { return {FieldKind::Color, "Color"}; }
  static void read(Color& out, const Json& v, FieldContext&);
  static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

// Reads an enum from one of `names` or from its number.
int readEnumValue(const Json& v, const std::vector<std::string>& names, const std::string& type);

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
  static FieldType type() {
    return {FieldKind::Enum, EnumNames<E>::typeName(), EnumNames<E>::names()};
  }
  static void read(E& out, const Json& v, FieldContext&) {
    out = static_cast<E>(readEnumValue(v, EnumNames<E>::names(), EnumNames<E>::typeName()));
  }
  static Json write(const E& v) {
    auto& names = EnumNames<E>::names();
    auto i = static_cast<size_t>(v);
    return i < names.size() ? Json(names[i]) : Json(static_cast<int>(v));
  }
};

template <class T>
const char* referenceTypeName() {
  if constexpr (std::is_same_v<T, GameObject>) {
    return "GameObject";
  } else if constexpr (std::is_same_v<T, Transform>) {
    return "Transform";
  } else {
    return typeid(T).name();  // replaced by the registered name where there is one
  }
}
std::string referenceTypeName(std::type_index type, const char* fallback);

template <class T>
struct FieldCodec<Handle<T>> {
  static Object* pick(GameObject& object) {
    if constexpr (std::is_same_v<T, GameObject>) {
      return &object;
    } else if constexpr (std::is_same_v<T, Transform>) {
      return &object.transform();
    } else {
      T* found = object.getComponent<T>();
      return found ? static_cast<Object*>(found) : nullptr;
    }
  }
  static std::string target() { return referenceTypeName(typeid(T), referenceTypeName<T>()); }
  static FieldType type() {
    FieldType t{FieldKind::ObjectRef, referenceTypeName<T>()};
    t.referenceType = &typeid(T);
    return t;
  }
  static void read(Handle<T>& out, const Json& v, FieldContext& ctx) {
    out.reset();
    if (v.is_null()) return;
    if (!v.is_string())
      throw FieldError("expected an object path (a string) or null, got " + describeJson(v));
    ctx.resolveObject(v.get<std::string>(), target(), &pick,
                      [&out](Object* o) { out = Handle<T>(o ? static_cast<T*>(o) : nullptr); });
  }
  static Json write(const Handle<T>& v);
};

template <class T>
struct FieldCodec<AssetRef<T>> {
  static std::shared_ptr<const void> load(Resources& resources, const std::string& path) {
    return T::loadAsset(resources, path);
  }
  static FieldType type() { return {FieldKind::AssetRef, T::kAssetType}; }
  static void read(AssetRef<T>& out, const Json& v, FieldContext& ctx) {
    out = {};
    if (v.is_null()) return;
    if (!v.is_string())
      throw FieldError("expected an asset path (a string) or null, got " + describeJson(v));
    out.path = v.get<std::string>();
    if (out.path.empty()) return;
    out.asset =
        std::static_pointer_cast<const T>(ctx.loadAsset(out.path, T::kAssetType, typeid(T), &load));
  }
  static Json write(const AssetRef<T>& v) { return v.path.empty() ? Json() : Json(v.path); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static FieldType type() {
    FieldType t{FieldKind::Array, "array"};
    t.element = std::make_shared<FieldType>(FieldCodec<T>::type());
    t.typeName = t.element->typeName + "[]";
    return t;
  }
  static void read(std::vector<T>& out, const Json& v, FieldContext& ctx) {
    if (!v.is_array()) throw FieldError("expected an array, got " + describeJson(v));
    out.assign(v.size(), T{});  // sized first: references fill the elements in place later
    for (size_t i = 0; i < v.size(); ++i) {
      try {
        FieldCodec<T>::read(out[i], v[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::write(e));
    return a;
  }
};

// --- fields and types ---------------------------------------------------------------------
struct FieldInfo {
  std::string name;
  FieldType type;
  std::function<void(Component&, const Json&, FieldContext&)> read;
  std::function<Json(const Component&)> write;
};

template <class C, class T>
FieldInfo makeField(const char* name, T C::*member) {
  static_assert(std::is_base_of_v<Component, C>, "fields belong to components");
  return FieldInfo{name, FieldCodec<T>::type(),
                   [member](Component& c, const Json& v, FieldContext& ctx) {
                     FieldCodec<T>::read(static_cast<C&>(c).*member, v, ctx);
                   },
                   [member](const Component& c) {
                     return FieldCodec<T>::write(static_cast<const C&>(c).*member);
                   }};
}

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
  mutable bool fieldsResolved_ = false;
};

// Fills a registry with the types of one source file.
using TypeRegistration = void (*)(ComponentRegistry& registry);

// Every component type of the process: type information only, no runtime state, so one
// registry serves every runtime (as a reflection table does).
class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  // Runs `registration` unless it already ran on this registry.
  void include(TypeRegistration registration);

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
};

template <class T>
Json FieldCodec<Handle<T>>::write(const Handle<T>& v) {
  if (!v) return Json();
  if constexpr (std::is_same_v<T, GameObject>) {
    return v->path();
  } else {
    return v->gameObject().path();
  }
}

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
#define ENGINE_FIELD(member) ::engine::makeField(#member, &Self::member)

// At global scope, with the enum's qualified name.
#define ENGINE_ENUM(Type, ...)                                                 \
  template <>                                                                  \
  struct engine::EnumNames<Type> {                                             \
    static std::string typeName() { return ::engine::unqualifiedName(#Type); } \
    static const std::vector<std::string>& names() {                           \
      static const std::vector<std::string> list{__VA_ARGS__};                 \
      return list;                                                             \
    }                                                                          \
  }
