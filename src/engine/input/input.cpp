/*
 * Queues raw finger, key and text events and turns them, once per frame, into the state that
 * scripts read. The push helpers and the mouse functions only append to pending_; beginFrame then
 * ages last frame's touches, clears the per-frame key and text state and applies the queue in
 * arrival order. Held keys and live touches carry over between frames. The static Input functions
 * read whatever InputState is current, so their answers change at beginFrame or reset, not when an
 * event is pushed.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace engine {

const char* touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

namespace {
const std::array<const char*, static_cast<size_t>(KeyCode::Count)>& keyNames() {
  // Indexed by the enumerator's value, so the order must match KeyCode exactly: A is 21 in both. A
  // missing entry would leave a null pointer at the end, which keyFromName would then compare
  // against.
  static const std::array<const char*, static_cast<size_t>(KeyCode::Count)> names{
      "None",      "Space",      "Return",      "Escape",
      "Tab",       "Backspace",  "BackQuote",   "UpArrow",
      "DownArrow", "LeftArrow",  "RightArrow",  "Alpha0",
      "Alpha1",    "Alpha2",     "Alpha3",      "Alpha4",
      "Alpha5",    "Alpha6",     "Alpha7",      "Alpha8",
      "Alpha9",    "A",          "B",           "C",
      "D",         "E",          "F",           "G",
      "H",         "I",          "J",           "K",
      "L",         "M",          "N",           "O",
      "P",         "Q",          "R",           "S",
      "T",         "U",          "V",           "W",
      "X",         "Y",          "Z",           "Delete",
      "Home",      "End",        "PageUp",      "PageDown",
      "LeftShift", "RightShift", "LeftControl", "RightControl",
      "F1"};
  return names;
}
}  // namespace

const char* keyName(KeyCode key) {
  // A negative value becomes a huge unsigned one, so the single upper bound check below covers
  // both ends.
  auto i = static_cast<size_t>(key);
  return i < keyNames().size() ? keyNames()[i] : "None";
}

std::optional<KeyCode> keyFromName(std::string_view name) {
  for (size_t i = 0; i < keyNames().size(); ++i)
    if (name == keyNames()[i]) return static_cast<KeyCode>(i);
  return std::nullopt;
}

const char* inputEventTypeName(InputEvent::Type type) {
  switch (type) {
    case InputEvent::Type::FingerDown:
      return "down";
    case InputEvent::Type::FingerMove:
      return "move";
    case InputEvent::Type::FingerUp:
      return "up";
    case InputEvent::Type::FingerCancel:
      return "cancel";
    case InputEvent::Type::KeyDown:
      return "key";
    case InputEvent::Type::KeyUp:
      return "keyup";
    case InputEvent::Type::Text:
      return "text";
    case InputEvent::Type::Focus:
      return "focus";
    case InputEvent::Type::Pause:
      return "pause";
  }
  return "?";
}

void InputState::push(const InputEvent& event) {
  pending_.push_back(event);
}

void InputState::fingerDown(int id, Vector2 position) {
  push(InputEvent::finger(InputEvent::Type::FingerDown, id, position));
}
void InputState::fingerMove(int id, Vector2 position) {
  push(InputEvent::finger(InputEvent::Type::FingerMove, id, position));
}
void InputState::fingerUp(int id, Vector2 position) {
  push(InputEvent::finger(InputEvent::Type::FingerUp, id, position));
}
void InputState::fingerCancel(int id) {
  push(InputEvent::finger(InputEvent::Type::FingerCancel, id, {}));
}
void InputState::keyDown(KeyCode key) {
  push(InputEvent::keyEvent(InputEvent::Type::KeyDown, key));
}
void InputState::keyUp(KeyCode key) {
  push(InputEvent::keyEvent(InputEvent::Type::KeyUp, key));
}
void InputState::text(std::string utf8) {
  InputEvent e;
  e.type = InputEvent::Type::Text;
  e.text = std::move(utf8);
  push(e);
}

void InputState::mouseDown(Vector2 position) {
  mouse_ = position;
  // A second press while held must not start another touch; only the stored mouse position
  // changes.
  if (mouseHeld_) return;
  mouseHeld_ = true;
  fingerDown(kMouseFinger, position);
}

void InputState::mouseMove(Vector2 position) {
  mouse_ = position;
  if (mouseHeld_) fingerMove(kMouseFinger, position);
}

void InputState::mouseUp(Vector2 position) {
  mouse_ = position;
  if (!mouseHeld_) return;
  mouseHeld_ = false;
  fingerUp(kMouseFinger, position);
}

void InputState::setScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

std::vector<InputEvent> InputState::beginFrame() {
  // Ended and canceled touches stay readable for one whole frame and leave here. This must precede
  // filling `before`, whose indexes have to match touches_.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  std::vector<Vector2> before;
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
    before.push_back(t.position);
  }
  down_.clear();
  up_.clear();
  text_.clear();

  // Ups held back last frame go ahead of newer events, which keeps arrival order. A down and up
  // queued together read as Began in frame 1, Ended in frame 2 and gone in frame 3.
  std::vector<InputEvent> events = std::move(deferred_);
  deferred_.clear();
  events.insert(events.end(), pending_.begin(), pending_.end());
  pending_.clear();

  // Pairs a touch with its position at the start of the frame, so several moves add up: from x
  // 100, moves to 110 and 130 give a delta of 30, not 20. Touches added this frame lie past the
  // end of `before` and use their current position.
  auto find = [&](int id) -> std::pair<Touch*, Vector2> {
    for (size_t i = 0; i < touches_.size(); ++i)
      if (touches_[i].fingerId == id)
        return {&touches_[i], i < before.size() ? before[i] : touches_[i].position};
    return {nullptr, {}};
  };

  std::vector<InputEvent> application;
  for (const InputEvent& e : events) {
    switch (e.type) {
      case InputEvent::Type::FingerDown: {
        auto [t, start] = find(e.fingerId);
        if (t) {  // a down for a finger already down: a move
          // A touch that began this frame stays Began with a zero delta, or scripts would miss its
          // start; only its position follows.
          if (t->phase != TouchPhase::Began) {
            t->phase = TouchPhase::Moved;
            t->deltaPosition = e.position - start;
          }
          t->position = e.position;
        } else {
          Touch touch;
          touch.fingerId = e.fingerId;
          touch.position = touch.rawPosition = e.position;
          touches_.push_back(touch);
        }
        break;
      }
      case InputEvent::Type::FingerMove: {
        auto [t, start] = find(e.fingerId);
        if (!t) break;
        if (t->phase != TouchPhase::Began) {
          // Compared with the frame's start, not the previous event, so a finger that moves away
          // and returns within one frame counts as Stationary.
          t->phase = e.position == start ? TouchPhase::Stationary : TouchPhase::Moved;
          t->deltaPosition = e.position - start;
        }
        t->position = e.position;
        break;
      }
      case InputEvent::Type::FingerUp:
      case InputEvent::Type::FingerCancel: {
        auto [t, start] = find(e.fingerId);
        if (!t) break;
        if (t->phase == TouchPhase::Began) {  // seen down first, up next frame
          deferred_.push_back(e);
          break;
        }
        // A cancel event carries no real position, so the touch keeps its last one.
        if (e.type == InputEvent::Type::FingerUp) {
          t->deltaPosition = e.position - start;
          t->position = e.position;
        }
        t->phase = e.type == InputEvent::Type::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
        break;
      }
      case InputEvent::Type::KeyDown:
        // Repeated downs from a key that is still held are ignored, so down_ reports only the
        // first press.
        if (!held_.count(e.key)) {
          down_.insert(e.key);
          held_.insert(e.key);
        }
        break;
      case InputEvent::Type::KeyUp:
        // A key pressed and released within one frame ends up in both down_ and up_ but not in
        // held_, so GetKeyDown sees it while GetKey does not.
        held_.erase(e.key);
        up_.insert(e.key);
        break;
      case InputEvent::Type::Text:
        text_ += e.text;
        break;
      case InputEvent::Type::Focus:
      case InputEvent::Type::Pause:
        application.push_back(e);
        break;
    }
  }
  return application;
}

void InputState::reset() {
  // The screen size survives because it describes the output, not the input; queued events,
  // touches, held keys and the mouse state all go.
  int w = screenWidth_, h = screenHeight_;
  *this = InputState{};
  screenWidth_ = w;
  screenHeight_ = h;
}

int Input::touchCount() {
  return static_cast<int>(InputState::current().touches().size());
}

// The reference points into the live touch list, so copy the Touch to keep it beyond this frame.
const Touch& Input::GetTouch(int index) {
  auto& touches = InputState::current().touches();
  if (index < 0 || index >= static_cast<int>(touches.size()))
    throw std::out_of_range("no touch " + std::to_string(index) + " (" +
                            std::to_string(touches.size()) + " on the screen)");
  return touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() {
  return InputState::current().touches();
}
bool Input::GetKeyDown(KeyCode key) {
  return InputState::current().keyDownThisFrame(key);
}
bool Input::GetKey(KeyCode key) {
  return InputState::current().keyHeld(key);
}
bool Input::anyKeyDown() {
  return InputState::current().anyKeyDown();
}
const std::string& Input::inputString() {
  return InputState::current().textThisFrame();
}

}  // namespace engine
