#pragma once
// An immediate GUI that draws nothing: it records what a pass drew, measures text as
// half the font size per character (colour tags left out, as drawn) and one font size per
// line, reports the buttons a test "clicks", and hands out scripted key presses.
#include <set>
#include <string>
#include <vector>

#include "engine/gui/immediate_gui.h"
#include "engine/gui/rich_text.h"

namespace consoletest {

using engine::Vector2;
using engine::gui::KeyEvent;
using engine::gui::Rect;
using engine::gui::Style;

struct Drawn {
  std::string kind;  // "label", "button", "image", "field", "scroll"
  Rect rect;
  std::string text;
  float fontSize = 0;
  float opacity = 1;
  bool cursorToEnd = false;
};

class FakeGui final : public engine::gui::ImmediateGui {
 public:
  Vector2 screen{720, 1280};
  std::vector<Drawn> drawn;
  std::vector<KeyEvent> keys;
  std::set<std::string> clicks;  // button texts pressed in the next pass
  std::string focused;
  std::string pendingFocus;

  // Starts a pass: the focus asked for in the last pass arrives, the keys are queued.
  void beginPass(const std::vector<engine::KeyCode>& pressed = {}) {
    drawn.clear();
    keys.clear();
    for (auto key : pressed) keys.push_back({key, false});
    if (!pendingFocus.empty()) focused = pendingFocus;
    pendingFocus.clear();
  }
  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (auto& d : drawn)
      if (d.kind == kind) out.push_back(d.text);
    return out;
  }
  const Drawn* find(const std::string& kind, const std::string& text) const {
    for (auto& d : drawn)
      if (d.kind == kind && d.text == text) return &d;
    return nullptr;
  }

  Vector2 screenSize() const override { return screen; }
  void label(const Rect& r, std::string_view text, const Style& s, float opacity) override {
    drawn.push_back({"label", r, std::string(text), s.fontSize, opacity});
  }
  bool button(const Rect& r, std::string_view text, const Style& s) override {
    drawn.push_back({"button", r, std::string(text), s.fontSize});
    return clicks.erase(std::string(text)) > 0;
  }
  void image(const Rect& r, const Style& s) override { drawn.push_back({"image", r, "", 0}); }
  void textField(std::string_view name, const Rect& r, std::string& text, const Style& s,
                 bool cursorToEnd) override {
    drawn.push_back({"field", r, text, s.fontSize, 1, cursorToEnd});
    fieldName = std::string(name);
  }
  Vector2 beginScrollView(const Rect& view, const Rect& content, Vector2 position) override {
    drawn.push_back({"scroll", view, "", 0});
    position.y = std::clamp(position.y, 0.0f, std::max(0.0f, content.height - view.height));
    return position;
  }
  void endScrollView() override {}
  Vector2 measure(std::string_view text, const Style& s) override {
    auto layout = layout_(text, s, 0);
    return {layout.width, layout.height};
  }
  float heightFor(std::string_view text, const Style& s, float width) override {
    return layout_(text, s, s.wordWrap ? width : 0).height;
  }
  std::vector<KeyEvent>& keyEvents() override { return keys; }
  std::string focusedControl() const override { return focused; }
  void focusControl(std::string_view name) override {
    if (name.empty()) {
      focused.clear();
      pendingFocus.clear();
    } else {
      pendingFocus = std::string(name);
    }
  }

  std::string fieldName;

 private:
  engine::gui::TextLayout layout_(std::string_view text, const Style& s, float wrap) {
    float size = s.fontSize;
    return engine::gui::layoutRichText(text, s.textColor, size, wrap, [size](std::string_view t) {
      return float(t.size()) * size / 2;
    });
  }
};

}  // namespace consoletest
