/*
 * Draws the console overlay and turns keys and clicks into lines for the backend. Update handles
 * opening, closing and the slide, and sets the rectangle that Draw then uses. Draw shows the
 * history first, then handles keys, then draws the input field with its suggestions. A selection
 * made while drawing is kept in currentSuggestion_ for the keys of the next Draw. Lines come back
 * through the backend's OnWriteLine and are folded into msgHistory, while the scroll height is
 * measured from the backend's own output history.
 */
#include "game/console/console_gui.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "engine/prefs/prefs.h"

namespace game {

using engine::Color;
using engine::KeyCode;
using engine::Vector2;
using engine::gui::Rect;
using engine::gui::Style;

// The constructor looks up the four custom styles by these exact names; a skin without one of them
// leaves that style at its default.
engine::gui::Skin ConsoleOptions::defaultSkin() {
  engine::gui::Skin skin;
  skin.label.textColor = Color(0.93f, 0.93f, 0.93f);
  skin.label.wordWrap = true;
  skin.button.textColor = Color::white();
  skin.button.background = Color(0.22f, 0.24f, 0.3f, 0.95f);
  skin.button.hoverBackground = Color(0.32f, 0.35f, 0.44f, 0.95f);
  skin.textField.textColor = Color::white();
  skin.textField.background = Color(0.08f, 0.09f, 0.12f, 0.95f);
  Style suggestion;
  suggestion.textColor = Color(0.85f, 0.9f, 1.0f);
  suggestion.background = Color(0.06f, 0.08f, 0.13f, 0.92f);
  suggestion.hoverBackground = Color(0.2f, 0.26f, 0.4f, 0.95f);
  Style active = suggestion;
  active.textColor = Color(1.0f, 0.86f, 0.3f);
  active.background = Color(0.3f, 0.26f, 0.12f, 0.95f);
  Style box;
  box.background = Color(0, 0, 0, 0);  // the panel below shows through
  Style panel;
  panel.background = Color(0.02f, 0.03f, 0.06f, 0.86f);
  skin.customStyles = {
      {"suggestion", suggestion}, {"suggestionActive", active}, {"img_box", box}, {"panel", panel}};
  return skin;
}

namespace {

// The whole text must be a number: "2" gives 2, while "2x" or an empty text gives 0. The
// constructor clamps the result to 1..3, so 0 ends up as the smallest size.
int storedSize() {
  std::string text;
  try {
    text = engine::Prefs::GetString(ConsoleGui::kSizeKey);
  } catch (const std::exception&) {
    return 0;  // a store that cannot be read: the default size
  }
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

size_t countOf(const std::string& text, char c) {
  return size_t(std::count(text.begin(), text.end(), c));
}

}  // namespace

ConsoleGui::ConsoleGui(ConsoleBackend& backend, const ConsoleOptions& options,
                       engine::gui::ImmediateGui& gui)
    : m_options(options), skin_(options.skin), m_backend(backend), gui_(gui) {
  if (const Style* s = skin_.find("suggestion")) suggestionStyle_ = *s;
  if (const Style* s = skin_.find("suggestionActive")) suggestionActiveStyle_ = *s;
  if (const Style* s = skin_.find("img_box")) img_box = *s;
  if (const Style* s = skin_.find("panel")) panelStyle_ = *s;
  greycolorstr = consoleColorTag(m_options.colors.suggestionGreyed);
  // Set before the positions and the rectangle below, since ConsoleHeight() depends on it.
  consoleSize_ = std::clamp(storedSize(), 1, 3);  // read, not written again
  console_currentPosition = console_targetPosition = closedPosition();
  rect_console = {0, console_currentPosition, screenWidth(), ConsoleHeight()};
  SetFontSize(30);
  m_backend.RegisterVariable<int>([this](int v) { SetFontSize(v); }, this, "console.fontSize", "");
  m_backend.RegisterVariable<float>([this](float v) { SetCommandButonScale(v); }, this,
                                    "console.btnScale", "");
  m_backend.RegisterVariable<int>([this](int v) { SetSize(v); }, this, "console.size",
                                  "Only 1,2,3");
  m_backend.RegisterCommand(
      "console.clr", this, [this](const auto&) { Clear(); }, "");
  // Last: a constructor that throws runs no destructor, and the backend must not keep a
  // line handler into a console that was never made.
  lineSubscription_ = m_backend.OnWriteLine +=
      [this](const std::string& line) { OnWriteLine(line); };
}

// The callbacks captured this, so they have to be taken out here, and the backend must outlive the
// console. The names and the owner must match those used in the constructor.
ConsoleGui::~ConsoleGui() {
  m_backend.OnWriteLine.remove(lineSubscription_);
  for (const char* name : {"console.fontSize", "console.btnScale", "console.size"})
    m_backend.UnregisterVariable(name, this);
  m_backend.RemoveCommandIfExists("console.clr", this);
}

// Size 1 falls to the default case. A screen 1200 high gives 400, 600 or 900 for sizes 1, 2 and 3.
float ConsoleGui::ConsoleHeight() const {
  const float h = gui_.screenSize().y;
  switch (consoleSize_) {
    case 2:
      return h / 2;
    case 3:
      return h * 3 / 4;
    default:
      return h / 3;
  }
}

// The 110 leaves room for the DEL button of drawGroupButtons: on a screen 800 wide the field ends
// at 695 and the button runs from 700 to 790.
Rect ConsoleGui::inputFieldRect() const {
  return {5, rect_console.y + rect_console.height + 5, screenWidth() - 110, 50};
}

// Takes 42% of the screen up to 360: a width of 800 gives a column of 336 starting at 459, a width
// of 1000 gives 360 starting at 635.
Rect ConsoleGui::suggestionColumn() const {
  const float width = std::min(screenWidth() * 0.42f, 360.0f);
  return {screenWidth() - width - 5, rect_console.y + 5, width,
          std::max(rect_console.height - 10, 0.0f)};
}

// Lines wrap 5 short of the suggestion column, or use the full width in the classic layout, which
// has no column. totalHeight() measures again when this value changes.
float ConsoleGui::historyWidth() const {
  return m_options.classicRegim ? screenWidth() : suggestionColumn().x - 5;
}

// The size in use is clamped, the stored text is not: 9 shows size 3 and stores "9", which the
// constructor clamps again when it is read. The new height reaches rect_console with the next
// Update.
void ConsoleGui::SetSize(int size) {
  consoleSize_ = std::clamp(size, 1, 3);
  // A setting that cannot be written costs the setting, not the console.
  try {
    engine::Prefs::SetString(kSizeKey, std::to_string(size));
  } catch (const std::exception& error) {
    m_backend.ReportFailure(std::string("console.size: the size is not kept: ") + error.what());
  }
}

// Checked before anything is assigned, so a refused size changes no style. Size 12 gives labels
// and buttons 12, suggestions 17 and the input field 16 (16.8 rounded down). It also replaces a
// suggestion size set by SetCommandButonScale.
void ConsoleGui::SetFontSize(int size) {
  if (size < 1 || size > kMaxFontSize) {
    throw std::invalid_argument(
        fmt::format("console.fontSize: {} is not a font size; use 1 to {}", size, kMaxFontSize));
  }
  const float n = float(size);
  suggestionStyle_.fontSize = suggestionActiveStyle_.fontSize = n + 5;
  skin_.label.fontSize = skin_.button.fontSize = n;
  skin_.textField.fontSize = std::floor(n * 1.4f);
}

void ConsoleGui::SetCommandButonScale(float scale) {
  // A scale that is not finite counts as size 0, which gives the error message a plain number to
  // show.
  const float size = std::isfinite(scale) ? std::floor(suggestionStyle_.fontSize * scale) : 0;
  if (!std::isfinite(scale) || scale <= 0 || size < 1 || size > float(kMaxFontSize)) {
    throw std::invalid_argument(fmt::format(
        "console.btnScale: {} would make the suggestion font {}; it must stay within 1 to {}",
        scale, size, kMaxFontSize));
  }
  suggestionStyle_.fontSize = size;
}

// Clears the lines shown here, not the backend's output history. For "console.clr" the echoed
// command line was written before the command ran, so it goes too.
void ConsoleGui::Clear() {
  msgHistory.clear();
}

// A line equal to the one before it adds no entry but raises its count, which starts at 0 and so
// holds the repeats after the first. The backend has stored the line before this call, so
// ScrollToBottom already measures it.
void ConsoleGui::OnWriteLine(const std::string& line) {
  if (!msgHistory.empty() && msgHistory.back().msg == line)
    ++msgHistory.back().count;
  else
    msgHistory.push_back({line, 0});
  if (msgHistory.size() > ConsoleBackend::kMaxOutputLines) msgHistory.pop_front();
  ScrollToBottom();
}

// Sums the wrapped heights of the backend's lines without measuring all of them each time.
// lineHeights_ runs parallel to outputHistory(): heights of dropped lines leave at the front, new
// lines are measured at the back. With 1000 heights cached and three more lines written, three are
// removed and three measured. A new width or label font starts the cache over.
float ConsoleGui::totalHeight() {
  const auto& lines = m_backend.outputHistory();
  for (; heightsDropped_ < m_backend.outputLinesDropped(); ++heightsDropped_) {
    // These lines were dropped before they were measured; the counter still has to move past them
    // to stay in step.
    if (lineHeights_.empty()) continue;
    lineHeightsSum_ -= lineHeights_.front();
    lineHeights_.pop_front();
  }
  const float width = historyWidth();
  if (width != heightsWidth_ || skin_.label.fontSize != heightsFont_ ||
      lineHeights_.size() > lines.size()) {
    lineHeights_.clear();
    lineHeightsSum_ = 0;
    heightsWidth_ = width;
    heightsFont_ = skin_.label.fontSize;
  }
  for (size_t i = lineHeights_.size(); i < lines.size(); ++i) {
    lineHeights_.push_back(gui_.heightFor(lines[i], skin_.label, width));
    lineHeightsSum_ += lineHeights_.back();
  }
  return static_cast<float>(lineHeightsSum_);
}

void ConsoleGui::ScrollToBottom() {
  consoleScrollPosition = {0, totalHeight()};
}

void ConsoleGui::execute(const std::string& line) {
  // A failing line must not end the GUI pass: it becomes an error line.
  try {
    m_backend.ExecuteLine(line);
  } catch (const std::exception& error) {
    m_backend.ReportFailure(error.what());
  } catch (...) {
    m_backend.ReportFailure("the line failed with an unknown error");
  }
}

// Runs before Draw. The toggle comes either from the key passed in or from GUIToggleConsole, which
// handleKeys sets during Draw, so a console closed from the input field starts closing one Update
// later. Both flags are cleared together, so that two requests at once toggle only once.
void ConsoleGui::Update(float deltaTime, bool consoleKeyDown) {
  // The open position, which holds once the slide is over; while it runs, the rectangle is
  // replaced below.
  rect_console = {0, 0, screenWidth(), ConsoleHeight()};
  // True for the one Update that opens the console and the drawing that follows it. handleKeys
  // then ignores the console key, which would otherwise close it at once, and drawInput sets the
  // focus.
  consoleWasOpened = false;
  InputToggleConsole = consoleKeyDown;
  if (InputToggleConsole || GUIToggleConsole) {
    InputToggleConsole = GUIToggleConsole = false;
    if (m_consoleShown) {
      m_lerpTime = 0;
      m_consoleShown = false;
      console_targetPosition = closedPosition();
      OnStateChanged(false);
    } else {
      console_targetPosition = 0;
      // Called before m_consoleShown is set, while the closing branch calls it after clearing the
      // flag, so a handler finds the flag false in both cases.
      OnStateChanged(true);
      m_consoleShown = true;
      m_lerpTime = 0;
      console_input.clear();
      consoleWasOpened = true;
      ScrollToBottom();
    }
  }
  const float tween = m_options.TweenTime;
  if (m_lerpTime < tween - 0.01f) {
    m_lerpTime = std::clamp(m_lerpTime + deltaTime, 0.0f, tween);
    // Each step covers a growing share of the distance left, so the speed depends on the frame
    // rate. With a TweenTime of 0.5, steps of 0.1 and a start at -400, the position goes to -320,
    // -192 and -76.8; a share of 1 lands on the target.
    console_currentPosition +=
        (console_targetPosition - console_currentPosition) * (m_lerpTime / tween);
    rect_console = {0, console_currentPosition, screenWidth(), ConsoleHeight()};
    const float closed = closedPosition();
    drawConsole_ = std::fabs(console_currentPosition - closed) > 1e-6f * std::fabs(closed);
  }
}

// handleKeys comes before drawInput, so the field and the list show the text as the keys left it.
// When the console key was pressed, the rest of the pass is skipped.
void ConsoleGui::Draw() {
  if (!drawConsole_) return;
  if (!m_consoleShown) return;
  drawHistory();
  if (!m_consoleShown || !handleKeys()) return;
  drawInput();
}

void ConsoleGui::drawHistory() {
  const Rect view = rect_console;
  if (panelStyle_.background.a > 0) gui_.image(view, panelStyle_);
  const Rect content{view.x, view.y, historyWidth() - 10, totalHeight()};
  consoleScrollPosition = gui_.beginScrollView(view, content, consoleScrollPosition);
  // Lines are laid out upwards from the newest. Taking the larger height keeps a short history at
  // the bottom: in a view 400 high with 60 of content, a last line of height 20 is placed at 380.
  float y = std::max(view.height, content.height);
  const float width = historyWidth();
  for (auto it = msgHistory.rbegin(); it != msgHistory.rend(); ++it) {
    std::string text = it->msg;
    if (it->count > 0) text += "   x" + std::to_string(it->count);
    const float h = gui_.heightFor(text, skin_.label, width);
    y -= h;
    // Rows outside the view are skipped with a margin of 1. Rows below it are passed over, since
    // older ones may still be visible; the first row above it ends the loop.
    if (y + h < consoleScrollPosition.y - 1 || y > consoleScrollPosition.y + view.height + 1) {
      if (y + h < consoleScrollPosition.y) break;  // older lines are further up still
      continue;
    }
    gui_.image({0, y, width, h}, img_box);
    gui_.label({0, y, content.width, h}, text, skin_.label);
  }
  gui_.endScrollView();
}

// Returns false only when the console key asked to close. An index of -1 means that nothing is
// selected; the arrows move through the suggestions or the command history depending on which
// index is set. Upper bounds are not checked here: loadHistoryLine clamps the history index, and
// the drawing code resets a suggestion index past the end.
bool ConsoleGui::handleKeys() {
  for (engine::gui::KeyEvent& event : gui_.keyEvents()) {
    if (event.used) continue;
    if (!consoleWasOpened && event.key == m_options.ConsoleKey) {
      gui_.focusControl("");
      GUIToggleConsole = true;
      event.used = true;
      return false;
    }
    // The remaining keys act only while the input field has the focus.
    if (gui_.focusedControl() != INPUT_FIELD_NAME) continue;
    switch (event.key) {
      case KeyCode::Return:
        event.used = true;
        if (currentSuggestionIndex_ == -1) {
          if (!console_input.empty()) execute(console_input);
        } else {
          if (!currentSuggestion_.empty()) execute(currentSuggestion_);
          currentSuggestion_.clear();
          currentSuggestionIndex_ = -1;
        }
        console_input.clear();
        ScrollToBottom();
        break;
      // Uses the suggestion left by the previous Draw, because this one has not drawn its list
      // yet. The classic layout takes over a selected name whole; without a selection it completes
      // up to the next dot. The other layout adds one segment at a time.
      case KeyCode::Tab:
        event.used = true;
        if (currentSuggestionIndex_ == -1) {
          if (m_options.classicRegim)
            AutoComplete(console_input);
          else
            AutoComplete2();
        } else if (m_options.classicRegim) {
          if (!currentSuggestion_.empty()) console_input = currentSuggestion_;
        } else {
          AutoComplete2();
        }
        moveCursorToEnd = true;
        break;
      case KeyCode::DownArrow:
        event.used = true;
        if (currentCommandHistoryIndex == -1) {
          ++currentSuggestionIndex_;
        } else {
          --currentCommandHistoryIndex;
          loadHistoryLine();
          moveCursorToEnd = true;
        }
        break;
      case KeyCode::UpArrow:
        event.used = true;
        // From the first suggestion this goes back to -1, after which the next press walks the
        // command history.
        if (currentSuggestionIndex_ == -1) {
          ++currentCommandHistoryIndex;
          loadHistoryLine();
          moveCursorToEnd = true;
        } else {
          --currentSuggestionIndex_;
          currentCommandHistoryIndex = -1;
        }
        break;
      // Another key is taken as typing, which ends both selections.
      default:
        currentSuggestionIndex_ = -1;
        currentCommandHistoryIndex = -1;
        break;
    }
  }
  return true;
}

// Index 0 is the newest line: with three lines, 0 loads history[2] and 2 loads history[0]. Going
// past the oldest stays on it. At -1 the input keeps its text.
void ConsoleGui::loadHistoryLine() {
  const auto& history = m_backend.commandHistory();
  const int count = int(history.size());
  currentCommandHistoryIndex = std::clamp(currentCommandHistoryIndex, -1, count - 1);
  if (count == 0 || currentCommandHistoryIndex == -1) return;
  console_input = history[size_t(count - 1 - currentCommandHistoryIndex)];
}

void ConsoleGui::drawInput() {
  Rect field = inputFieldRect();
  const Vector2 textSize = gui_.measure(console_input, skin_.textField);
  if (textSize.x > field.width) field.width = textSize.x + 10;
  gui_.textField(INPUT_FIELD_NAME, field, console_input, skin_.textField, moveCursorToEnd);
  moveCursorToEnd = false;
  // Measured again, because the text field may just have changed console_input.
  const Vector2 anchor{field.x, field.y + gui_.measure(console_input, skin_.textField).y + 5};
  if (m_options.classicRegim)
    drawClassicList(anchor);
  else
    drawGroupButtons();
  if (consoleWasOpened) gui_.focusControl(INPUT_FIELD_NAME);
}

std::vector<std::string> ConsoleGui::suggestions() const {
  std::vector<std::string> names;
  // Removed names stay in the trie; only names still registered are offered.
  for (const auto& entry : m_backend.commandsTrie().GetByPrefix(console_input))
    if (m_backend.masterDictionary().ContainsKey(entry.Key)) names.push_back(entry.Key);
  return names;
}

// Names are drawn one per row, with the typed part greyed and the rest plain. An index past the
// end returns to the first row: with three names, moving down from index 2 selects 0.
void ConsoleGui::drawClassicList(Vector2 anchor) {
  currentSuggestion_.clear();  // set again by the selected row
  if (console_input.empty()) return;
  const std::vector<std::string> names = suggestions();
  if (currentSuggestionIndex_ > int(names.size()) - 1) currentSuggestionIndex_ = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The names come from a lookup by console_input as prefix, so each is at least that long and
    // substr stays in range.
    const std::string greyed =
        greycolorstr + console_input + "</color>" + name.substr(console_input.size());
    const Vector2 size = gui_.measure(greyed, suggestionStyle_);
    const Rect row{anchor.x, anchor.y + float(i) * size.y, size.x, size.y};
    const bool selected = int(i) == currentSuggestionIndex_;
    if (selected) {
      currentSuggestion_ = name;
      gui_.label(row, name, suggestionActiveStyle_);
    } else {
      gui_.label(row, greyed, suggestionStyle_);
    }
    const ConsoleBackend::CommandPtr* command = m_backend.masterDictionary().Find(name);
    if (command && !(*command)->description().empty()) {
      const std::string& description = (*command)->description();
      const Vector2 d = gui_.measure(description, suggestionStyle_);
      gui_.label({row.x + row.width + 5, row.y, d.x, d.y}, description, suggestionStyle_,
                 selected ? 1.0f : 0.5f);
    }
  }
}

// Offers the next dotted segment instead of whole names. The input "con" has one part, so
// "console.size" and "console.clr" share the row "console."; the input "console." has two parts
// and gives the rows "size" and "clr". The trailing dot marks a group that goes on.
void ConsoleGui::drawGroupButtons() {
  currentSuggestion_.clear();  // set again by the first and the selected row
  const float width = screenWidth();
  if (gui_.button({width - 100, rect_console.y + rect_console.height + 5, 90, 50}, "DEL",
                  skin_.button))
    console_input.clear();
  const size_t parts = countOf(console_input, '.') + 1;
  const std::vector<std::string> names = suggestions();
  if (currentSuggestionIndex_ > int(names.size()) - 1) currentSuggestionIndex_ = 0;
  std::vector<std::string> texts;
  bool complete = false;  // the input names a command: ENTER runs it
  std::set<std::string> shown;
  for (const std::string& name : names) {
    // Each name starts with the input, so equal length means the same name.
    if (name.size() == console_input.size()) {
      complete = true;
      break;
    }
    const std::vector<std::string> segments = [&] {
      std::vector<std::string> out;
      size_t start = 0;
      while (true) {
        size_t dot = name.find('.', start);
        out.push_back(name.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) return out;
        start = dot + 1;
      }
    }();
    std::string text = parts - 1 < segments.size() ? segments[parts - 1] : std::string();
    if (segments.size() > parts) text += ".";
    // The set keeps one row for each text, and the vector keeps the order in which they were first
    // met.
    if (shown.insert(text).second) texts.push_back(std::move(text));
  }
  if (!complete && texts.empty()) return;

  const Rect column = suggestionColumn();
  const float rowHeight = gui_.measure("Ag", suggestionStyle_).y * 1.3f;
  const float rows = complete ? 1 : float(texts.size());
  const Rect content{0, 0, column.width, rows * rowHeight};
  if (scrolledFor_ != console_input) {  // a new list starts at its top
    scrolledFor_ = console_input;
    suggestionScroll_ = {0, 0};
  }
  if (currentSuggestionIndex_ >= 0 && !complete) {  // keep the selected row in view
    const float top = float(currentSuggestionIndex_) * rowHeight;
    suggestionScroll_.y = std::clamp(suggestionScroll_.y, top + rowHeight - column.height, top);
  }
  if (panelStyle_.background.a > 0) gui_.image(column, panelStyle_);
  suggestionScroll_ = gui_.beginScrollView(column, content, suggestionScroll_);
  if (complete) {
    const float side = gui_.measure("ENTER", suggestionStyle_).x;
    if (gui_.button({0, 0, side, side}, "ENTER", suggestionStyle_) && !console_input.empty()) {
      execute(console_input);
      console_input.clear();
      ScrollToBottom();
    }
  }
  for (size_t i = 0; i < texts.size() && !complete; ++i) {
    const std::string& text = texts[i];
    const Vector2 size = gui_.measure(text, suggestionStyle_);
    const Rect rect{0, float(i) * rowHeight, std::min(size.x, column.width), rowHeight};
    const int row = int(i);
    // Without a selection, Tab takes the first row.
    if (row == 0) currentSuggestion_ = text;
    if (row == currentSuggestionIndex_) {
      currentSuggestion_ = text;
      gui_.label(rect, text, suggestionActiveStyle_);
    } else if (gui_.button(rect, text, suggestionStyle_)) {
      currentSuggestion_ = text;
      // Changes console_input while the rows are still being drawn; texts holds its own copies, so
      // the loop is not disturbed.
      AutoComplete2();
    }
  }
  gui_.endScrollView();
}

// Completes the first word up to its next dot. If the lookup finds "console.size", then "con" and
// "console" both become "console.", and "console." becomes the full name.
void ConsoleGui::AutoComplete(const std::string& input) {
  const std::vector<std::string> pieces = splitDroppingEmpty(input);
  if (pieces.empty()) return;
  const std::string& typed = pieces[0];
  const auto found = m_backend.masterDictionary().AutoCompleteLookup(typed);
  // Only a name that goes on from what was typed is a completion.
  if (!found || (*found)->name().compare(0, typed.size(), typed) != 0) return;
  const std::string& name = (*found)->name();
  const size_t dot = name.find('.', std::max<size_t>(typed.size(), 1));
  const std::string cut = dot == std::string::npos ? name : name.substr(0, dot + 1);
  // A group name must not replace a longer input: "con size 5" has 10 characters and "console."
  // only 8, so the text stays.
  if (cut.size() < input.size() && cut.back() == '.') return;
  console_input = cut;
}

// Replaces what follows the last dot: "console.fo" with the suggestion "fontSize" becomes
// "console.fontSize". Without a dot the suggestion replaces the whole input.
void ConsoleGui::AutoComplete2() {
  if (currentSuggestion_.empty()) return;  // nothing to complete with
  const size_t dot = console_input.rfind('.');
  if (dot == std::string::npos) {
    console_input = currentSuggestion_;
  } else {
    console_input = std::string(trimEnd(std::string_view(console_input).substr(0, dot))) + "." +
                    currentSuggestion_;
  }
  // Cleared so that a second Tab before the next drawing does not complete again with a used
  // segment.
  currentSuggestion_.clear();
  moveCursorToEnd = true;
}

}  // namespace game
