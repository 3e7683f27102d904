// Commands and variables declared on a class act on every live object of that class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/support.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "game/console/console_backend.h"
#include "game/console/declarations.h"

namespace {

// Checks that members of a component class, once declared to the console, can be driven by typed
// lines on the active objects of that class. A registration function declares Spawner's methods,
// fields and a setter under console names. The fixture passes it to the component registry,
// creates two active spawners and an inactive one, and only then builds the backend that runs the
// lines. Tests look at the spawners' state and at the lines written after the echo.
class Spawner : public engine::Script {
 public:
  std::vector<std::string> spawned;
  int limit = 10;
  game::RVar<float> speed;
  bool loud = false;
  std::string label;
  float rate = 0;

  void Spawn(int count, const std::string& what) {
    spawned.push_back(std::to_string(count) + " " + what);
  }
  void Reset() { spawned.clear(); }
  void SetRate(float r) { rate = r; }
};

// Declares on the registry it is given. The prefix form joins the prefix and the method name with
// a dot, giving "spawner.Reset". Where the description is left out, the command reports "no
// description".
void registerSpawnerTypes(engine::ComponentRegistry& registry) {
  game::ConsoleDeclarations& console = game::ConsoleDeclarations::of(registry);
  CONSOLE_COMMAND(console, Spawner, Spawn, "spawner.spawn", "<count> <what>");
  CONSOLE_COMMAND_PREFIX(console, Spawner, Reset, "spawner", "clears");
  CONSOLE_VARIABLE(console, Spawner, limit, "spawner.limit");
  CONSOLE_VARIABLE(console, Spawner, speed, "spawner.speed", "an RVar");
  CONSOLE_VARIABLE(console, Spawner, loud, "spawner.loud");
  CONSOLE_VARIABLE(console, Spawner, label, "spawner.label");
  CONSOLE_PROPERTY(console, Spawner, SetRate, "spawner.rate");
}

class DeclarationsTest : public testing::Test {
 protected:
  DeclarationsTest() {
    // Has to come before the backend is built, since nothing later in the fixture hands the
    // declarations over. It is repeated for each test, yet each name is still declared once.
    engine::ComponentRegistry::instance().include(&registerSpawnerTypes);
    first = &world.scene().createObject("A").addComponent<Spawner>();
    second = &world.scene().createObject("B").addComponent<Spawner>();
    sleeping = &world.scene().createObject("C").addComponent<Spawner>();
    // An inactive object does not count as live, so commands and values must pass this one by.
    sleeping->gameObject().setActive(false);
    backend = std::make_unique<game::ConsoleBackend>(false);
    backend->OnWriteLine += [this](const std::string& line) { lines.push_back(line); };
  }
  // An empty result means that nothing was written beyond the echo.
  std::vector<std::string> run(const std::string& line) {
    lines.clear();
    backend->ExecuteLine(line);
    if (!lines.empty()) lines.erase(lines.begin());  // the echo
    return lines;
  }

