/*
 * Turns the GUI calls of one pass into draw commands and items of a single ImGui window, and keeps
 * what has to last between passes: the focus, the text each field last showed and the height
 * drawn. beginPass resets the keys and the height, the first call that draws opens the canvas, and
 * endPass closes it and saves the height for the next pass. Rectangles go through toScreen before
 * drawing or hit-testing. A scroll view has to be ended before endPass, because both pop clip
 * rectangles from the same window.
 */
#include "engine/backend/sdl/imgui_gui.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/backend/sdl/backend.h"
#include "engine/backend/sdl/window.h"
#include "engine/gui/rich_text.h"

namespace engine::sdl {

namespace {

// The wait comes before the first look at the atlas, which another thread may still be building.
ImFont* consoleFont() {
  Window::waitForGuiFonts();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts.back();  // the largest, loaded last
}

// Clamping before scaling keeps a colour outside 0 to 1 from spilling into the neighbouring
// channel. Opacity scales alpha alone: alpha 0.5 at opacity 0.5 becomes 64.
ImU32 toImColor(const Color& c, float opacity = 1) {
  auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a * opacity));
}

ImVec4 toImVec4(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

// The function holds a copy of the size, not the style, so it may outlive the style. Without a
// font all widths are 0.
std::function<float(std::string_view)> measurer(const gui::Style& style) {
  return [size = style.fontSize](std::string_view s) {
    ImFont* font = consoleFont();
    if (!font || s.empty()) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
  };
}

struct FieldCallback {
  const std::string* wanted;
  bool sync;
  bool cursorToEnd;
};

// While a field is active ImGui edits a buffer of its own and ignores changes to the caller's
// string, so text set by the program has to be put in from here.
int onFieldCallback(ImGuiInputTextCallbackData* data) {
  auto* cb = static_cast<FieldCallback*>(data->UserData);
  if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways) return 0;  // Tab, arrows: ours
  if (cb->sync) {
    if (std::string_view(data->Buf, size_t(data->BufTextLen)) != *cb->wanted) {
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, cb->wanted->c_str());
    }
    // Moving both selection ends along with the cursor leaves nothing selected, so the next key
    // appends instead of replacing.
    if (cb->cursorToEnd)
      data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    cb->sync = false;
  }
  return 0;
}

}  // namespace

ImGuiGui::ImGuiGui(Window& window) : window_(window) {}

Vector2 ImGuiGui::screenSize() const {
  return {window_.guiWidth(), window_.guiHeight()};
}

void ImGuiGui::beginPass(const std::vector<SDL_Keycode>& keys) {
  keys_.clear();
  for (SDL_Keycode key : keys)
    if (KeyCode code = keyFromSdl(key); code != KeyCode::None) keys_.push_back({code, false});
  extent_ = 0;
}

// A pass that drew nothing has no window to close, and its height of 0 still replaces the last
// one.
void ImGuiGui::endPass() {
  if (canvasOpen_) {
    ImGui::PopClipRect();
    ImGui::End();
    canvasOpen_ = false;
  }
  lastExtent_ = extent_;
}

