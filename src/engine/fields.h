#pragma once
// How authored values bind to C++ members: one codec per value type (JSON <-> value) and one
// declaration per field. The same fields serve components (component_type.h), records inside
// assets and settings (a config section, the project's time and physics settings, a
// material), and the assets made of one record (json_asset.h).
//
// A record names its fields once, inside the struct:
//
//   struct AdsSettings {
//     int StoreMoneyReward = 0;  // the member initialiser is the default
//     ENGINE_RECORD(AdsSettings, engine::kEveryFieldRequired,
//                   ENGINE_FIELD(StoreMoneyReward).atLeast(0));
//   };
//
// Field kinds and their JSON: bool, int, uint32, float, string; Vector2 [x, y]; Vector3
// [x, y, z]; Quaternion [x, y, z] (Euler degrees) or [x, y, z, w]; Color "#RRGGBB[AA]" or
// [r, g, b, a]; enum (ENGINE_ENUM); a record as an object; std::optional<T> as T;
// Handle<GameObject | Transform | component> as an object path; AssetRef<T> as an asset
// path; std::vector of any of these as an array. null leaves references empty. A type of our own gets a FieldCodec<T>
// specialisation next to it (type, read, write).
//
// Rules on a field: .optional() / .required() (only records look at them: a component's
// fields are all optional), .nonEmpty() (not null, "", [] or {}), .atLeast(x), .atMost(x),
// .range(a, b), .positive() (numbers). ENGINE_FIELD_AS(member, "key") names the JSON key when
// it differs from the member ("template", a C++ keyword).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

using Json = nlohmann::ordered_json;

// A value that does not fit its field. `pointer()` is where inside the field's value it went
// wrong, as a JSON pointer ("/items/2/price"; empty: the value itself). The loader turns it
// into an AssetError naming the file, the object and the field.
class FieldError : public std::runtime_error {
 public:
  explicit FieldError(std::string detail, std::string pointer = {});
  const std::string& detail() const { return detail_; }
  const std::string& pointer() const { return pointer_; }
  // The same error one level further out: inside member or element `token`.
  FieldError within(std::string_view token) const;

 private:
  std::string detail_, pointer_;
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
  Array,
  Record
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
struct FieldCodec<std::uint32_t> {
  static FieldType type() { return {FieldKind::Int, "uint32"}; }
  static void read(std::uint32_t& out, const Json& v, FieldContext&);
  static Json write(const std::uint32_t& v) { return v; }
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
  static FieldType type() { return {FieldKind::AssetRef, assetTypeName<T>()}; }
  static void read(AssetRef<T>& out, const Json& v, FieldContext& ctx) {
    out = {};
    if (v.is_null()) return;
    if (!v.is_string())
      throw FieldError("expected an asset path (a string) or null, got " + describeJson(v));
    out.path = v.get<std::string>();
    if (out.path.empty()) return;
    out.asset = std::static_pointer_cast<const T>(
        ctx.loadAsset(out.path, assetTypeName<T>(), typeid(T), &load));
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
        throw e.within(std::to_string(i));
      }
    }
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::write(e));
    return a;
  }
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

// A value that may be absent: a record leaves it empty when its key is missing.
template <class T>
struct FieldCodec<std::optional<T>> {
  static FieldType type() { return FieldCodec<T>::type(); }
  static void read(std::optional<T>& out, const Json& v, FieldContext& ctx) {
    T value{};
    FieldCodec<T>::read(value, v, ctx);
    out = std::move(value);
  }
  static Json write(const std::optional<T>& v) { return v ? FieldCodec<T>::write(*v) : Json(); }
};

// --- fields -------------------------------------------------------------------------------

// What a field accepts beyond its type.
struct FieldRules {
  std::optional<bool> required;  // records: unset follows the record's RecordOptions
  bool nonEmpty = false;
  std::optional<double> min, max;
  bool minExclusive = false;
};

// Checks `rules` for the value just read; `number` is the value as a number when the field
// is numeric. Throws FieldError.
void checkFieldRules(const FieldRules& rules, const FieldType& type, const Json& value,
                     std::optional<double> number);

// One authored field of an `Owner` (Component for components, else the record itself).
template <class Owner>
struct BasicFieldInfo {
  std::string name;
  FieldType type;
  std::function<void(Owner&, const Json&, FieldContext&)> read;  // the codec alone
  std::function<Json(const Owner&)> write;
  std::function<std::optional<double>(const Owner&)> number;  // numeric fields only
  FieldRules rules;

  // Reads the value and checks the rules. Throws FieldError.
  void load(Owner& owner, const Json& value, FieldContext& context) const {
    if (rules.nonEmpty) checkFieldRules(rules, type, value, std::nullopt);
    read(owner, value, context);
    if (rules.min || rules.max) checkFieldRules(rules, type, value, number(owner));
  }