  enginetest::TestWorld world;
  Spawner* first;
  Spawner* second;
  Spawner* sleeping;
  std::unique_ptr<game::ConsoleBackend> backend;
  std::vector<std::string> lines;
};

TEST_F(DeclarationsTest, ADeclaredMethodRunsOnEveryLiveObjectWithItsArguments) {
  // The outer spaces are ignored; "3" is converted to the int and "balls" is passed as the string,
  // so Spawn stores "3 balls".
  EXPECT_TRUE(run("  spawner.spawn 3 balls  ").empty());
  EXPECT_EQ(first->spawned, std::vector<std::string>{"3 balls"});
  EXPECT_EQ(second->spawned, std::vector<std::string>{"3 balls"});
  EXPECT_TRUE(sleeping->spawned.empty());
  run("spawner.Reset");
  EXPECT_TRUE(first->spawned.empty());
  EXPECT_EQ(backend->masterDictionary().Find("spawner.spawn")->get()->description(),
            "<count> <what>");
  EXPECT_EQ(backend->masterDictionary().Find("spawner.limit")->get()->description(),
            "no description");
}

TEST_F(DeclarationsTest, MissingOrBadArgumentsStopTheCallWithAMessage) {
  // Spawn takes two parameters, so a single one stops the call before any conversion.
  EXPECT_EQ(run("spawner.spawn 3"), std::vector<std::string>{"Wrong parameters count"});
  // A bad argument gives two lines: one names the command, the other the parameter's position,
  // counted from 0.
  EXPECT_EQ(run("spawner.spawn x balls"),
            (std::vector<std::string>{"command/variable | spawner.spawn : 'x' is not a valid int",
                                      "param(0) -'x' is not a valid int"}));
  EXPECT_TRUE(first->spawned.empty());
  // Too many pieces do not stop the call, as too few do: the first two become 1 and "a".
  run("spawner.spawn 1 a extra words");  // extra pieces are ignored
  EXPECT_EQ(first->spawned, std::vector<std::string>{"1 a"});
}

TEST_F(DeclarationsTest, DeclaredFieldsAndPropertiesAreSetOnEveryLiveObject) {
  run("spawner.limit 25");
  run("spawner.speed 1.5");
  run("spawner.loud TRUE");
  run("spawner.label hello");
  // Goes through SetRate, not to the field directly.
  run("spawner.rate 0.25");
  for (Spawner* s : {first, second}) {
    EXPECT_EQ(s->limit, 25);
    EXPECT_FLOAT_EQ(s->speed.Value, 1.5f);
    EXPECT_TRUE(s->loud);
    EXPECT_EQ(s->label, "hello");
    EXPECT_FLOAT_EQ(s->rate, 0.25f);
  }
  // Still the initial value from the class, as the inactive object was skipped.
  EXPECT_EQ(sleeping->limit, 10);
  // A value that does not convert sets the type's default.
  EXPECT_EQ(
      run("spawner.limit lots"),
      std::vector<std::string>{"command/variable | spawner.limit : 'lots' is not a valid int"});
  // The field goes from 25 to 0, the default of int, not back to the class's initial 10. Unlike a
  // variable added with RegisterVariable, a bad value here does not throw.
  EXPECT_EQ(first->limit, 0);
  run("spawner.limit");  // the name alone does nothing
  EXPECT_EQ(first->limit, 0);
}

TEST_F(DeclarationsTest, ANameDeclaredTwiceIsRefusedWithAnError) {
  // A separate set of declarations, so that its names clash with those the backend already holds
  // rather than with each other.
  game::ConsoleDeclarations twice;
  CONSOLE_COMMAND(twice, Spawner, Reset, "spawner.spawn");
  CONSOLE_VARIABLE(twice, Spawner, limit, "spawner.limit");
  std::vector<std::string> errors;
  auto id = engine::Log::instance().subscribe([&](const engine::LogMessage& m) {
    // Keeps only errors, so other log messages cannot disturb the exact comparison below.
    if (m.severity == engine::Severity::Error) errors.push_back(m.text);
  });
  // A clash is reported through the log and skipped, not thrown, so both names are reached and
  // give one error each.
  game::collectDeclaredCommands(*backend, twice);
  engine::Log::instance().unsubscribe(id);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Multiple Attribute ConsoleCommands with the same name: spawner.spawn , "
                        "this is not allowed.",
                        "Multiple Attribute Variables with the same name: spawner.limit , this is "
                        "not allowed."}));
  // The second set tied this name to Reset. Had it won, the list would be empty instead of holding
  // "2 x".
  run("spawner.spawn 2 x");
  EXPECT_EQ(first->spawned, std::vector<std::string>{"2 x"});  // the first declaration stands
}

TEST_F(DeclarationsTest, MethodsComeBeforeFieldsAndPropertiesOfTheirClass) {
  std::vector<std::string> names;
  // The shared instance may hold declarations of other classes, so only Spawner's are compared.
  for (const auto* d : game::ConsoleDeclarations::instance().inCollectionOrder())
    if (d->className == "Spawner") names.push_back(d->commandName());
  EXPECT_EQ(names, (std::vector<std::string>{"spawner.spawn", "spawner.Reset", "spawner.limit",
                                             "spawner.speed", "spawner.loud", "spawner.label",
                                             "spawner.rate"}));
}

}  // namespace
