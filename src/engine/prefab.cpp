/*
 * Turns a scene or prefab JSON document into a tree of template nodes, checking shape and field
 * values on the way. parseObjectTemplate creates the output and a Parser. The Parser descends
 * through the objects, copies in the root of a nested prefab where one is named, then applies the
 * instance's own properties, its overrides, and its extra components and children in that order.
 * The result keeps field values as JSON, each with a scope number that says whose paths its object
 * references follow. Those numbers come from one counter in the output, so roots and nested
 * prefabs must go through the same Parser. Bad input ends in an AssetError that names the file,
 * the object path and the key.
 */
#include "engine/prefab.h"

#include <filesystem>
#include <set>

#include "engine/object_path.h"
#include "engine/resources.h"

namespace engine {

namespace {

// While a file is loaded only the shape of every value is checked; object references are
// resolved (and so checked) when the template is instantiated.
class ValidatingContext final : public FieldContext {
 public:
  explicit ValidatingContext(Resources& resources) : resources_(resources) {}
  // The callback is never called, so a field loaded during validation does not receive its object.
  // Only the empty path is refused here, since it could not name an object.
  void resolveObject(const std::string& path, const std::string&, Object* (*)(GameObject&),
                     std::function<void(Object*)>) override {
    if (path.empty()) throw FieldError("an empty object path (use null for no object)");
  }
  // Asks only whether the asset exists and hands back null, so checking a file does not load the
  // assets its fields refer to.
  std::shared_ptr<const void> loadAsset(
      const std::string& path, const std::string& assetType, std::type_index,
      std::shared_ptr<const void> (*)(Resources&, const std::string&)) override {
    bool found = false;
    try {
      found = resources_.exists(path);
    } catch (const AssetError& e) {
      // A FieldError knows neither the file nor the object. readProperty and setValue catch it and
      // add both.
      throw FieldError(e.detail() + " (\"" + path + "\")");
    }
    if (!found) throw FieldError("no " + assetType + " asset \"" + path + "\"");
    return nullptr;
  }

 private:
  Resources& resources_;
};

// Reads the path and advances the scope counter of the output it refers to. Nodes are returned by
// value, and parseObjectTemplate puts the roots in place.
class Parser {
 public:
  Parser(Resources& resources, ObjectTemplate& out) : resources_(resources), out_(out) {}

  // The order of the steps decides who wins. An instance's own "layer" replaces the prefab's, and
  // a "GameObject" override of the root's layer replaces both.
  TemplateNode parseNode(const Json& j, const std::string& parentPath,
                         const std::string& fallbackName) {
    const std::string& file = out_.path;
    if (!j.is_object())
      throw AssetError(file, parentPath, "", "an object is a JSON object, not " + describeJson(j));
    std::string name = fallbackName;
    // For "prefabs/enemy.json" this gives "enemy". It serves error messages until the prefab is
    // expanded, and then the prefab's root name or an explicit "name" takes over.
    if (j.contains("prefab") && j["prefab"].is_string())  // until the prefab names it
      name = std::filesystem::path(j["prefab"].get<std::string>()).stem().string();
    if (j.contains("name")) {
      if (!j["name"].is_string())
        throw AssetError(file, parentPath, "name",
                         "expected a string, got " + describeJson(j["name"]));
      name = j["name"].get<std::string>();
    }
    // A root's path is its bare name, and a child "Arm" of "Robot" becomes "Robot/Arm".
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    static const std::set<std::string> keys{"name",     "active",   "presentation", "layer",
                                            "position", "rotation", "scale",        "components",
                                            "children", "prefab",   "overrides"};
    // Unknown keys are refused before the node is built, so a misspelt key is an error and not a
    // silently ignored setting.
    for (auto& [key, value] : j.items())
      if (!keys.count(key))
        throw AssetError(file, path, key,
                         "unknown key (an object has name, active, presentation, layer, "
                         "position, rotation, scale, components, children, or prefab with "
                         "overrides)");

    TemplateNode node;
    if (j.contains("prefab")) {
      node = expandPrefab(j["prefab"], path);
      if (j.contains("name")) node.name = name;
      // The path is built again because the prefab's root may be called something other than the
      // file's stem. Messages from here on, and the children's paths, use the real name.
      path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
      node.path = path;
    } else {
      if (j.contains("overrides"))
        throw AssetError(file, path, "overrides", "only a prefab instance has overrides");
      node.name = name;
      node.file = file;
      node.path = path;
    }
    applyObjectProperties(node, j, path);
    // Runs before the instance's own components and children are added, so names and indexes in
    // overrides count only what the prefab brought along.
    if (j.contains("overrides")) applyOverrides(node, j["overrides"], path);
    if (j.contains("components")) {
      const Json& list = j["components"];
      if (!list.is_array())
        throw AssetError(file, path, "components", "expected an array, got " + describeJson(list));
      for (auto& c : list) node.components.push_back(parseComponent(c, path));
    }
    if (j.contains("children")) {
      const Json& list = j["children"];
      if (!list.is_array())
        throw AssetError(file, path, "children", "expected an array, got " + describeJson(list));
      // Children without a name or prefab are all called "GameObject". Siblings may share a name,
      // and findNode then needs an index to tell them apart.
      for (auto& c : list) node.children.push_back(parseNode(c, path, "GameObject"));
    }
    return node;
  }

