/*
 * Loads small JSON prefabs and scenes through the engine's own loaders and checks the objects,
 * field values and references that come out. A registration function gives the component registry
 * two script types, so that the JSON can name them; both fixtures pass it in before anything is
 * loaded. PrefabTest starts from three prefab files, one of which nests another, and its tests
 * write further files that instance and override these. LoaderErrorTest runs a table of faulty
 * files, each in a fresh world, and checks which file, object and field the AssetError names.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/component_type.h"
#include "engine/prefab.h"
#include "engine/scene.h"
#include "param_name.h"
#include "support.h"

using namespace engine;

namespace {

// The names given to ENGINE_ENUM below follow the order of these enumerators, so a change here
// needs the same change there.
enum class Mode { First, Second };

// Serves as the component that a typed reference looks for: a path given to a Handle<TestLabel>
// must lead to an object that carries one, or loading fails with "has no TestLabel".
struct TestLabel : Script {
  std::string text;
};

// Holds scalars, an enum, vector types, object references, a prefab reference and lists, so one
// component takes the loader through many kinds of value. The initialisers double as the defaults:
// power stays 1.5 when the JSON leaves it out, and type->defaults() reports the same number.
struct TestGate : Script {
  PrefabRef sphereTemplate;
  Handle<TestLabel> label;
  Handle<Transform> target;
  Handle<GameObject> container;
  int multiplyCount = 0;
  float power = 1.5f;
  bool flag = false;
  Vector3 offset;
  Quaternion turn;
  Color tint;
  Mode mode = Mode::First;
  std::vector<int> numbers;
  std::vector<PrefabRef> levels;
};

}  // namespace

// Used at global scope, which is why the unnamed namespace closes before it and opens again after.
// The text "Second" in JSON becomes Mode::Second, while "Third" is refused with a message that
// lists both names.
ENGINE_ENUM(Mode, "First", "Second");

namespace {

// The names registered here are the ones JSON keys and error fields use, as in
// "TestGate.multiplyCount". Keep sphereTemplate first in its list: the UnknownField case expects
// the message to read "fields: sphereTemplate".
void registerPrefabTestTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, TestLabel, ENGINE_FIELD(text));
  ENGINE_COMPONENT(registry, TestGate, ENGINE_FIELD(sphereTemplate), ENGINE_FIELD(label),
                   ENGINE_FIELD(target), ENGINE_FIELD(container), ENGINE_FIELD(multiplyCount),
                   ENGINE_FIELD(power), ENGINE_FIELD(flag), ENGINE_FIELD(offset),
                   ENGINE_FIELD(turn), ENGINE_FIELD(tint), ENGINE_FIELD(mode),
                   ENGINE_FIELD(numbers), ENGINE_FIELD(levels));
}

const char* kLabel = R"({"name": "Label", "components": [{"type": "TestLabel", "text": "hi"}]})";
const char* kBall = R"({"name": "Ball", "layer": 6})";
// Object paths are resolved from the gate itself: "." is its own object and "Label" is the child,
// which takes its name from the root of label.json. The fields power, flag and offset are absent,
// so they keep their initialisers.
const char* kGate = R"({
  "name": "Gate",
  "components": [{"type": "TestGate", "multiplyCount": 2, "label": "Label", "target": "Label",
                  "container": ".", "sphereTemplate": "prefabs/ball.json", "mode": "Second",
                  "tint": "#FF000080", "turn": [0, 90, 0], "numbers": [1, 2, 3],
                  "levels": ["prefabs/ball.json", null]}],
  "children": [{"prefab": "prefabs/label.json"}]
})";

class PrefabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is one shared instance and SetUp runs for each test, so the same function is
    // passed in repeatedly within a process.
    ComponentRegistry::instance().include(&registerPrefabTestTypes);
    world.assets.write("prefabs/label.json", kLabel);
    world.assets.write("prefabs/ball.json", kBall);
    world.assets.write("prefabs/gate.json", kGate);
  }
  // The tests dereference the returned pointer inside the call to instantiate. The temporary lives
  // until that full expression ends, so the prefab stays alive while it is being copied into the
  // scene.
  std::shared_ptr<const Prefab> prefab(const std::string& path) {
    return world.runtime->resources().load<Prefab>(path);
  }
  enginetest::TestWorld world;
};

TEST_F(PrefabTest, AuthoredValuesAndReferencesArriveBeforeAwake) {
  GameObject& gate = world.scene().instantiate(*prefab("prefabs/gate.json"), Vector3{1, 2, 3},
                                               Quaternion::identity());
  auto* g = gate.getComponent<TestGate>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->multiplyCount, 2);
  EXPECT_FLOAT_EQ(g->power, 1.5f);  // not authored: the default
  EXPECT_EQ(g->mode, Mode::Second);
  // The last two digits of "#FF000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_FLOAT_EQ(g->tint.a, 128.0f / 255.0f);
  // The JSON gives turn as three Euler angles in degrees; the tolerance covers the trip through a
  // quaternion and back.
  EXPECT_NEAR(g->turn.eulerAngles().y, 90.0f, 0.01f);
  EXPECT_EQ(g->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(g->levels.size(), 2u);
  EXPECT_EQ(g->levels[0].get(), g->sphereTemplate.get());  // one cached asset
  // A null in the list keeps its place as an empty reference, so the size is still 2.
  EXPECT_FALSE(g->levels[1]);
  ASSERT_TRUE(g->label);
  EXPECT_EQ(g->label->text, "hi");
  // The same path "Label" fills a Handle<Transform> and a Handle<TestLabel>. The two point at
  // different components, so they are compared through their owning object.
  EXPECT_EQ(&g->target->gameObject(), &g->label->gameObject());
  EXPECT_EQ(g->container.get(), &gate);
  EXPECT_EQ(g->sphereTemplate->name(), "Ball");
  EXPECT_EQ(gate.transform().position(), (Vector3{1, 2, 3}));
}

TEST_F(PrefabTest, InstancesOverrideFieldsAndObjectsAndNest) {
  // Both children keep the name "Gate", so paths need an index to tell them apart. The override
  // key "TestGate" has no object path in front and so applies to the root of the instance, raising
  // the second gate's multiplyCount from 2 to 7.
  world.assets.write("prefabs/pair.json", R"({
    "name": "Pair",
    "children": [{"prefab": "prefabs/gate.json"},
                 {"prefab": "prefabs/gate.json", "position": [5, 0, 0],
                  "overrides": {"TestGate": {"multiplyCount": 7}}}],
    "components": [{"type": "TestLabel", "text": "pair"}]
  })");
  // Override paths start below the instance's root, so its new name "Pieces" does not appear in
  // them. The last part names a component type, or GameObject for the object's own settings such
  // as active and layer.
  world.assets.write("scenes/level.json", R"({"objects": [
    {"name": "Level", "children": [
      {"prefab": "prefabs/pair.json", "name": "Pieces",
       "overrides": {"Gate[0]/TestGate": {"multiplyCount": 3, "container": "Level"},
                     "Gate[0]/Label/TestLabel": {"text": "x3"},
                     "Gate[1]/Label/GameObject": {"active": false, "layer": 3}}}]}]})");
  world.runtime->loadScene("scenes/level.json");
  GameObject* level = world.scene().find("Level");
  ASSERT_NE(level, nullptr);
  GameObject* pieces = world.scene().find("Level/Pieces");
  ASSERT_NE(pieces, nullptr);
  auto gates = pieces->getComponentsInChildren<TestGate>(true);
  ASSERT_EQ(gates.size(), 2u);
  // The outermost value wins: gate.json says 2, pair.json leaves this gate alone and the scene
  // says 3. For the other gate the scene gives no multiplyCount, so the 7 from pair.json stands.
  EXPECT_EQ(gates[0]->multiplyCount, 3);
  EXPECT_EQ(gates[0]->container.get(), level);  // a reference written in the scene
  EXPECT_EQ(gates[0]->label->text, "x3");
  EXPECT_EQ(gates[1]->multiplyCount, 7);
  EXPECT_EQ(gates[1]->container.get(), &gates[1]->gameObject());  // the prefab's own "."
  EXPECT_FALSE(gates[1]->label->gameObject().activeSelf());
  EXPECT_EQ(gates[1]->label->gameObject().layer(), 3);
  EXPECT_EQ(gates[1]->transform().localPosition(), (Vector3{5, 0, 0}));
}

// A prefab whose root is itself an instance keeps the inner prefab's own paths working when
// it is nested again (a "+10" gate made from the "x3" gate, placed in a level).
TEST_F(PrefabTest, APrefabMadeFromAnInstanceResolvesInnerPathsWhenNested) {
  // The root here is an instance with overrides, and "Label/TestLabel" is resolved from the root
  // of gate.json. One more level of nesting follows, so the gate ends up below an object that has
  // no direct child called "Label".
  world.assets.write("prefabs/gate_add.json", R"({
    "prefab": "prefabs/gate.json", "name": "GateAdd",
    "overrides": {"Label/TestLabel": {"text": "+10"}}})");
  world.assets.write("prefabs/level.json",
                     R"({"name": "Level", "children": [{"prefab": "prefabs/gate_add.json"}]})");
  GameObject& level = world.scene().instantiate(*prefab("prefabs/level.json"));
  auto* gate = level.getComponentInChildren<TestGate>();
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(gate->label);
  EXPECT_EQ(gate->label->text, "+10");
  // The "." in gate.json still means the gate, not the outer Level object that was instantiated.
  EXPECT_EQ(gate->container.get(), &gate->gameObject());
}

TEST_F(PrefabTest, TypesListTheirFieldsAndDefaults) {
  auto* type = ComponentRegistry::instance().find("TestGate");
  ASSERT_NE(type, nullptr);
  auto* f = type->field("label");
  ASSERT_NE(f, nullptr);
  // A handle is described by a kind plus the name of the component it accepts; a list adds "[]" to
  // its element's name, which gives "Prefab[]" for levels.
  EXPECT_EQ(f->type.kind, FieldKind::ObjectRef);
  EXPECT_EQ(f->type.typeName, "TestLabel");
  EXPECT_EQ(type->field("levels")->type.typeName, "Prefab[]");
  EXPECT_EQ(type->field("mode")->type.enumNames, (std::vector<std::string>{"First", "Second"}));
  // Plain equality is enough because 1.5 is exact both as a float and as a double.
  EXPECT_EQ(type->defaults()["power"], 1.5);
  EXPECT_EQ(type->defaults()["mode"], "First");
}

// One row of the error table. The file and the object path must match exactly, while field and
// detail only have to occur somewhere in the error's field and message.
struct ErrorCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::string load;  // instantiated as a prefab, or as a scene when under scenes/
  std::string file, objectPath, field, detail;
};

// Has no world of its own: the test body builds one, so the files of one case cannot reach
// another.
class LoaderErrorTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  void SetUp() override { ComponentRegistry::instance().include(&registerPrefabTestTypes); }
};

TEST_P(LoaderErrorTest, NamesTheFileTheObjectAndTheField) {
  const ErrorCase& c = GetParam();
  enginetest::TestWorld world;
  world.assets.write("prefabs/label.json", kLabel);
  // All files of the case are in place before loading starts, because one may refer to another by
  // path, as p/a.json does to p/bad.json.
  for (auto& [path, text] : c.files) world.assets.write(path, text);
  try {
    // rfind with position 0 can only match at the start, so this is a prefix test: "scenes/s.json"
    // is loaded as a scene and "p/a.json" as a prefab. Faults found while reading and faults found
    // while instantiating end in the same catch.
    if (c.load.rfind("scenes/", 0) == 0) {
      world.runtime->loadScene(c.load);
    } else {
      world.scene().instantiate(*world.runtime->resources().load<Prefab>(c.load));
    }
    // FAIL returns from the test body, so the object count below is checked only after an
    // AssetError.
    FAIL() << "no error";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.file(), c.file) << e.what();
    EXPECT_EQ(e.objectPath(), c.objectPath) << e.what();
    EXPECT_NE(e.field().find(c.field), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << e.what();
  }
  EXPECT_EQ(world.scene().objectCount(), 0u);  // nothing is left half-built
}

// Each row lists its name, the files to write, the path to load, then the expected file, object
// path, field and detail. When an inner prefab cannot be loaded, the error belongs to the outer
// file and the path uses the inner file's stem: "A/bad" for p/bad.json, although its root is
// called "Bad". The inner file, object and field then appear in the message. An instance that did
// load goes by its root's name, as in "Root/Label". NestedTooDeep opens 100000 brackets against a
// limit of 256 levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownType",
                  {{"p/a.json", R"({"name": "A", "components": [{"type": "Nope"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "type",
                  "unknown component type \"Nope\""},
        ErrorCase{"WrongValue",
                  {{"p/a.json", R"({"name": "A", "children": [{"name": "B", "components":
                                  [{"type": "TestGate", "multiplyCount": "three"}]}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A/B",
                  "TestGate.multiplyCount",
                  "whole number"},
        ErrorCase{
            "UnknownField",
            {{"p/a.json", R"({"name": "A", "components": [{"type": "TestGate", "nope": 1}]})"}},
            "p/a.json",
            "p/a.json",
            "A",
            "TestGate.nope",
            "fields: sphereTemplate"},
        ErrorCase{"BadEnum",
                  {{"p/a.json",
                    R"({"name": "A", "components": [{"type": "TestGate", "mode": "Third"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "TestGate.mode",
                  "one of First, Second"},
        ErrorCase{"MissingAsset",
                  {{"p/a.json", R"({"name": "A", "components":
                                  [{"type": "TestGate", "sphereTemplate": "prefabs/none.json"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "TestGate.sphereTemplate",
                  "no Prefab asset"},
        ErrorCase{"MissingObject",
                  {{"p/a.json",
                    R"({"name": "A", "components": [{"type": "TestGate", "label": "Nowhere"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "TestGate.label",
                  "no object \"Nowhere\""},
        ErrorCase{"ObjectWithoutTheComponent",
                  {{"p/a.json", R"({"name": "A", "children": [{"name": "Empty"}],
                                  "components": [{"type": "TestGate", "label": "Empty"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "TestGate.label",
                  "has no TestLabel"},
        ErrorCase{"AmbiguousPath",
                  {{"p/a.json", R"({"name": "A", "children": [{"prefab": "prefabs/label.json"},
                                  {"prefab": "prefabs/label.json"}],
                                  "components": [{"type": "TestGate", "label": "Label"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "TestGate.label",
                  "Label[i]"},
        ErrorCase{"OverrideOfAMissingObject",
                  {{"scenes/s.json", R"({"objects": [{"prefab": "prefabs/label.json",
                                      "overrides": {"Nope/TestLabel": {"text": "x"}}}]})"}},
                  "scenes/s.json",
                  "scenes/s.json",
                  "Label",
                  "overrides",
                  "no object \"Nope\""},
        ErrorCase{"OverrideOfAWrongValueInAScene",
                  {{"scenes/s.json", R"({"objects": [{"name": "Root", "children": [
                                      {"prefab": "prefabs/label.json",
                                       "overrides": {"TestLabel": {"text": 5}}}]}]})"}},
                  "scenes/s.json",
                  "scenes/s.json",
                  "Root/Label",
                  "TestLabel.text",
                  "a string"},
        ErrorCase{"NestedFileError",
                  {{"p/bad.json", R"({"name": "Bad", "layer": 40})"},
                   {"p/a.json", R"({"name": "A", "children": [{"prefab": "p/bad.json"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A/bad",
                  "prefab",
                  "p/bad.json: object \"Bad\": layer"},
        ErrorCase{"PrefabIncludesItself",
                  {{"p/a.json", R"({"name": "A", "children": [{"prefab": "p/a.json"}]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A/a",
                  "prefab",
                  "refers to itself"},
        ErrorCase{"NotJson",
                  {{"p/a.json", R"({"name": "A",)"}},
                  "p/a.json",
                  "p/a.json",
                  "",
                  "",
                  "not valid JSON"},
        ErrorCase{"NestedTooDeep",
                  {{"p/a.json", "{\"name\": \"A\", \"x\": " + std::string(100000, '[') +
                                    std::string(100000, ']') + "}"}},
                  "p/a.json",
                  "p/a.json",
                  "",
                  "",
                  "not valid JSON: nested deeper than 256 levels"},
        ErrorCase{"Typo",
                  {{"p/a.json", R"({"name": "A", "positon": [0, 0, 0]})"}},
                  "p/a.json",
                  "p/a.json",
                  "A",
                  "positon",
                  "unknown key"}),
    testnames::ByName());

}  // namespace
