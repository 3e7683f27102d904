#pragma once
// Object templates: the tree of objects, components and authored values that a scene file
// or a prefab file describes, with nested prefab instances already expanded and their
// overrides applied. Values were checked against their fields when the file was loaded;
// instantiating a template (Scene::instantiate) builds live objects from it.
// The file format is described in docs/formats.md.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/component_type.h"
#include "engine/math.h"

namespace engine {

class Resources;

struct TemplateValue {
  const FieldInfo* field = nullptr;
  Json value;
  int scope = 0;  // which file's paths the value's object references follow
  std::string file;
  std::string objectPath;
};

struct TemplateComponent {
  const ComponentType* type = nullptr;
  std::vector<TemplateValue> values;  // authored fields only; the rest keep their defaults
};

struct TemplateNode {
  std::string name;
  bool active = true;
  bool presentation = false;  // purely visual, with everything below it (see GameObject)
  int layer = 0;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
  // The scopes whose root this node is: one per expanded prefab that starts here (a prefab
  // whose root is itself a prefab instance starts two).
  std::vector<int> scopeStarts;
  std::string file;  // where the node was authored
  std::string path;  // its path there
};

// Scope 0 is the file itself; each nested prefab instance opens the next number.
struct ObjectTemplate {
  std::string path;                 // asset path of the file
  std::vector<TemplateNode> roots;  // a prefab has exactly one
  int scopeCount = 1;
  bool isScene = false;  // scene paths start at a root's name; prefab paths at its root
};

class Prefab {
 public:
  static constexpr const char* kAssetType = "Prefab";
  static std::shared_ptr<Prefab> loadAsset(Resources& resources, const std::string& path);
  // A prefab from a document in memory (a generated level); `path` names it in messages.
  // Nested prefabs load through `resources`. Throws AssetError as loadAsset does.
  static std::shared_ptr<Prefab> fromDocument(Resources& resources, const std::string& path,
                                              const Json& document);

  const std::string& path() const { return template_.path; }
  const std::string& name() const { return template_.roots.front().name; }
  const ObjectTemplate& objectTemplate() const { return template_; }

 private:
  ObjectTemplate template_;
};

using PrefabRef = AssetRef<Prefab>;

class SceneAsset {
 public:
  static constexpr const char* kAssetType = "Scene";
  static std::shared_ptr<SceneAsset> loadAsset(Resources& resources, const std::string& path);

  const std::string& path() const { return template_.path; }
  const ObjectTemplate& objectTemplate() const { return template_; }

 private:
  ObjectTemplate template_;
};

// Parses a scene or prefab document (used by the two asset types and by tests).
ObjectTemplate parseObjectTemplate(Resources& resources, const std::string& path,
                                   const Json& document, bool isScene);

}  // namespace engine
