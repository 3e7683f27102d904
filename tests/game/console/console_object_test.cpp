// The console object: its overlay where a GUI exists, the class-level facade, and the
// developer keys kept quiet while it is open.
#include <gtest/gtest.h>

#include "engine/gui/gui_module.h"
#include "game/console/console.h"
#include "game/console/fake_gui.h"
#include "game/game_fixture.h"
#include "game/input/developer_mode.h"

namespace {

using engine::KeyCode;

// Runs a Console component inside a game runtime with a fake GUI and checks it through its static
// functions. The fixture installs the GUI before it creates the console object and starts the
// game, and a test then presses keys or calls the facade. The static functions act on the current
// instance, which disappears with its object and can be replaced by a new one.
struct ConsoleFixture : gametest::GameFixture {
  consoletest::FakeGui gui;
  engine::GameObject* object = nullptr;

  ConsoleFixture() {
    runtime->addModule<engine::gui::GuiModule>().setGui(&gui);
    object = &runtime->scene().createObject("Console");
    object->addComponent<game::Console>();
    start();
  }
  // The key is released only after a full frame, so one press spans two frames.
  void press(KeyCode key) {
    runtime->input().keyDown(key);
    frame();  // the key arrives
    runtime->input().keyUp(key);
    frame();  // the schedule sees it
  }
};

TEST(ConsoleObject, SpaceDoesNotWipeThePreferencesWhileTheConsoleIsOpen) {
  ConsoleFixture f;
  // Turns on the developer keys, among them the Space that wipes the preferences.
  game::DeveloperMode::current().requested = true;
  ASSERT_NE(game::Console::instance(), nullptr);
  ASSERT_NE(game::Console::instance()->gui(), nullptr);
  std::vector<bool> states;
  // The event belongs to the class and outlives this test, while the callback refers to a local
  // vector; hence the remove at the end.
  auto id = game::Console::OnStateChanged() += [&](bool open) { states.push_back(open); };
  // Serves as a marker: it survives Space while the console is open and is gone after Space once
  // it is closed.
  engine::Prefs::SetString("keep", "1");
  f.press(KeyCode::BackQuote);
  EXPECT_TRUE(game::Console::IsOpen());
  f.press(KeyCode::Space);
  EXPECT_TRUE(engine::Prefs::HasKey("keep"));
  f.press(KeyCode::BackQuote);
  EXPECT_FALSE(game::Console::IsOpen());
  f.press(KeyCode::Space);
  EXPECT_FALSE(engine::Prefs::HasKey("keep"));
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  game::Console::OnStateChanged().remove(id);
}

TEST(ConsoleObject, TheFacadeReachesTheBackendAndForgetsADestroyedConsole) {
  ConsoleFixture f;
  int calls = 0;
  game::Console::AddCommand("ping", "counts", &calls, [&](auto&) { ++calls; });
  game::Console::AddVariable<int>(
      "ping.size", "", [&](int v) { calls += v; }, &calls);
  game::Console::ExecuteLine("ping");
  game::Console::ExecuteLine("ping.size 10");
  // "ping" adds 1 and "ping.size 10" adds 10.
  EXPECT_EQ(calls, 11);
  game::Console::RemoveCommand("ping", &calls);
  game::Console::RemoveVariable<int>("ping.size", &calls);
  game::Console::ExecuteLine("ping");
  EXPECT_EQ(calls, 11);

  f.runtime->scene().destroyImmediate(*f.object);
  // The instance is cleared by the destruction itself, with no frame in between.
  EXPECT_EQ(game::Console::instance(), nullptr);
  game::Console::WriteLine("nobody listens");  // does nothing, and does not crash
  auto& again = f.runtime->scene().createObject("Console 2");
  again.addComponent<game::Console>();
  f.frame();
  ASSERT_NE(game::Console::instance(), nullptr);
  EXPECT_EQ(&game::Console::instance()->gameObject(), &again);
}

TEST(ConsoleObject, AnUnknownConsoleKeyIsRefusedNamingTheObject) {
  gametest::GameFixture f;
  auto& object = f.runtime->scene().createObject("Bad");
  // With the object inactive, the key can be changed before Awake, which the test then calls
  // itself to catch the exception.
  object.setActive(false);
  auto& console = object.addComponent<game::Console>();
  console.consoleKey = "Tilde";
  EXPECT_THROW(console.Awake(), std::invalid_argument);
}

}  // namespace