 private:
  template <class T>
  T readProperty(const Json& v, const std::string& path, const char* key) {
    T out{};
    try {
      FieldCodec<T>::read(out, v, validator_);
    } catch (const FieldError& e) {
      // The pointer locates the bad part inside the value, so it is appended to the key.
      throw AssetError(out_.path, path, key + e.pointer(), e.detail());
    }
    return out;
  }

  // name/active/layer/position/rotation/scale, wherever they appear.
  void applyObjectProperties(TemplateNode& node, const Json& j, const std::string& path) {
    // An absent key leaves the node untouched. That means the default for a plain object, and the
    // prefab's value for an instance or an override target.
    if (j.contains("active")) node.active = readProperty<bool>(j["active"], path, "active");
    if (j.contains("presentation"))
      node.presentation = readProperty<bool>(j["presentation"], path, "presentation");
    if (j.contains("layer")) {
      int layer = readProperty<int>(j["layer"], path, "layer");
      if (layer < 0 || layer > 31)
        throw AssetError(out_.path, path, "layer",
                         "layer " + std::to_string(layer) + " is not in 0..31");
      node.layer = layer;
    }
    if (j.contains("position"))
      node.position = readProperty<Vector3>(j["position"], path, "position");
    if (j.contains("rotation"))
      node.rotation = readProperty<Quaternion>(j["rotation"], path, "rotation");
    if (j.contains("scale")) node.scale = readProperty<Vector3>(j["scale"], path, "scale");
  }

  // Returns a reference to the registry's own type. Abstract types are refused here because
  // setValue has to create an instance.
  const ComponentType& componentType(const Json& name, const std::string& path) {
    if (!name.is_string())
      throw AssetError(out_.path, path, "type",
                       "a component names its type as a string, got " + describeJson(name));
    auto* type = ComponentRegistry::instance().find(name.get<std::string>());
    if (!type)
      throw AssetError(out_.path, path, "type",
                       "unknown component type \"" + name.get<std::string>() + "\"");
    if (type->isAbstract())
      throw AssetError(out_.path, path, "type", "component type " + type->name() + " is abstract");
    return *type;
  }

  // Keeps at most one value per field in a component. A later value for the same field takes the
  // place of the earlier one, which is how overrides work.
  void setValue(TemplateComponent& component, const std::string& fieldName, const Json& value,
                const std::string& path) {
    const ComponentType& type = *component.type;
    const FieldInfo* field = type.field(fieldName);
    std::string where = type.name() + "." + fieldName;
    if (!field) {
      std::string names;
      for (auto& f : type.fields()) names += (names.empty() ? "" : ", ") + f.name;
      throw AssetError(out_.path, path, where,
                       "no such field" + (names.empty() ? std::string(" (it has none)")
                                                        : " (fields: " + names + ")"));
    }
    try {
      // The value is loaded into a throwaway component just to see whether it fits. What gets
      // stored is the JSON, to be loaded again for a live object.
      auto scratch = type.create();
      field->load(*scratch, value, validator_);
    } catch (const FieldError& e) {
      throw AssetError(out_.path, path, where + e.pointer(), e.detail());
    }
    // Scope 0 means the file being parsed. An override is applied after the prefab's scopes were
    // shifted, so its object references follow this file's paths and not the prefab's.
    TemplateValue v{field, value, 0, out_.path, path};
    for (auto& existing : component.values)
      if (existing.field == field) {
        existing = std::move(v);
        return;
      }
    component.values.push_back(std::move(v));
  }

