/*
 * Feeds raw finger and key events, or direct button presses, into a started game and checks what
 * comes of them: touch data and swipe directions on one lasting entity, new input entities from
 * buttons, and the effects of the developer keys. The helpers push an event, run the engine frame
 * that takes it in, and then execute and clean up the schedule; in the other order the systems
 * would still see the previous frame's input. The fixture's constructor starts the schedule, so
 * the tests do not call start().
 */
#include <gtest/gtest.h>

#include "../game_fixture.h"
#include "engine/scene.h"
#include "game/input/developer_mode.h"
#include "game/input/input_systems.h"
#include "game/input/ui_button.h"

namespace game {
namespace {

struct InputTest : ::testing::Test, gametest::GameFixture {
  InputTest() { start(); }
  InputEntity& touch() { return *contexts().input.touchDataEntity(); }
  // Presses and releases one finger, a frame each, and runs the schedule after each frame.
  void fingerFrame(engine::InputEvent::Type type, engine::Vector2 at, int finger = 0) {
    runtime->input().push(engine::InputEvent::finger(type, finger, at));
    runtime->frame(1.0f / 60.0f);
    systems->execute();
    systems->cleanup();
  }
  std::optional<SwipeDirection> swipe(engine::Vector2 from, engine::Vector2 to) {
    // The direction stays on the entity after a swipe, so without this a movement too short to
    // count would return the previous answer.
    if (touch().hasTouchSwipeDirection()) touch().RemoveTouchSwipeDirection();
    fingerFrame(engine::InputEvent::Type::FingerDown, from);
    fingerFrame(engine::InputEvent::Type::FingerMove, to);
    fingerFrame(engine::InputEvent::Type::FingerUp, to);
    if (!touch().hasTouchSwipeDirection()) return std::nullopt;
    return touch().touchSwipeDirection().value;
  }
  void keyFrame(engine::InputEvent::Type type, engine::KeyCode key) {
    runtime->input().push(engine::InputEvent::keyEvent(type, key));
    runtime->frame(1.0f / 60.0f);
    systems->execute();
    systems->cleanup();
  }
  // The release gets a frame of its own, so the next press of the same key counts as a new one.
  void press(engine::KeyCode key) {
    keyFrame(engine::InputEvent::Type::KeyDown, key);
    keyFrame(engine::InputEvent::Type::KeyUp, key);
  }
};

// The longer axis decides, and the direction names the side where the press lay: x from 800 to 300
// is Right, y from 800 to 300 is Up. In the tie both differences are 150 and x is taken.
TEST_F(InputTest, SwipesNeedMoreThanOneHundredPixelsAndNameThePressSide) {
  struct Case {
    engine::Vector2 from, to;
    std::optional<SwipeDirection> expected;
  } cases[] = {
      {{500, 800}, {500, 300}, SwipeDirection::Up},
      {{500, 300}, {500, 800}, SwipeDirection::Down},
      {{800, 500}, {300, 500}, SwipeDirection::Right},
      {{300, 500}, {800, 500}, SwipeDirection::Left},
      {{500, 500}, {500, 400}, std::nullopt},  // exactly 100: no swipe
      {{500, 500}, {400, 500}, std::nullopt},
      {{500, 500}, {500, 399.5f}, SwipeDirection::Up},  // 100.5
      {{500, 500}, {350, 350}, SwipeDirection::Right},  // a tie is horizontal
  };
  for (auto& c : cases) {
    EXPECT_EQ(swipe(c.from, c.to), c.expected)
        << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
}

TEST_F(InputTest, TouchDataMirrorsOneFingerOnlyAndStationaryCountsAsMoved) {
  fingerFrame(engine::InputEvent::Type::FingerDown, {10, 20});
  EXPECT_EQ(touch().touchPhase().value, engine::TouchPhase::Began);
  EXPECT_EQ(touch().touchDownPosition().value, (engine::Vector2{10, 20}));
  // No event is pushed: a resting finger is stationary to the engine, and the touch data stores
  // that as Moved.
  runtime->frame(1.0f / 60.0f);  // the finger rests
  systems->execute();
  systems->cleanup();
  EXPECT_EQ(touch().touchPhase().value, engine::TouchPhase::Moved);
  EXPECT_EQ(touch().touchMovePosition().value, (engine::Vector2{10, 20}));
  fingerFrame(engine::InputEvent::Type::FingerDown, {200, 200}, 1);  // a second finger
  // Finger 0 does move, to 15, 25, but with two fingers down the stored position stays at 10, 20.
  fingerFrame(engine::InputEvent::Type::FingerMove, {15, 25});
  EXPECT_EQ(touch().touchMovePosition().value, (engine::Vector2{10, 20})) << "two fingers: nothing";
  EXPECT_EQ(touch().touchJoystickDirection().value, (engine::Vector2{0, 0}));
}

TEST_F(InputTest, AButtonWithoutAComponentLogsAndCreatesNothing) {
  auto& object = runtime->scene().createObject("Button");
  auto& button = object.addComponent<UiButton>();
  size_t before = contexts().input.count();
  button.Press();
  EXPECT_EQ(contexts().input.count(), before);
  EXPECT_TRUE(logged("Отсутсвует компонент для кнопки"));
  button.componentName = "NoSuchButton";
  // An unknown name reads as index 0, the same as no name, but pressing the button throws instead
  // of logging.
  EXPECT_EQ(button.Index(), 0);
  EXPECT_THROW(button.Press(), std::out_of_range);
  EXPECT_EQ(contexts().input.count(), before);
  // Button indices are one higher than the lookup's, as 0 means none, so size + 1 is the first
  // value out of range.
  EXPECT_THROW(button.Index(int(InputComponentsLookup::componentNames.size()) + 1),
               std::out_of_range);
  button.Index(0);
  EXPECT_EQ(button.componentName, "");
  button.Index(InputComponentsLookup::ButtonStartGame + 1);
  EXPECT_EQ(button.componentName, "ButtonStartGame");
  button.Press();
  EXPECT_EQ(contexts().input.count(), before + 1);
}

// Space wipes every saved key, and players press it by reflex: the developer keys do nothing
// unless developer mode was asked for (a debug build always has it).
TEST_F(InputTest, TheDeveloperKeysWorkOnlyInDeveloperMode) {
  runtime->scene().createObject("Unbound").addComponent<UiButton>().componentName = "NoSuch";
  for (bool requested : {false, true}) {
    SCOPED_TRACE(requested ? "--dev" : "no --dev");
    DeveloperMode::current().requested = requested;
    // Where kInEveryRun is true, the pass without the request expects the keys to work as well.
    const bool on = requested || DeveloperMode::kInEveryRun;
    // Both passes share one fixture, so the game flag, the saved key and the log are set back;
    // otherwise leftovers of the first could decide the second.
    gameContext().currentGameEntity()->isGameStarted(false);
    engine::Prefs::SetString("keep", "1");
    log.clear();

    press(engine::KeyCode::Space);
    EXPECT_EQ(engine::Prefs::HasKey("keep"), !on);
    EXPECT_EQ(logged("<color=#FF0000>THIS IS SPAAAAAAAACE!!!!! и очистка всех данных...</color>"),
              on);
    press(engine::KeyCode::B);
    EXPECT_EQ(logged("У кнопки отсутствует вызов"), on);
    press(engine::KeyCode::Alpha1);
    EXPECT_EQ(gameContext().currentGameEntity()->isGameStarted(), on);
  }
}

}  // namespace
}  // namespace game
