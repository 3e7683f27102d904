#pragma once
// Screen-space UI: a canvas scaled to the screen from a reference resolution, rectangles
// laid out by anchors, images, texts, buttons, sliders and group opacity. Coordinates are
// canvas units with y up (origin bottom left), like touches; the module converts them to
// screen pixels for drawing and hit testing.
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/render/draw_list.h"

namespace engine::ui {

// A rectangle in canvas units, y up.
struct CanvasRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;     // the pivot, from the anchors' reference point
  Vector2 sizeDelta{100, 100};  // size beyond the anchors' span

  // Where layout put it last (canvas units, and screen pixels with y down).
  const CanvasRect& rect() const { return rect_; }
  const render::Rect& screenRect() const { return screenRect_; }
  // Lays this rectangle out inside `parent` (the transform's local scale scales it about
  // its pivot).
  CanvasRect layout(const CanvasRect& parent) const;
  // Layout stores its result here.
  void setLaidOut(const CanvasRect& rect, const render::Rect& screen) {
    rect_ = rect;
    screenRect_ = screen;
  }

 private:
  CanvasRect rect_;
  render::Rect screenRect_;
};

// The root of a UI tree. Canvas units per screen pixel follow the reference resolution:
// matchWidthOrHeight 0 scales by width, 1 by height, between them geometrically.
class Canvas : public Component {
 public:
  Vector2 referenceResolution{720, 1280};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;  // higher draws on top and is hit first

  float scaleFactor(int screenWidth, int screenHeight) const;

 protected:
  void onActiveChanged(bool active) override;
};

// Multiplies the opacity of everything below it; can make the subtree ignore pointers.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
};

// A coloured rectangle, or an icon from assets/icons when `sprite` names one.
class Image : public Graphic {
 public:
  std::string sprite;
  float cornerRadius = 0;  // canvas units; rounded corners
  float shadowOffset = 0;  // canvas units; a soft drop shadow below a plain rectangle
  void setSprite(std::string name) { sprite = std::move(name); }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 32;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;  // long lines break at spaces to fit the rectangle's width
  // Kept to one line: line breaks in the text are drawn as one space and nothing wraps (a
  // short button whose label text carries a break).
  bool singleLine = false;
  float outline = 0;  // fraction of the font size
  Color outlineColor{0, 0, 0, 1};

  void setText(std::string t) { text = std::move(t); }
  // The text as drawn: with `singleLine`, each line break and the spaces around it are one
  // space, and none is left at either end.
  std::string shownText() const;
};

struct PointerEvent {
  int pointerId = 0;
  Vector2 position;              // screen pixels, y up
  Vector2 pressPosition;         // where the press began
  bool overPressTarget = false;  // pointer up/click: released over the pressed object
};

// Implemented by components (buttons, sliders, scripts) that react to the pointer. Events
// go to the handlers on the topmost hit object, or on its nearest ancestor that has any:
// down on press, drag while the finger moves, up on release (to the pressed object,
// wherever the finger is), then click when released over the pressed object.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerDown(const PointerEvent& event) {}
  virtual void onDrag(const PointerEvent& event) {}
  virtual void onPointerUp(const PointerEvent& event) {}
  virtual void onPointerClick(const PointerEvent& event) {}
  // A handler that is not interactable swallows events without acting.
  virtual bool interactableHandler() const { return true; }
};

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Color pressedTint{0.8f, 0.8f, 0.8f, 1};  // applied to the object's Image while held

  // Code listeners, called on every click in the order added.
  void addOnClick(std::function<void()> listener) { onClick_.push_back(std::move(listener)); }
  void clearOnClick() { onClick_.clear(); }
  bool pressed() const { return pressed_; }

  void onPointerDown(const PointerEvent& event) override;
  void onPointerUp(const PointerEvent& event) override;
  void onPointerClick(const PointerEvent& event) override;
  bool interactableHandler() const override { return interactable; }

 private:
  std::vector<std::function<void()>> onClick_;
  bool pressed_ = false;
};

// A horizontal value bar: `fillRect` spans from the left to the value, `handleRect` sits
// at it. Dragging across the slider's own rectangle sets the value when interactable.
class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  bool interactable = true;
  Handle<RectTransform> fillRect;
  Handle<RectTransform> handleRect;

  void setValue(float v);
  float normalizedValue() const;
  // Moves the fill and the handle to the current value (layout calls it every frame).
  void updateVisuals();

  void onPointerDown(const PointerEvent& event) override { dragTo(event); }
  void onDrag(const PointerEvent& event) override { dragTo(event); }
  bool interactableHandler() const override { return interactable; }

 private:
  void dragTo(const PointerEvent& event);
};

// Scales the alignment into the draw list's horizontal and vertical parts.
render::TextAlign horizontalAlign(TextAnchor anchor);
render::VerticalAlign verticalAlign(TextAnchor anchor);

// Registers the UI components (called by registerEngineTypes).
void registerUiTypes(ComponentRegistry& registry);

}  // namespace engine::ui
