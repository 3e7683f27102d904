/*
 * Owns the game objects of one scene: builds them from templates, starts their scripts and takes
 * them down again. SceneBuilder makes a whole tree with its hooks held back, fills in values,
 * links references, and only then wakes the components. Destruction is normally queued and carried
 * out by flushDestroyed, which marks a subtree doomed, runs its hooks and frees the memory last.
 * Beside the object list the scene keeps a script list, a queue of scripts waiting for Start and
 * one lookup list per component type, and these must change together with the objects.
 */
#include "engine/scene.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/hooks.h"
#include "engine/object_path.h"
#include "engine/resources.h"
#include "engine/routine.h"

namespace engine {

namespace {}  // namespace

// Builds live objects from a template: objects first, then authored values, then the
// object references (which may point anywhere in the new tree).
class SceneBuilder final : public FieldContext {
 public:
  SceneBuilder(Scene& scene, const ObjectTemplate& tmpl)
      : scene_(scene), tmpl_(tmpl), scopes_(static_cast<size_t>(tmpl.scopeCount)) {}

  GameObject& createTree(const TemplateNode& node, Transform* parent) {
    // The parent is created before its children, and created_ and nodes_ grow in step; applyValues
    // needs the matching positions and finish() the parent-first order.
    GameObject& object = scene_.createObject(node.name, parent, node.presentation);
    created_.push_back(&object);
    nodes_.push_back(&node);
    // Stays set until finish() or abandon() clears it.
    object.building_ = true;
    object.transform().setLocalPosition(node.position);
    object.transform().setLocalRotation(node.rotation);
    object.transform().setLocalScale(node.scale);
    object.layer_ = node.layer;
    object.activeSelf_ = node.active;
    // A scope is a set of objects that reference paths start from. Scope 0 is the file itself and
    // is filled by addFileRoot.
    for (int scope : node.scopeStarts) scopes_[static_cast<size_t>(scope)].push_back(&object);
    for (auto& c : node.components) object.attach(c.type->create(), c.type);
    for (auto& child : node.children) createTree(child, &object.transform());
    return object;
  }

  void addFileRoot(GameObject& root) { scopes_[0].push_back(&root); }

  void applyValues() {
    for (size_t i = 0; i < created_.size(); ++i) {
      GameObject& object = *created_[i];
      const TemplateNode& node = *nodes_[i];
      // Component 0 is the transform; the node's components follow in order.
      for (size_t k = 0; k < node.components.size(); ++k) {
        Component& component = *object.components()[k + 1];
        for (auto& value : node.components[k].values) {
          // resolveObject reads these two while the field loads, to note where a reference was
          // written.
          current_ = &value;
          currentField_ = node.components[k].type->name() + "." + value.field->name;
          try {
            value.field->load(component, value.value, *this);
          } catch (const FieldError& e) {
            // The field's loader knows only the place inside the value, so file, object path and
            // component field are added here.
            throw AssetError(value.file, value.objectPath, currentField_ + e.pointer(), e.detail());
          }
        }
      }
    }
    current_ = nullptr;
  }

  void resolveReferences() {
    // Runs after every component exists and has its values, so a reference may point forward,
    // backward or to its own object.
    for (auto& ref : refs_) {
      GameObject* target = find(ref.scope, ref.path, ref);
      Object* picked = ref.pick(*target);
      // The object was found but does not have the component the field asks for.
      if (!picked)
        throw AssetError(ref.file, ref.objectPath, ref.field,
                         "object \"" + ref.path + "\" has no " + ref.targetType);
      ref.assign(picked);
    }
  }

  // Finishes the objects: active states and the first hooks, in creation order.
  void finish() {
    // Parents come first in created_, so a parent's state is final when its children read it. An
    // active child of an inactive root ends up inactive in the hierarchy.
    for (GameObject* o : created_) {
      o->building_ = false;
      Transform* p = o->transform().parent();
      o->activeInHierarchy_ = o->activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    }
    // Handles, not pointers: a hook of one object may destroy another that is still waiting for
    // its turn.
    std::vector<Handle<GameObject>> handles(created_.begin(), created_.end());
    for (auto& h : handles)
      if (h && h->activeInHierarchy()) h->wakeComponents();
  }

