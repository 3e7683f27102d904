/*
 * Ties each component type to an index, a name and a factory, and hands that table to the context,
 * while TestEntity wraps the indexed calls in short chainable ones.
 */
#pragma once
// A small context for testing the framework on its own: two value components, two flags.
#include "ecs/systems.h"

namespace ecs_test {

struct Position : ecs::IComponent {
  int value = 0;
};
struct Name : ecs::IComponent {
  std::string value;
};
struct Tag : ecs::IComponent {};
struct Other : ecs::IComponent {};

// Each value is the component's position in both lists of testInfo, so all three must keep the
// same order.
enum Index { kPosition = 0, kName = 1, kTag = 2, kOther = 3 };

template <class T>
const ecs::ComponentInfo* info(const char* name, bool flag) {
  // There is one static per T, so the first call fixes its name and flag, and the pointer stays
  // valid.
  static const ecs::ComponentInfo i{name, std::string("Test.") + name, flag,
                                    [] { return std::unique_ptr<ecs::IComponent>(new T()); }};
  return &i;
}

class TestEntity : public ecs::Entity {
 public:
  TestEntity& setPosition(int v, bool replace = false) {
    auto c = createComponent<Position>(kPosition);
    c->value = v;
    replace ? replaceComponent(kPosition, std::move(c)) : addComponent(kPosition, std::move(c));
    return *this;
  }
  int position() const { return get<Position>(kPosition).value; }
  TestEntity& tag(bool on) {
    // Acts only on a change, because adding a present component or removing an absent one throws.
    if (on != hasComponent(kTag)) {
      on ? addFlag(kTag) : removeComponent(kTag);
    }
    return *this;
  }
};

inline ecs::ContextInfo testInfo() {
  return {"Test",
          {"Position", "Name", "Tag", "Other"},
          {info<Position>("Position", false), info<Name>("Name", false), info<Tag>("Tag", true),
           info<Other>("Other", true)},
          0};
}

class TestContext : public ecs::Context<TestEntity> {
 public:
  TestContext() : ecs::Context<TestEntity>(testInfo()) {}
};

}  // namespace ecs_test