// ImGui needs the size at Begin, before this pass has drawn anything, so the height is the last
// pass's: controls that ended at y 300 make the next window 300 high. It stays at 1 or more.
void ImGuiGui::ensureCanvas() {
  if (canvasOpen_) return;
  const Vector2 screen = screenSize();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({screen.x, std::max(lastExtent_, 1.0f)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##overlay", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(2);
  // Drawn where the pass puts it, even beyond the window's size of the last pass.
  ImGui::PushClipRect({0, 0}, {screen.x, screen.y}, false);
  canvasOpen_ = true;
}

ImDrawList* ImGuiGui::drawList() {
  ensureCanvas();
  return ImGui::GetWindowDrawList();
}

// Keeps the lowest bottom edge drawn, within the screen: controls ending at 120 and 300 leave 300.
// Content inside a scroll view is skipped, as it may reach far past the visible part.
void ImGuiGui::touch(const gui::Rect& screenRect) {
  if (!scrolls_.empty()) return;  // the scroll view itself counts
  extent_ = std::clamp(std::max(extent_, screenRect.y + screenRect.height), 0.0f, screenSize().y);
}

// The innermost origin is enough, because a nested view's origin was itself computed from a
// rectangle already put through here.
gui::Rect ImGuiGui::toScreen(const gui::Rect& rect) const {
  Vector2 origin = scrolls_.empty() ? Vector2{0, 0} : scrolls_.back().origin;
  return {rect.x + origin.x, rect.y + origin.y, rect.width, rect.height};
}

// Rounded up to whole units: size 18 gives 21.6, so 22.
float ImGuiGui::lineHeight(const gui::Style& style) const {
  return std::ceil(style.fontSize * 1.2f);
}

void ImGuiGui::drawText(const gui::Rect& screenRect, std::string_view text, const gui::Style& style,
                        float opacity, bool wrap) {
  ImFont* font = consoleFont();
  if (!font) return;
  const float line = lineHeight(style);
  gui::TextLayout layout = gui::layoutRichText(text, style.textColor, line,
                                               wrap ? screenRect.width : 0, measurer(style));
  ImDrawList* list = drawList();
  list->PushClipRect({screenRect.x, screenRect.y},
                     {screenRect.x + screenRect.width, screenRect.y + screenRect.height}, true);
  // Centres the font's height in its line: size 18 in a line of 22 starts 2 lower.
  const float inset = (line - style.fontSize) / 2;
  for (const gui::TextRun& run : layout.runs) {
    list->AddText(font, style.fontSize, {screenRect.x + run.x, screenRect.y + run.y + inset},
                  toImColor(run.color, opacity), run.text.data(),
                  run.text.data() + run.text.size());
  }
  list->PopClipRect();
}

void ImGuiGui::label(const gui::Rect& rect, std::string_view text, const gui::Style& style,
                     float opacity) {
  const gui::Rect r = toScreen(rect);
  touch(r);
  if (style.background.a > 0)
    drawList()->AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height},
                              toImColor(style.background, opacity));
  drawText(r, text, style, opacity, style.wordWrap);
}

bool ImGuiGui::button(const gui::Rect& rect, std::string_view text, const gui::Style& style) {
  const gui::Rect r = toScreen(rect);
  // ImGui asserts on an invisible button of zero size, so a collapsed rectangle ends here.
  if (r.width < 1 || r.height < 1) return false;
  touch(r);
  ImDrawList* list = drawList();
  ImGui::SetCursorScreenPos({r.x, r.y});
  // The position tells apart two buttons with the same text. It is the unscrolled one, so the id
  // survives a scroll between press and release: "OK" at 10, 20 is "OK@10,20" wherever it shows.
  const std::string id = fmt::format("{}@{:.0f},{:.0f}", text, rect.x, rect.y);
  const bool clicked = ImGui::InvisibleButton(id.c_str(), {r.width, r.height});
  const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemActive();
  const Color& fill =
      hovered && style.hoverBackground.a > 0 ? style.hoverBackground : style.background;
  if (fill.a > 0)
    list->AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, toImColor(fill), 6.0f);
  // Text 80 wide in a button 200 wide starts 60 in; text wider than the button starts at its left
  // edge and is clipped.
  const Vector2 size = measure(text, style);
  drawText(
      {r.x + std::max(0.0f, (r.width - size.x) / 2), r.y + std::max(0.0f, (r.height - size.y) / 2),
       std::min(size.x, r.width), std::min(size.y, r.height)},
      text, style, 1, false);
  return clicked;
}

void ImGuiGui::image(const gui::Rect& rect, const gui::Style& style) {
  const gui::Rect r = toScreen(rect);
  touch(r);
  if (style.background.a > 0)
    drawList()->AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height},
                              toImColor(style.background));
}