  TemplateComponent parseComponent(const Json& j, const std::string& path) {
    if (!j.is_object() || !j.contains("type"))
      throw AssetError(out_.path, path, "components",
                       "a component is an object with a \"type\", not " + describeJson(j));
    TemplateComponent c;
    c.type = &componentType(j["type"], path);
    // "type" is looked up first, wherever it stands in the object, because setValue needs the
    // component's type to find fields.
    for (auto& [key, value] : j.items())
      if (key != "type") setValue(c, key, value, path);
    return c;
  }

  // Returns a copy of the prefab's root, renumbered to fit this template. The loaded prefab may be
  // shared and is const, so overrides must only touch the copy.
  TemplateNode expandPrefab(const Json& ref, const std::string& path) {
    if (!ref.is_string())
      throw AssetError(out_.path, path, "prefab",
                       "expected a prefab path, got " + describeJson(ref));
    std::string prefabPath = ref.get<std::string>();
    std::shared_ptr<const Prefab> prefab;
    try {
      if (!resources_.exists(prefabPath))
        throw AssetError(out_.path, path, "prefab", "no prefab \"" + prefabPath + "\"");
      prefab = resources_.load<Prefab>(prefabPath);
    } catch (const AssetError& e) {
      // An error already placed at an object of this file, such as the missing prefab above,
      // passes unchanged. The others are reported at the instance, with the prefab's own message
      // inside.
      if (e.file() == out_.path && !e.objectPath().empty()) throw;
      if (e.file() == prefabPath && e.objectPath().empty())  // it includes itself, or bad JSON
        throw AssetError(out_.path, path, "prefab", "\"" + prefabPath + "\": " + e.detail());
      throw AssetError(out_.path, path, "prefab",
                       std::string("in \"") + prefabPath + "\": " + e.what());
    }
    const ObjectTemplate& nested = prefab->objectTemplate();
    TemplateNode node = nested.roots.front();
    // With 1 scope in use and a prefab that has 2, the offset is 1. The prefab's scopes 0 and 1
    // become 1 and 2, and the next free number is 3.
    int offset = out_.scopeCount;
    out_.scopeCount += nested.scopeCount;
    shiftScopes(node, offset);
    // Added after the shift, or the offset would be counted twice. If the prefab's root was itself
    // an instance, the node now starts both scopes.
    node.scopeStarts.push_back(offset);
    return node;
  }

  // Moves scope numbers throughout the subtree, both on nodes that start a scope and on stored
  // values. The two must move together or references would follow the wrong root.
  static void shiftScopes(TemplateNode& node, int offset) {
    for (int& scope : node.scopeStarts) scope += offset;
    for (auto& c : node.components)
      for (auto& v : c.values) v.scope += offset;
    for (auto& child : node.children) shiftScopes(child, offset);
  }

  // Walks down from the instance's root one segment at a time, and an empty path gives the root
  // itself. Names are compared as they stand now, so a rename by an earlier override counts.
  TemplateNode& findNode(TemplateNode& root, const std::string& relative, const std::string& path) {
    TemplateNode* at = &root;
    std::string rest = relative;
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string segment = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      auto [name, index] = splitPathSegment(segment);
      std::vector<TemplateNode*> matches;
      for (auto& c : at->children)
        if (c.name == name) matches.push_back(&c);
      if (matches.empty())
        throw AssetError(out_.path, path, "overrides",
                         "the prefab has no object \"" + relative + "\"");
      // With two children called "Wheel", the plain name is refused as ambiguous and "Wheel[1]"
      // picks the second. Indexes count only the siblings of that name, from 0.
      if (!index && matches.size() > 1)
        throw AssetError(out_.path, path, "overrides",
                         "\"" + relative + "\" names " + std::to_string(matches.size()) +
                             " objects; pick one with " + name + "[i]");
      size_t i = index.value_or(0);
      if (i >= matches.size())
        throw AssetError(out_.path, path, "overrides",
                         "\"" + segment + "\": there are only " + std::to_string(matches.size()));
      at = matches[i];
    }
    return *at;
  }

