#include "engine/component_type.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

std::string describeJson(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("the value ") + (v.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + v.dump();
    case Json::value_t::string:
      return "the string " + v.dump();
    case Json::value_t::array:
      return "an array of " + std::to_string(v.size());
    case Json::value_t::object:
      return "an object";
    default:
      return v.dump();
  }
}

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Vector2:
      return "Vector2";
    case FieldKind::Vector3:
      return "Vector3";
    case FieldKind::Quaternion:
      return "Quaternion";
    case FieldKind::Color:
      return "Color";
    case FieldKind::Enum:
      return "enum";
    case FieldKind::ObjectRef:
      return "object reference";
    case FieldKind::AssetRef:
      return "asset reference";
    case FieldKind::Array:
      return "array";
  }
  return "?";
}

std::string unqualifiedName(std::string_view qualified) {
  size_t at = qualified.rfind("::");
  return std::string(at == std::string_view::npos ? qualified : qualified.substr(at + 2));
}

void FieldCodec<int>::read(int& out, const Json& v, FieldContext&) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      throw FieldError("the number " + v.dump() + " does not fit an int");
    out = static_cast<int>(i);
    return;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::floor(d) == d && std::fabs(d) < 2147483647.0) {
      out = static_cast<int>(d);
      return;
    }
  }
  throw FieldError("expected a whole number, got " + describeJson(v));
}

void FieldCodec<float>::read(float& out, const Json& v, FieldContext&) {
  if (!v.is_number()) throw FieldError("expected a number, got " + describeJson(v));
  out = v.get<float>();
}

namespace {
void readNumbers(const Json& v, float* out, size_t minCount, size_t maxCount, const char* what) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount)
    throw FieldError(std::string("expected ") + what + ", got " + describeJson(v));
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number())
      throw FieldError(std::string("expected ") + what + ", element " + std::to_string(i) + " is " +
                       describeJson(v[i]));
    out[i] = v[i].get<float>();
  }
}
}  // namespace

void FieldCodec<Vector2>::read(Vector2& out, const Json& v, FieldContext&) {
  float n[2];
  readNumbers(v, n, 2, 2, "[x, y]");
  out = {n[0], n[1]};
}

void FieldCodec<Vector3>::read(Vector3& out, const Json& v, FieldContext&) {
  float n[3];
  readNumbers(v, n, 3, 3, "[x, y, z]");
  out = {n[0], n[1], n[2]};
}

void FieldCodec<Quaternion>::read(Quaternion& out, const Json& v, FieldContext&) {
  float n[4];
  readNumbers(v, n, 3, 4, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  out = v.size() == 3 ? Quaternion::euler(n[0], n[1], n[2])
                      : Quaternion(n[0], n[1], n[2], n[3]).normalized();
}

void FieldCodec<Color>::read(Color& out, const Json& v, FieldContext&) {
  if (v.is_string()) {
    try {
      out = Color::fromHex(v.get<std::string>());
    } catch (const std::invalid_argument& e) {
      throw FieldError(e.what());
    }
    return;
  }
  float n[4] = {1, 1, 1, 1};
  readNumbers(v, n, 3, 4, "\"#RRGGBB\" or [r, g, b, a]");
  out = {n[0], n[1], n[2], n[3]};
}

int readEnumValue(const Json& v, const std::vector<std::string>& names, const std::string& type) {
  auto list = [&] {
    std::string s;
    for (auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  if (v.is_string()) {
    auto name = v.get<std::string>();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    throw FieldError(type + " has no value \"" + name + "\" (one of " + list() + ")");
  }
  if (v.is_number_integer() || v.is_number_unsigned()) {
    auto i = v.get<int64_t>();
    if (i >= 0 && i < static_cast<int64_t>(names.size())) return static_cast<int>(i);
    throw FieldError(type + " has no value " + v.dump() + " (0.." +
                     std::to_string(names.size() - 1) + ")");
  }
  throw FieldError("expected one of " + list() + ", got " + describeJson(v));
}

std::string referenceTypeName(std::type_index type, const char* fallback) {
  if (auto* t = ComponentRegistry::instance().find(type)) return t->name();
  return fallback;
}

// --- ComponentType --------------------------------------------------------------------------

namespace {
void nameReferences(FieldType& t) {
  if (t.kind == FieldKind::ObjectRef && t.referenceType)
    t.typeName = referenceTypeName(*t.referenceType, t.typeName.c_str());
  if (t.element) {
    auto e = std::make_shared<FieldType>(*t.element);
    nameReferences(*e);
    t.element = e;
    t.typeName = e->typeName + "[]";
  }
}
}  // namespace

const std::vector<FieldInfo>& ComponentType::fields() const {
  if (!fieldsResolved_) {
    allFields_.clear();
    if (auto* b = base()) allFields_ = b->fields();
    for (auto& f : ownFields_) allFields_.push_back(f);
    for (auto& f : allFields_) nameReferences(f.type);
    fieldsResolved_ = true;
  }
  return allFields_;
}

const FieldInfo* ComponentType::field(std::string_view name) const {
  for (auto& f : fields())
    if (f.name == name) return &f;
  return nullptr;
}

const ComponentType* ComponentType::base() const {
  if (!baseType_) return nullptr;
  auto* b = ComponentRegistry::instance().find(*baseType_);
  if (!b)
    throw std::logic_error("component type " + name_ + " extends a type that is not registered");
  return b;
}

std::unique_ptr<Component> ComponentType::create() const {
  if (!create_) throw std::logic_error("component type " + name_ + " is abstract");
  return create_();
}

Json ComponentType::defaults() const {
  Json out = Json::object();
  if (!create_) return out;
  auto instance = create_();
  for (auto& f : fields()) out[f.name] = f.write(*instance);
  return out;
}

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::include(TypeRegistration registration) {
  if (std::find(included_.begin(), included_.end(), registration) != included_.end()) return;
  included_.push_back(registration);
  registration(*this);
}

const ComponentType& ComponentRegistry::add(std::unique_ptr<ComponentType> type) {
  if (byName_.count(type->name_))
    throw std::logic_error("component type \"" + type->name_ + "\" is registered twice");
  if (byType_.count(type->cppType_))
    throw std::logic_error("the C++ type of \"" + type->name_ + "\" is registered twice");
  const ComponentType& ref = *type;
  byType_[type->cppType_] = &ref;
  byName_[type->name_] = std::move(type);
  return ref;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::all() const {
  std::vector<const ComponentType*> out;
  for (auto& [name, t] : byName_) out.push_back(t.get());
  return out;
}

}  // namespace engine