  void abandon() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) (*it)->building_ = false;
    // The first object created for a prefab is its root, so destroying it takes the tree below
    // with it.
    if (!created_.empty() && !tmpl_.isScene) scene_.destroyImmediate(*created_.front());
    if (tmpl_.isScene)
      for (GameObject* root : scopes_[0]) scene_.destroyImmediate(*root);
  }

  void resolveObject(const std::string& path, const std::string& targetType,
                     Object* (*pick)(GameObject&), std::function<void(Object*)> assign) override {
    // Only notes the reference. Place and field name are copied because current_ and currentField_
    // will have moved on by the time it is resolved.
    refs_.push_back(Ref{path, targetType, pick, std::move(assign), current_->scope, current_->file,
                        current_->objectPath, currentField_});
  }

  std::shared_ptr<const void> loadAsset(
      const std::string& path, const std::string& assetType, std::type_index type,
      std::shared_ptr<const void> (*load)(Resources&, const std::string&)) override {
    try {
      // Assets, unlike object references, are loaded on the spot. A failure becomes a FieldError
      // so that applyValues can add which field asked for the asset.
      if (!scene_.resources().exists(path))
        throw FieldError("no " + assetType + " asset \"" + path + "\"");
      return scene_.resources().loadErased(type, assetType.c_str(), path, load);
    } catch (const AssetError& e) {
      throw FieldError(assetType + " \"" + path + "\": " + e.what());
    }
  }

 private:
  // A reference waiting to be resolved: pick takes the wanted object or component from the target,
  // assign stores it in the field, and the last three strings serve error messages.
  struct Ref {
    std::string path;
    std::string targetType;
    Object* (*pick)(GameObject&);
    std::function<void(Object*)> assign;
    int scope;
    std::string file, objectPath, field;
  };

  // Walks a path from the scope's starting objects. In a scene file's own scope the first segment
  // names a root; in any other scope the path starts below the scope's first object.
  GameObject* find(int scope, const std::string& path, const Ref& ref) {
    auto fail = [&](const std::string& why) -> GameObject* {
      throw AssetError(ref.file, ref.objectPath, ref.field, why);
    };
    auto& roots = scopes_[static_cast<size_t>(scope)];
    bool sceneScope = scope == 0 && tmpl_.isScene;
    std::vector<std::string> segments;
    // The condition is <= so that an empty path still gives one empty segment, which outside scene
    // scope means the starting object itself. "a/b" gives "a" and "b".
    for (size_t start = 0; start <= path.size();) {
      size_t slash = path.find('/', start);
      if (slash == std::string::npos) slash = path.size();
      segments.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    GameObject* at = nullptr;
    size_t first = 0;
    if (!sceneScope) {
      if (roots.empty()) return fail("no object for \"" + path + "\"");
      at = roots.front();
      if (segments.size() == 1 && (segments[0] == "." || segments[0].empty())) return at;
    }
    for (size_t i = first; i < segments.size(); ++i) {
      auto [name, index] = splitPathSegment(segments[i]);
      std::vector<GameObject*> matches;
      // Null only for the first segment in scene scope, where the file's roots are the candidates.
      if (!at) {
        for (GameObject* r : roots)
          if (r->name() == name) matches.push_back(r);
      } else {
        for (Transform* c : at->transform().children())
          if (c->gameObject().name() == name) matches.push_back(&c->gameObject());
      }
      if (matches.empty()) return fail("no object \"" + path + "\" in this file");
      // Duplicate names are an error unless the path picks one, so a reference never silently goes
      // to the first match.
      if (!index && matches.size() > 1)
        return fail("\"" + path + "\" names " + std::to_string(matches.size()) +
                    " objects; pick one with " + name + "[i]");
      // Indexes count from 0: with two matches, 0 and 1 are valid and 2 fails. A missing index
      // counts as 0.
      if (index.value_or(0) >= matches.size())
        return fail("\"" + path + "\": there are only " + std::to_string(matches.size()) + " " +
                    name);
      at = matches[index.value_or(0)];
    }
    return at;
  }

  Scene& scene_;
  const ObjectTemplate& tmpl_;
  std::vector<std::vector<GameObject*>> scopes_;
  std::vector<GameObject*> created_;
  std::vector<const TemplateNode*> nodes_;
  std::vector<Ref> refs_;
  const TemplateValue* current_ = nullptr;
  std::string currentField_;
};

Scene::Scene(Resources& resources, RoutineScheduler& routines)
    : resources_(resources), routines_(routines) {}

Scene::~Scene() {
  // Goes through destroyAll so that remaining objects still get their OnDisable and OnDestroy
  // hooks; for an already emptied scene there is nothing left to do.
  destroyAll();
}