  BasicFieldInfo optional() && {
    return std::move(*this).with([](FieldRules& r) { r.required = false; });
  }
  BasicFieldInfo required() && {
    return std::move(*this).with([](FieldRules& r) { r.required = true; });
  }
  BasicFieldInfo nonEmpty() && {
    return std::move(*this).with([](FieldRules& r) { r.nonEmpty = true; });
  }
  BasicFieldInfo atLeast(double min) && {
    return std::move(*this).with([min](FieldRules& r) { r.min = min; });
  }
  BasicFieldInfo atMost(double max) && {
    return std::move(*this).with([max](FieldRules& r) { r.max = max; });
  }
  BasicFieldInfo range(double min, double max) && {
    return std::move(*this).atLeast(min).atMost(max);
  }
  BasicFieldInfo positive() && {
    return std::move(*this).with([](FieldRules& r) {
      r.min = 0;
      r.minExclusive = true;
    });
  }

 private:
  template <class F>
  BasicFieldInfo with(F&& change) && {
    change(rules);
    return std::move(*this);
  }
};

using FieldInfo = BasicFieldInfo<Component>;

template <class Self>
using FieldOwner = std::conditional_t<std::is_base_of_v<Component, Self>, Component, Self>;

template <class Self, class C, class T>
BasicFieldInfo<FieldOwner<Self>> makeField(const char* name, T C::*member) {
  static_assert(std::is_base_of_v<C, Self> || std::is_same_v<C, Self>, "a member of the type");
  using Owner = FieldOwner<Self>;
  BasicFieldInfo<Owner> field{name,
                              FieldCodec<T>::type(),
                              [member](Owner& o, const Json& v, FieldContext& ctx) {
                                FieldCodec<T>::read(static_cast<Self&>(o).*member, v, ctx);
                              },
                              [member](const Owner& o) {
                                return FieldCodec<T>::write(static_cast<const Self&>(o).*member);
                              },
                              nullptr,
                              {}};
  if constexpr (std::is_arithmetic_v<T>)
    field.number = [member](const Owner& o) -> std::optional<double> {
      return static_cast<double>(static_cast<const Self&>(o).*member);
    };
  else
    field.number = [](const Owner&) -> std::optional<double> { return std::nullopt; };
  return field;
}

// --- records ------------------------------------------------------------------------------

struct RecordOptions {
  bool everyFieldRequired = false;  // a missing key is an error unless the field is .optional()
  bool onlyDeclaredKeys = false;    // a key that names no field is an error
};
// Missing keys keep the member's default; other keys are ignored.
inline constexpr RecordOptions kFieldsOptional{};
inline constexpr RecordOptions kEveryFieldRequired{true, false};
// Missing keys keep the member's default; a key that names no field is an error.
inline constexpr RecordOptions kOnlyDeclaredFields{false, true};

template <class T>
struct RecordDescription {
  const char* name;
  RecordOptions options;
  std::vector<BasicFieldInfo<T>> fields;
};

template <class T>
concept Record = requires {
  { T::recordFields() } -> std::convertible_to<const RecordDescription<T>&>;
};

// "unknown field (known: a, b)".
std::string unknownFieldMessage(const std::vector<std::string>& known);

// Reads every declared field of `out` from the object `value`. Throws FieldError whose
// pointer names the member (and the place inside it).
template <Record T>
void readRecord(T& out, const Json& value, FieldContext& context) {
  const RecordDescription<T>& record = T::recordFields();
  if (!value.is_object()) throw FieldError("expected an object, got " + describeJson(value));
  if (record.options.onlyDeclaredKeys) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      bool known = false;
      for (auto& f : record.fields) known = known || f.name == it.key();
      if (known) continue;
      std::vector<std::string> names;
      for (auto& f : record.fields) names.push_back(f.name);
      throw FieldError(unknownFieldMessage(names)).within(it.key());
    }
  }
  for (auto& field : record.fields) {
    auto it = value.find(field.name);
    if (it == value.end()) {
      if (field.rules.required.value_or(record.options.everyFieldRequired))
        throw FieldError("missing").within(field.name);
      continue;
    }
    try {
      field.load(out, *it, context);
    } catch (const FieldError& e) {
      throw e.within(field.name);
    }
  }
}

template <Record T>
Json writeRecord(const T& record) {
  Json out = Json::object();
  for (auto& field : T::recordFields().fields) out[field.name] = field.write(record);
  return out;
}

template <Record T>
struct FieldCodec<T> {
  static FieldType type() { return {FieldKind::Record, unqualifiedName(T::recordFields().name)}; }
  static void read(T& out, const Json& v, FieldContext& ctx) { readRecord(out, v, ctx); }
  static Json write(const T& v) { return writeRecord(v); }
};

}  // namespace engine

#define ENGINE_FIELD(member) ::engine::makeField<Self>(#member, &Self::member)
#define ENGINE_FIELD_AS(member, key) ::engine::makeField<Self>(key, &Self::member)

// Inside the record's struct: its name, options and fields.
#define ENGINE_RECORD(Type, options, ...)                                      \
  static const ::engine::RecordDescription<Type>& recordFields() {             \
    static const ::engine::RecordDescription<Type> description = [] {          \
      using Self [[maybe_unused]] = Type;                                      \
      return ::engine::RecordDescription<Type>{#Type, options, {__VA_ARGS__}}; \
    }();                                                                       \
    return description;                                                        \
  }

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
