/*
 * Resolves component type information lazily on top of a process-wide registry. Registration
 * functions run through include() and end in add(), which indexes each type by name and by C++
 * type. Base types and reference names are looked up there only when fields() is first called, so
 * types may be registered in any order before that call.
 */
#include "engine/component_type.h"

#include <algorithm>

namespace engine {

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
    // The element is shared and const, so a renamed copy replaces it. Names build from the inside
    // out: a nested array of Gate references becomes "Gate[][]".
    auto e = std::make_shared<FieldType>(*t.element);
    nameReferences(*e);
    t.element = e;
    t.typeName = e->typeName + "[]";
  }
}
}  // namespace

const std::vector<FieldInfo>& ComponentType::fields() const {
  // Resolved on first use, once, whichever game thread asks first.
  std::call_once(fieldsResolved_, [this] {
    // If base() throws here, allFields_ is still empty and the once_flag stays unset, so a later
    // call tries again.
    if (auto* b = base()) allFields_ = b->fields();
    for (auto& f : ownFields_) allFields_.push_back(f);
    for (auto& f : allFields_) nameReferences(f.type);
  });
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
  // Abstract types have no factory, and create() would throw for them.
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
  std::lock_guard lock(mutex_);
  if (std::find(included_.begin(), included_.end(), registration) != included_.end()) return;
  // Recorded before it runs, so registrations that include each other end instead of recursing
  // forever.
  included_.push_back(registration);
  registration(*this);
}

const ComponentType& ComponentRegistry::add(std::unique_ptr<ComponentType> type) {
  // Both checks come before either map changes, so a rejected type leaves no half-made entry.
  if (byName_.count(type->name_))
    throw std::logic_error("component type \"" + type->name_ + "\" is registered twice");
  if (byType_.count(type->cppType_))
    throw std::logic_error("the C++ type of \"" + type->name_ + "\" is registered twice");
  const ComponentType& ref = *type;
  // The pointer stays valid because byName_ owns the heap object and entries are not removed here.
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