GameObject& Scene::createObject(std::string name, Transform* parent, bool presentation) {
  // A child of a purely visual object is visual too, whatever the caller asked for.
  presentation = presentation || (parent && parent->gameObject().presentation());
  // Two counters, so that adding a visual object does not shift the creation indexes of game
  // objects, which go into the state hash through their children.
  const uint64_t index = presentation ? nextPresentationIndex_++ : nextCreationIndex_++;
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), index)));
  GameObject& object = *objects_.back();
  object.presentation_ = presentation;
  indexComponent(object.transform());
  if (parent) object.transform().setParent(parent, false);
  if (!object.building_ && object.activeInHierarchy_) object.wakeComponents();
  return object;
}

GameObject& Scene::instantiate(const Prefab& prefab, Transform* parent) {
  return instantiateAt(prefab, parent, std::nullopt);
}

GameObject& Scene::instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                               Transform* parent) {
  return instantiateAt(prefab, parent, std::make_pair(position, rotation));
}

GameObject& Scene::instantiateAt(const Prefab& prefab, Transform* parent,
                                 std::optional<std::pair<Vector3, Quaternion>> pose) {
  const ObjectTemplate& tmpl = prefab.objectTemplate();
  SceneBuilder builder(*this, tmpl);
  GameObject* root = nullptr;
  try {
    root = &builder.createTree(tmpl.roots.front(), parent);
    builder.addFileRoot(*root);
    builder.applyValues();
    builder.resolveReferences();
  } catch (...) {
    // The partly built objects are taken down before the error goes on to the caller.
    builder.abandon();
    throw;
  }
  // Placed before finish(), so the first hooks already see the final pose.
  if (pose) root->transform().setPose(pose->first, pose->second);
  builder.finish();
  return *root;
}

std::vector<GameObject*> Scene::instantiateScene(const SceneAsset& scene) {
  const ObjectTemplate& tmpl = scene.objectTemplate();
  SceneBuilder builder(*this, tmpl);
  std::vector<GameObject*> roots;
  try {
    // All roots are created before any value is applied, so a reference in one root can point into
    // another.
    for (auto& node : tmpl.roots) {
      roots.push_back(&builder.createTree(node, nullptr));
      builder.addFileRoot(*roots.back());
    }
    builder.applyValues();
    builder.resolveReferences();
  } catch (...) {
    builder.abandon();
    throw;
  }
  builder.finish();
  return roots;
}

void Scene::destroy(GameObject& object, float delay) {
  if (delay > 0) {
    // Detached, because no script owns the wait. The handle covers an object that is gone by then.
    // The runtime flushes right after its routines, so the object goes in the frame its delay
    // ends.
    routines_.startDetached(delay, [h = Handle<GameObject>(object)] {
      if (h) h->scene().destroy(*h);
    });
    return;
  }
  // A second request for the same object is ignored; the object stays in the scene until the queue
  // is flushed.
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  destroyQueue_.push_back(Handle<GameObject>(object));
}

void Scene::destroy(Component& component) {
  // Other code counts on the transform being there: the builder, for one, takes it to be component
  // 0.
  if (dynamic_cast<Transform*>(&component))
    throw std::invalid_argument("object \"" + component.gameObject().path() +
                                "\": a transform goes only with its object");
  componentDestroyQueue_.push_back(Handle<Component>(component));
}

void Scene::destroyImmediate(GameObject& object) {
  // Skips the queue and frees the object before returning, so the caller's reference is dead
  // afterwards.
  destroyNow(object);
  eraseDoomed();
}

void Scene::flushDestroyed() {
  // Destruction hooks may ask for more destruction; carry that out in the same frame.
  for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty());
       ++round) {
    // Moved out so that hooks asking for more destruction add to a fresh queue instead of the one
    // being walked. After 64 rounds the rest waits for the next flush.
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& h : objects)
      if (h) destroyNow(*h);
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& h : components)
      if (h) removeComponent(*h);
  }
  // Only after the last round, so objects destroyed from the queue stay in memory while later
  // hooks run.
  eraseDoomed();
  compactScripts();
}

void Scene::destroyAll() {
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  // Taken as handles, since a hook in one root's teardown may free another root.
  for (auto& h : [&] {
         std::vector<Handle<GameObject>> roots;
         for (GameObject* r : this->roots()) roots.push_back(Handle<GameObject>(r));
         return roots;
       }())
    if (h) destroyNow(*h);
  eraseDoomed();
  // Objects made by OnDestroy hooks during the teardown go too.
  while (!objects_.empty()) {
    for (GameObject* r : roots()) destroyNow(*r);
    eraseDoomed();
  }
  compactScripts();
  pendingStart_.clear();
}

