#pragma once
// The immediate GUI on Dear ImGui, for overlays in the window. Everything is drawn on one
// borderless ImGui window over the top of the screen, as large as what the last pass drew,
// so touches below it still reach the game. Texts with colour markup are drawn as coloured
// segments in the console font (DejaVu, scaled to each style's size).
#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "engine/gui/immediate_gui.h"

struct ImFont;
struct ImDrawList;

namespace engine::sdl {

class Window;

class ImGuiGui final : public gui::ImmediateGui {
 public:
  explicit ImGuiGui(Window& window);

  // Around the drawers, inside the window's ImGui frame; `keys` are the key presses since
  // the last pass.
  void beginPass(const std::vector<SDL_Keycode>& keys);
  void endPass();

  Vector2 screenSize() const override;
  void label(const gui::Rect& rect, std::string_view text, const gui::Style& style,
             float opacity) override;
  bool button(const gui::Rect& rect, std::string_view text, const gui::Style& style) override;
  void image(const gui::Rect& rect, const gui::Style& style) override;
  void textField(std::string_view name, const gui::Rect& rect, std::string& text,
                 const gui::Style& style, bool cursorToEnd) override;
  Vector2 beginScrollView(const gui::Rect& view, const gui::Rect& content,
                          Vector2 position) override;
  void endScrollView() override;
  Vector2 measure(std::string_view text, const gui::Style& style) override;
  float heightFor(std::string_view text, const gui::Style& style, float width) override;
  std::vector<gui::KeyEvent>& keyEvents() override { return keys_; }
  std::string focusedControl() const override { return focused_; }
  void focusControl(std::string_view name) override;

 private:
  struct Field {
    std::string shown;  // the text the widget last showed
    bool active = false;
  };
  ImDrawList* drawList();
  void ensureCanvas();
  void touch(const gui::Rect& screenRect);
  gui::Rect toScreen(const gui::Rect& rect) const;
  float lineHeight(const gui::Style& style) const;
  void drawText(const gui::Rect& screenRect, std::string_view text, const gui::Style& style,
                float opacity, bool wrap);

  Window& window_;
  std::vector<gui::KeyEvent> keys_;
  std::map<std::string, Field, std::less<>> fields_;
  std::string focused_;
  std::string pendingFocus_;
  bool canvasOpen_ = false;
  float extent_ = 0, lastExtent_ = 0;
  struct ScrollView {
    gui::Rect view;
    Vector2 origin;  // screen position of content (0, 0)
  };
  std::vector<ScrollView> scrolls_;
};

}  // namespace engine::sdl