  void applyOverrides(TemplateNode& node, const Json& overrides, const std::string& path) {
    if (!overrides.is_object())
      throw AssetError(out_.path, path, "overrides",
                       "expected an object of \"[object path/]Component\": {field: value}, got " +
                           describeJson(overrides));
    for (auto& [key, value] : overrides.items()) {
      // The last slash parts object from component: "Arm/Hand/Light" means Light on Arm/Hand,
      // while "Light" alone means a component on the instance's root.
      size_t slash = key.rfind('/');
      std::string objectPart = slash == std::string::npos ? "" : key.substr(0, slash);
      std::string componentPart = slash == std::string::npos ? key : key.substr(slash + 1);
      TemplateNode& target = findNode(node, objectPart, path);
      std::string targetPath = objectPart.empty() ? path : path + "/" + objectPart;
      if (!value.is_object())
        throw AssetError(out_.path, targetPath, key,
                         "an override is an object of field values, not " + describeJson(value));
      // "GameObject" stands for the object's own properties here and is not looked up among the
      // components.
      if (componentPart == "GameObject") {
        for (auto& [k, v] : value.items())
          if (k != "name" && k != "active" && k != "layer" && k != "position" && k != "rotation" &&
              k != "scale")
            throw AssetError(out_.path, targetPath, "GameObject." + k, "not an object property");
        if (value.contains("name"))
          target.name = readProperty<std::string>(value["name"], targetPath, "GameObject.name");
        applyObjectProperties(target, value, targetPath);
        continue;
      }
      auto [typeName, index] = splitPathSegment(componentPart);
      std::vector<TemplateComponent*> matches;
      for (auto& c : target.components)
        if (c.type->name() == typeName) matches.push_back(&c);
      // Without an index the first component of the type is taken, even when there are several.
      // findNode is stricter with objects.
      size_t i = index.value_or(0);
      if (i >= matches.size())
        throw AssetError(out_.path, targetPath, key,
                         matches.empty() ? "the object has no " + typeName + " component"
                                         : "the object has only " + std::to_string(matches.size()) +
                                               " " + typeName + " components");
      for (auto& [field, v] : value.items()) setValue(*matches[i], field, v, targetPath);
    }
  }

  Resources& resources_;
  ObjectTemplate& out_;
  // Must stay declared below resources_, since members are initialised in declaration order and
  // this one is built from it.
  ValidatingContext validator_{resources_};
};

}  // namespace

ObjectTemplate parseObjectTemplate(Resources& resources, const std::string& path,
                                   const Json& document, bool isScene) {
  ObjectTemplate out;
  out.path = path;
  out.isScene = isScene;
  Parser parser(resources, out);
  if (isScene) {
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
      throw AssetError(path, "", "objects", "a scene is an object with an \"objects\" array");
    // Scenes have their own short list of keys. Those of an object are checked by parseNode.
    for (auto& [key, value] : document.items())
      if (key != "objects" && key != "name")
        throw AssetError(path, "", key, "unknown key (a scene has name and objects)");
    for (auto& node : document["objects"])
      out.roots.push_back(parser.parseNode(node, "", "GameObject"));
  } else {
    // A prefab document is itself the root object. Without a name of its own it takes the file's
    // stem.
    std::string stem = std::filesystem::path(path).stem().string();
    out.roots.push_back(parser.parseNode(document, "", stem));
  }
  return out;
}

std::shared_ptr<Prefab> Prefab::loadAsset(Resources& resources, const std::string& path) {
  auto prefab = std::make_shared<Prefab>();
  prefab->template_ = parseObjectTemplate(resources, path, resources.loadJson(path), false);
  return prefab;
}

// Differs from loadAsset only in where the document comes from. The same checks and prefab
// expansion apply.
std::shared_ptr<Prefab> Prefab::fromDocument(Resources& resources, const std::string& path,
                                             const Json& document) {
  auto prefab = std::make_shared<Prefab>();
  prefab->template_ = parseObjectTemplate(resources, path, document, false);
  return prefab;
}

std::shared_ptr<SceneAsset> SceneAsset::loadAsset(Resources& resources, const std::string& path) {
  auto scene = std::make_shared<SceneAsset>();
  scene->template_ = parseObjectTemplate(resources, path, resources.loadJson(path), true);
  return scene;
}

}  // namespace engine