namespace {
void collectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  // Lists the parent before its children.
  out.push_back(&object);
  for (Transform* c : object.transform().children()) collectSubtree(c->gameObject(), out);
}
}  // namespace

void Scene::retire(Component& c) {
  if (c.created_ && c.wasActive_) {
    // Cleared before the hook, so OnDisable cannot run a second time for the same component.
    c.wasActive_ = false;
    callHook(c, "OnDisable", [&] { c.onActiveChanged(false); });
  }
  // After OnDisable, so routines started in that hook are stopped as well.
  if (auto* s = dynamic_cast<Script*>(&c)) routines_.stopAll(*s);
}

void Scene::bury(Component& c) {
  // A component whose created_ flag is not set gets no OnDestroy, but is still taken off the
  // script lists.
  if (c.created_) {
    callHook(c, "OnDestroy", [&] { c.onDestroyed(); });
    c.created_ = false;
  }
  unregisterComponent(c);
}

void Scene::destroyNow(GameObject& object) {
  // Covers a hook that destroys its own object or one above it that is already going down.
  if (object.doomed_) return;
  std::vector<GameObject*> subtree;
  collectSubtree(object, subtree);
  // The whole subtree is marked before any hook runs, so roots(), objects() and find() no longer
  // return it.
  for (GameObject* o : subtree) {
    o->destroyRequested_ = true;
    o->doomed_ = true;
  }
  // Two passes: every OnDisable in the subtree runs before the first OnDestroy, so no component
  // sees a relative already buried while it is being disabled.
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) retire(*o->components_[i]);
  for (GameObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) bury(*o->components_[i]);
    o->unlinkEntity();
  }
  // Hooks may have hung new objects under the doomed ones; they go as well.
  subtree.clear();
  collectSubtree(object, subtree);
  for (GameObject* o : subtree) o->doomed_ = true;
  // Takes the subtree out of a surviving parent's child list before its memory is freed.
  object.transform().detachFromParent();
  doomedCount_ += subtree.size();
}

void Scene::eraseDoomed() {
  if (doomedCount_ == 0) return;
  doomedCount_ = 0;
  // Detach first so that no destructor sees a half-deleted relative.
  std::vector<std::unique_ptr<GameObject>> graveyard;
  std::erase_if(objects_, [&](std::unique_ptr<GameObject>& p) {
    if (!p->doomed_) return false;
    graveyard.push_back(std::move(p));
    return true;
  });
  // Must come before the graveyard is emptied, because the test reads the doomed flag through each
  // entry's object pointer.
  for (TypeIndex* index : liveIndexes_)
    std::erase_if(index->entries, [](const TypeIndex::Entry& e) { return e.object->doomed_; });
  graveyard.clear();
}

void Scene::removeComponent(Component& component) {
  GameObject& owner = component.gameObject();
  // The component goes with its object, whose destruction runs the hooks.
  if (owner.doomed_) return;
  // Hooks run first, while the component is still indexed and owned. The erase at the end frees
  // it, so the index has to be cleaned before that.
  retire(component);
  bury(component);
  unindexComponent(component);
  auto& list = owner.components_;
  std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == &component; });
}

namespace {
bool entryBefore(uint64_t objectIndex, uint64_t serial, uint64_t otherObject,
                 uint64_t otherSerial) {
  // Orders by object first, then by serial within one object: (3, 9) is before (5, 2), and (5, 2)
  // before (5, 7).
  return objectIndex != otherObject ? objectIndex < otherObject : serial < otherSerial;
}
}  // namespace

const Scene::TypeIndex& Scene::buildTypeIndex(size_t slot, void* (*cast)(Component&)) const {
  // The vector grows up to the slot asked for; slots in between stay null until their own type is
  // built.
  if (slot >= typeIndexes_.size()) typeIndexes_.resize(slot + 1);
  auto index = std::make_unique<TypeIndex>();
  index->cast = cast;
  // objects_ is in creation order and each object's components in attach order.
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (void* as = cast(*c))
        index->entries.push_back({o->creationIndex_, c->sceneSerial_, o.get(), c.get(), as});
  // A plain pointer to the same index. It stays valid when typeIndexes_ grows, because only the
  // owning pointers move.
  liveIndexes_.push_back(index.get());
  typeIndexes_[slot] = std::move(index);
  return *typeIndexes_[slot];
}

