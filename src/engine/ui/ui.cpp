/*
 * Registers the UI components and holds their arithmetic: anchors to rectangles, screen size to
 * canvas scale, and slider values to anchors and back. The layout walk in ui_module.cpp calls
 * RectTransform::layout() from parent to child and stores the result. Slider::dragTo() reads that
 * stored screen rectangle, so dragging works only after a layout.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/component_type.h"
#include "engine/input/input.h"
#include "engine/object.h"
#include "engine/scene.h"

ENGINE_ENUM(engine::ui::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft",
            "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");

namespace engine::ui {

void registerUiTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, RectTransform, ENGINE_FIELD(anchorMin), ENGINE_FIELD(anchorMax),
                   ENGINE_FIELD(pivot), ENGINE_FIELD(anchoredPosition), ENGINE_FIELD(sizeDelta));
  ENGINE_COMPONENT(registry, Canvas, ENGINE_FIELD(referenceResolution),
                   ENGINE_FIELD(matchWidthOrHeight), ENGINE_FIELD(sortingOrder));
  ENGINE_COMPONENT(registry, CanvasGroup, ENGINE_FIELD(alpha), ENGINE_FIELD(interactable),
                   ENGINE_FIELD(blocksRaycasts));
  ENGINE_COMPONENT(registry, Graphic, ENGINE_FIELD(color), ENGINE_FIELD(raycastTarget));
  ENGINE_COMPONENT_EXTENDS(registry, Image, Graphic, ENGINE_FIELD(sprite),
                           ENGINE_FIELD(cornerRadius), ENGINE_FIELD(shadowOffset));
  ENGINE_COMPONENT_EXTENDS(registry, Text, Graphic, ENGINE_FIELD(text), ENGINE_FIELD(fontSize),
                           ENGINE_FIELD(alignment), ENGINE_FIELD(wrap), ENGINE_FIELD(singleLine),
                           ENGINE_FIELD(outline), ENGINE_FIELD(outlineColor));
  ENGINE_COMPONENT(registry, Button, ENGINE_FIELD(interactable), ENGINE_FIELD(pressedTint));
  ENGINE_COMPONENT(registry, Slider, ENGINE_FIELD(minValue), ENGINE_FIELD(maxValue),
                   ENGINE_FIELD(value), ENGINE_FIELD(wholeNumbers), ENGINE_FIELD(interactable),
                   ENGINE_FIELD(fillRect), ENGINE_FIELD(handleRect));
}

std::string Text::shownText() const {
  if (!singleLine) return text;
  std::string shown;
  bool broken = false;  // a line break since the last character kept
  for (char c : text) {
    // Spaces before a break are dropped here and those after it below, so "Save \n game" becomes
    // "Save game".
    if (c == '\n' || c == '\r') {
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      broken = true;
    } else if (broken && c == ' ') {
      continue;
    } else {
      // The joining space waits for the next kept character, so a run of breaks gives one space
      // and a break at either end gives none.
      if (broken && !shown.empty()) shown += ' ';
      broken = false;
      shown += c;
    }
  }
  return shown;
}

CanvasRect RectTransform::layout(const CanvasRect& parent) const {
  float minX = parent.x + parent.width * anchorMin.x, maxX = parent.x + parent.width * anchorMax.x;
  float minY = parent.y + parent.height * anchorMin.y,
        maxY = parent.y + parent.height * anchorMax.y;
  Vector3 scale = transform().localScale();
  // With a 720-wide parent, default anchors, pivot and size and a local scale of 2, the width is
  // 200, the pivot sits at 360 and the left edge at 260.
  float w = (maxX - minX + sizeDelta.x) * scale.x, h = (maxY - minY + sizeDelta.y) * scale.y;
  // Taken from the unscaled anchor span, so local scale never moves the pivot.
  float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  return {pivotX - w * pivot.x, pivotY - h * pivot.y, w, h};
}

float Canvas::scaleFactor(int screenWidth, int screenHeight) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float byWidth = std::log2(float(screenWidth) / referenceResolution.x);
  float byHeight = std::log2(float(screenHeight) / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logarithms makes the mix geometric: a 1440x1280 screen against 720x1280 has logs 1
  // and 0, and a match of 0.5 gives 2^0.5, about 1.41.
  return std::exp2(byWidth + (byHeight - byWidth) * m);
}

void Canvas::onActiveChanged(bool active) {
  // Layout finds its canvases through this list.
  gameObject().scene().activeList<Canvas>().set(this, active);
}

render::TextAlign horizontalAlign(TextAnchor anchor) {
  // Anchors run left, centre, right within each row, so the remainder is the column and the
  // quotient below is the row; LowerCenter (7) gives 1 and 2. Reordering either enum breaks the
  // cast.
  return render::TextAlign(int(anchor) % 3);
}

render::VerticalAlign verticalAlign(TextAnchor anchor) {
  return render::VerticalAlign(int(anchor) / 3);
}

void Button::onPointerDown(const PointerEvent&) {
  pressed_ = true;
}

void Button::onPointerUp(const PointerEvent&) {
  pressed_ = false;
}

void Button::onPointerClick(const PointerEvent&) {
  // Copy first: a listener may add or clear listeners.
  auto listeners = onClick_;
  for (auto& listener : listeners) listener();
}

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero.
  if (maxValue == minValue) return 0;
  // Reversed bounds work too: from 10 to 0, a value of 7.5 gives 0.25.
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setValue(float v) {
  // std::clamp needs ordered bounds, and minValue may be the larger.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  value = wholeNumbers ? std::round(v) : v;
  updateVisuals();
}

void Slider::updateVisuals() {
  float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    fill->anchorMin.x = 0;
    fill->anchorMax.x = t;
  }
  // Both anchors meet at one point, so the handle's width comes from its sizeDelta alone.
  if (RectTransform* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

void Slider::dragTo(const PointerEvent& event) {
  RectTransform* rect = gameObject().getComponent<RectTransform>();
  // The width is zero until the first layout, and the next line divides by it.
  if (!rect || rect->screenRect().width <= 0) return;
  float t = (event.position.x - rect->screenRect().x) / rect->screenRect().width;
  setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

}  // namespace engine::ui