void ImGuiGui::textField(std::string_view name, const gui::Rect& rect, std::string& text,
                         const gui::Style& style, bool cursorToEnd) {
  const gui::Rect r = toScreen(rect);
  if (r.width < 1 || r.height < 1) return;
  touch(r);
  ensureCanvas();
  ImFont* font = consoleFont();
  Field& field = fields_[std::string(name)];
  // Text that differs from what the widget last showed was changed by the program, and only then
  // is the widget's buffer overwritten.
  FieldCallback cb{&text, cursorToEnd || text != field.shown, cursorToEnd};
  // ImGui gives the focus to the next item submitted, so this has to precede InputText. A request
  // for another name stays pending until that field is drawn.
  if (pendingFocus_ == name) {
    ImGui::SetKeyboardFocusHere();
    pendingFocus_.clear();
  }
  if (font) ImGui::PushFont(font);
  const float fontSize = std::max(style.fontSize, 1.0f);
  // Scales from the size the font was rasterised at: 24 on a 48 font is 0.5. The scale belongs to
  // the whole window, so it is put back to 1 below.
  if (font) ImGui::SetWindowFontScale(fontSize / font->FontSize);
  // The frame is the font's height plus twice the padding: 60 high with size 24 needs 18 above and
  // below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {10, std::max(0.0f, (r.height - fontSize) / 2)});
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, toImVec4(style.background));
  ImGui::PushStyleColor(ImGuiCol_Text, toImVec4(style.textColor));
  ImGui::SetCursorScreenPos({r.x, r.y});
  ImGui::SetNextItemWidth(r.width);
  const std::string id = "##" + std::string(name);
  ImGui::InputText(id.c_str(), &text,
                   ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCompletion |
                       ImGuiInputTextFlags_CallbackHistory,
                   onFieldCallback, &cb);
  field.active = ImGui::IsItemActive();
  // A click elsewhere also deactivates the field, so the pass's keys decide whether it was Return.
  const bool returned = ImGui::IsItemDeactivated() &&
                        std::any_of(keys_.begin(), keys_.end(), [](const gui::KeyEvent& e) {
                          return e.key == KeyCode::Return;
                        });
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  if (font) {
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
  }
  // Stored after InputText, so that what the user just typed does not look like a change by the
  // program in the next pass.
  field.shown = text;
  if (field.active)
    focused_ = std::string(name);
  else if (focused_ == name)
    focused_.clear();
  if (returned) pendingFocus_ = std::string(name);  // Return runs the line; typing goes on
}

// An empty name drops the focus at once; another name waits for its textField call.
void ImGuiGui::focusControl(std::string_view name) {
  if (name.empty()) {
    ImGui::ClearActiveID();
    focused_.clear();
    pendingFocus_.clear();
    return;
  }
  pendingFocus_ = std::string(name);
}

// Nothing here remembers the position: the scrolled and clamped value is returned, and has to come
// back as the argument in the next pass.
Vector2 ImGuiGui::beginScrollView(const gui::Rect& view, const gui::Rect& content,
                                  Vector2 position) {
  const gui::Rect v = toScreen(view);
  touch(v);
  const ImGuiIO& io = ImGui::GetIO();
  const bool inside = io.MousePos.x >= v.x && io.MousePos.x < v.x + v.width &&
                      io.MousePos.y >= v.y && io.MousePos.y < v.y + v.height;
  if (inside) {
    position.y -= io.MouseWheel * lineHeight(gui::Style{}) * 3;
    // Dragging moves the content with the pointer, but not while an item, such as a held button,
    // owns the press.
    if (ImGui::IsMouseDragging(0) && !ImGui::IsAnyItemActive()) position.y -= io.MouseDelta.y;
  }
  position.x = std::clamp(position.x, 0.0f, std::max(0.0f, content.width - view.width));
  // Content 500 high in a view of 300 scrolls by at most 200; content that fits stays at 0.
  position.y = std::clamp(position.y, 0.0f, std::max(0.0f, content.height - view.height));
  ImDrawList* list = drawList();
  list->PushClipRect({v.x, v.y}, {v.x + v.width, v.y + v.height}, true);
  // Content coordinates map as the content rectangle says: its corner shows at the view's.
  scrolls_.push_back({v, {v.x - content.x - position.x, v.y - content.y - position.y}});
  return position;
}

void ImGuiGui::endScrollView() {
  // An unmatched call must not pop the canvas's own clip rectangle.
  if (scrolls_.empty()) return;
  scrolls_.pop_back();
  drawList()->PopClipRect();
}

Vector2 ImGuiGui::measure(std::string_view text, const gui::Style& style) {
  gui::TextLayout layout =
      gui::layoutRichText(text, style.textColor, lineHeight(style), 0, measurer(style));
  return {layout.width, layout.height};
}

// Wraps by the same rule as label, so the height fits what label draws.
float ImGuiGui::heightFor(std::string_view text, const gui::Style& style, float width) {
  return gui::layoutRichText(text, style.textColor, lineHeight(style), style.wordWrap ? width : 0,
                             measurer(style))
      .height;
}

}  // namespace engine::sdl