void Scene::indexComponent(Component& component) {
  // One counter for the whole scene, so a component attached later to an object has a higher
  // serial than those before it.
  component.sceneSerial_ = nextComponentSerial_++;
  GameObject& object = *component.gameObject_;
  const uint64_t at = object.creationIndex_;
  for (TypeIndex* index : liveIndexes_) {
    void* as = index->cast(component);
    // A null cast means that the component is not of this index's type.
    if (!as) continue;
    TypeIndex::Entry entry{at, component.sceneSerial_, &object, &component, as};
    auto& entries = index->entries;
    // The newest component of its object: after every entry of this object and older ones.
    if (entries.empty() || entries.back().objectIndex <= at) {
      entries.push_back(entry);
    } else {
      // Finds the first entry of a newer object. With object indexes 1, 4, 4, 7 and a new
      // component on object 4, it goes in just before 7.
      auto it =
          std::upper_bound(entries.begin(), entries.end(), at,
                           [](uint64_t a, const TypeIndex::Entry& e) { return a < e.objectIndex; });
      entries.insert(it, entry);
    }
  }
}

void Scene::unindexComponent(Component& component) {
  const uint64_t at = component.gameObject_->creationIndex_, serial = component.sceneSerial_;
  for (TypeIndex* index : liveIndexes_) {
    auto& entries = index->entries;
    // The search key is captured by the lambda and the 0 is only a placeholder. The binary search
    // relies on the order that entryBefore defines.
    auto it =
        std::lower_bound(entries.begin(), entries.end(), 0, [&](const TypeIndex::Entry& e, int) {
          return entryBefore(e.objectIndex, e.serial, at, serial);
        });
    // Most lists may not hold this component at all, so the entry found is compared before it is
    // erased.
    if (it != entries.end() && it->component == &component) entries.erase(it);
  }
}

void Scene::registerComponent(Component& component) {
  auto* s = dynamic_cast<Script*>(&component);
  if (!s) return;
  // Remembers the slot so that unregisterComponent can clear it without a search.
  s->sceneIndex_ = scripts_.size();
  scripts_.push_back(s);
  pendingStart_.push_back(s);
}

void Scene::unregisterComponent(Component& component) {
  auto* s = dynamic_cast<Script*>(&component);
  if (!s) return;
  if (s->sceneIndex_ < scripts_.size() && scripts_[s->sceneIndex_] == s) {
    // Set to null rather than erased, because a loop over the scripts may be running by index and
    // erasing would make it skip one.
    scripts_[s->sceneIndex_] = nullptr;
    scriptsCompact_ = false;
  }
  // Marks that the script has no slot, so a second call fails the bounds test above.
  s->sceneIndex_ = SIZE_MAX;
  std::replace(pendingStart_.begin(), pendingStart_.end(), s, static_cast<Script*>(nullptr));
}

void Scene::compactScripts() {
  if (scriptsCompact_) return;
  std::erase(scripts_, nullptr);
  // The remaining scripts have moved, so their slots are written again: from A, null, C the last
  // one goes from slot 2 to 1.
  for (size_t i = 0; i < scripts_.size(); ++i) scripts_[i]->sceneIndex_ = i;
  scriptsCompact_ = true;
}

void Scene::runPendingStarts() {
  if (pendingStart_.empty()) return;
  // Taken out as a whole, so that scripts created by a Start go into the member queue and not into
  // the list being walked.
  auto list = std::move(pendingStart_);
  pendingStart_.clear();
  std::vector<Script*> waiting;
  for (Script* s : list) {
    if (!s) continue;
    if (s->started_) continue;
    // An inactive or disabled script stays queued, call after call, until it is active.
    if (!s->isActiveAndEnabled()) {
      waiting.push_back(s);
      continue;
    }
    // Set before the hook, so started() is already true inside Start.
    s->started_ = true;
    callHook(*s, "Start", [&] { s->Start(); });
  }
  // Scripts made during these Starts were queued behind; the waiting ones keep their place.
  pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->transform().parent() && !o->doomed_) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Scene::objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_)
    if (!o->doomed_) out.push_back(o.get());
  return out;
}

GameObject* Scene::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->transform().parent() || o->doomed_ || o->name() != first) continue;
    if (slash == std::string_view::npos) return o.get();
    // If the rest of the path is missing below this root, the search goes on to the next root of
    // the same name. For "A/B" with two roots A, the one that has a B is used.
    if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

GameObject& instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent) {
  // Uses the current runtime's scene, and so throws when no runtime exists.
  return Scene::current().instantiate(prefab, position, rotation, parent);
}

GameObject& instantiate(const Prefab& prefab, Transform* parent) {
  return Scene::current().instantiate(prefab, parent);
}

}  // namespace engine
