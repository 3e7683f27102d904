// Scene::findObjectsOfType keeps a list per type asked for; whatever happens to the scene,
// it must return what a walk over every object's components returns, in the same order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene.h"
#include "engine/script.h"
#include "support.h"

namespace {

using namespace engine;

struct Marked {
  virtual ~Marked() = default;
};
struct Base : Script {};
struct Derived : Base, Marked {};
struct Other : Script {};

// What findObjectsOfType<T> returned before it kept lists: the walk.
template <class T>
std::vector<T*> walk(const Scene& scene, bool includeInactive) {
  std::vector<T*> out;
  for (GameObject* o : scene.objects()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    for (T* c : o->getComponents<T>()) out.push_back(c);
  }
  return out;
}

template <class T>
void expectSameAsWalk(const Scene& scene, const char* step) {
  SCOPED_TRACE(step);
  for (bool inactive : {false, true}) {
    EXPECT_EQ(scene.findObjectsOfType<T>(inactive), walk<T>(scene, inactive));
    auto all = walk<T>(scene, inactive);
    EXPECT_EQ(scene.findObjectOfType<T>(inactive), all.empty() ? nullptr : all.front());
  }
}

void expectAllSameAsWalk(const Scene& scene, const char* step) {
  expectSameAsWalk<Base>(scene, step);
  expectSameAsWalk<Derived>(scene, step);
  expectSameAsWalk<Other>(scene, step);
  expectSameAsWalk<Marked>(scene, step);  // an interface that is no component
  expectSameAsWalk<Script>(scene, step);
}

TEST(FindObjectsOfType, FollowsTheSceneAsObjectsAndComponentsComeAndGo) {
  enginetest::TestWorld world;
  Scene& scene = world.scene();
  GameObject& a = scene.createObject("a");
  a.addComponent<Base>();
  GameObject& b = scene.createObject("b");
  b.addComponent<Derived>();
  expectAllSameAsWalk(scene, "first lookups build the lists");

  GameObject& c = scene.createObject("c", &a.transform());
  c.addComponent<Other>();
  a.addComponent<Derived>();  // an older object gains one: it sorts before b's
  b.addComponent<Base>();
  expectAllSameAsWalk(scene, "added to new and to older objects");

  b.setActive(false);
  expectAllSameAsWalk(scene, "an inactive object");

  scene.destroy(*a.getComponent<Base>());
  world.frames(1);
  expectAllSameAsWalk(scene, "a component removed");

  scene.destroy(a);  // c goes with it
  expectAllSameAsWalk(scene, "destruction requested, not done yet");
  world.frames(1);
  expectAllSameAsWalk(scene, "objects destroyed");
  EXPECT_EQ(scene.findObjectsOfType<Other>(true).size(), 0u);

  for (int i = 0; i < 5; ++i) scene.createObject("n" + std::to_string(i)).addComponent<Derived>();
  b.setActive(true);
  expectAllSameAsWalk(scene, "more objects, b active again");
  scene.destroyAll();
  expectAllSameAsWalk(scene, "everything gone");
  EXPECT_TRUE(scene.findObjectsOfType<Script>(true).empty());
}

}  // namespace
