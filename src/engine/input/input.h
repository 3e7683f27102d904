#pragma once
// Touches and keys. Backends (SDL, headless scripted or recorded input) feed raw events
// into InputState between frames; at the start of each frame the runtime turns them into
// this frame's touch list and key sets, which scripts read through Input.
//
// Positions are screen pixels, x to the right and y upward (origin bottom left).
// Phases follow the finger: Began in the frame it went down, Moved when its position
// changed since the last frame, Stationary otherwise, Ended/Canceled in the frame it left
// (then it is gone). A finger that goes down and up within one frame is seen as Began,
// and Ended one frame later.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* touchPhaseName(TouchPhase phase);

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;
  Vector2 deltaPosition;  // since the previous frame
  Vector2 rawPosition;    // where it went down
};

enum class KeyCode {
  None,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  BackQuote,  // the console key (` and ~)
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  F1,
  Count
};
const char* keyName(KeyCode key);  // "Space", "Alpha1", "B", ...
std::optional<KeyCode> keyFromName(std::string_view name);

// One raw event, as a backend delivers it (and as recordings store it).
struct InputEvent {
  enum class Type {
    FingerDown,
    FingerMove,
    FingerUp,
    FingerCancel,
    KeyDown,
    KeyUp,
    Text,
    Focus,
    Pause
  };
  Type type = Type::FingerDown;
  int fingerId = 0;
  Vector2 position;
  KeyCode key = KeyCode::None;
  std::string text;
  bool value = false;  // Focus: focused; Pause: paused

  static InputEvent finger(Type type, int id, Vector2 position) {
    InputEvent e;
    e.type = type;
    e.fingerId = id;
    e.position = position;
    return e;
  }
  static InputEvent keyEvent(Type type, KeyCode key) {
    InputEvent e;
    e.type = type;
    e.key = key;
    return e;
  }
  static InputEvent flag(Type type, bool value) {
    InputEvent e;
    e.type = type;
    e.value = value;
    return e;
  }
};
const char* inputEventTypeName(InputEvent::Type type);

class InputState {
 public:
  // The current runtime's (see Runtime::current; defined with it).
  static InputState& current();

  // --- backends: raw events for the next frame ---------------------------------------
  void push(const InputEvent& event);
  void fingerDown(int id, Vector2 position);
  void fingerMove(int id, Vector2 position);
  void fingerUp(int id, Vector2 position);
  void fingerCancel(int id);
  void keyDown(KeyCode key);
  void keyUp(KeyCode key);
  void text(std::string utf8);
  // The desktop mouse is one finger (id kMouseFinger) while a button is held.
  static constexpr int kMouseFinger = 0;
  void mouseDown(Vector2 position);
  void mouseMove(Vector2 position);  // moves the finger only while the button is held
  void mouseUp(Vector2 position);
  void setScreenSize(int width, int height);

  // Events pushed since the last beginFrame (what a recorder writes).
  const std::vector<InputEvent>& pending() const { return pending_; }

  // --- runtime ------------------------------------------------------------------------
  // Applies the pending events: touches, keys, text. Focus and pause events are returned
  // for the runtime to deliver.
  std::vector<InputEvent> beginFrame();
  void reset();

  // --- readers ------------------------------------------------------------------------
  const std::vector<Touch>& touches() const { return touches_; }
  bool keyDownThisFrame(KeyCode key) const { return down_.count(key) > 0; }
  bool keyHeld(KeyCode key) const { return held_.count(key) > 0; }
  bool keyUpThisFrame(KeyCode key) const { return up_.count(key) > 0; }
  const std::string& textThisFrame() const { return text_; }
  bool anyKeyDown() const { return !down_.empty(); }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  std::optional<Vector2> mousePosition() const { return mouse_; }

 private:
  std::vector<InputEvent> pending_;
  std::vector<InputEvent> deferred_;  // ups of fingers that went down in the same frame
  std::vector<Touch> touches_;
  std::set<KeyCode> down_, held_, up_;
  std::string text_;
  std::optional<Vector2> mouse_;
  bool mouseHeld_ = false;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

// What scripts read.
class Input {
 public:
  static int touchCount();
  // Throws std::out_of_range unless 0 <= index < touchCount().
  static const Touch& GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool anyKeyDown();
  static const std::string& inputString();  // text typed this frame (UTF-8)
};

}  // namespace engine
