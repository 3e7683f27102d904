#pragma once
// A small immediate-mode GUI: what an overlay such as the developer console draws with.
// Each drawing pass calls these in order; positions are GUI pixels from the top left.
// The window backend implements it on Dear ImGui (backend/sdl/imgui_gui.h); tests use a
// fake. Texts may carry colour markup ("<color=#RRGGBB>…</color>", rich_text.h), drawn as
// coloured segments and measured as drawn.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/math.h"

namespace engine::gui {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Style {
  float fontSize = 18;
  Color textColor = Color::white();
  Color background = Color::clear();  // filled behind the control when not clear
  Color hoverBackground = Color::clear();
  bool wordWrap = false;  // labels break their text into lines at their width
};

// The named style set an overlay is authored with.
struct Skin {
  Style label, button, textField;
  std::vector<std::pair<std::string, Style>> customStyles;
  const Style* find(std::string_view name) const {
    for (auto& [n, s] : customStyles)
      if (n == name) return &s;
    return nullptr;
  }
};

// One key press seen in this pass; a control that handles it marks it used.
struct KeyEvent {
  KeyCode key = KeyCode::None;
  bool used = false;
};

class ImmediateGui {
 public:
  virtual ~ImmediateGui() = default;

  virtual Vector2 screenSize() const = 0;

  virtual void label(const Rect& rect, std::string_view text, const Style& style,
                     float opacity = 1) = 0;
  // True when it was clicked in this pass.
  virtual bool button(const Rect& rect, std::string_view text, const Style& style) = 0;
  // Fills the rectangle with the style's background.
  virtual void image(const Rect& rect, const Style& style) = 0;
  // A one-line text field named `name`, editing `text`. With `cursorToEnd` the field takes
  // `text` as it stands and puts the cursor after its end.
  virtual void textField(std::string_view name, const Rect& rect, std::string& text,
                         const Style& style, bool cursorToEnd) = 0;
  // Content coordinates inside, until endScrollView; returns the scroll position.
  virtual Vector2 beginScrollView(const Rect& view, const Rect& content, Vector2 position) = 0;
  virtual void endScrollView() = 0;

  // Size of one unwrapped line as drawn.
  virtual Vector2 measure(std::string_view text, const Style& style) = 0;
  // Height of the text broken into lines at `width` (one line when the style does not wrap).
  virtual float heightFor(std::string_view text, const Style& style, float width) = 0;

  // The key presses of this pass, in order.
  virtual std::vector<KeyEvent>& keyEvents() = 0;
  // The name of the text field that has keyboard focus ("" for none).
  virtual std::string focusedControl() const = 0;
  // Gives the named field keyboard focus from the next pass on; "" takes focus away.
  virtual void focusControl(std::string_view name) = 0;
};

}  // namespace engine::gui
