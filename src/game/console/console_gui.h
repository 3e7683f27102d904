#pragma once
// The developer console's overlay: a panel that slides down from the top of the screen on
// the console key, the written lines with repeat counts, a one-line input field with
// history, and under it either a list of completions with their descriptions (classic
// mode) or one button per next name segment with "DEL" and "ENTER" buttons (group mode,
// the default). It registers "console.fontSize", "console.btnScale", "console.size" and
// "console.clr" on the backend; the size step lives in the preference store under
// "tildeconsole.size".
#include <deque>
#include <string>
#include <vector>

#include "engine/gui/immediate_gui.h"
#include "game/console/console_backend.h"
#include "game/console/event.h"

namespace game {

struct ConsoleOptions {
  engine::KeyCode ConsoleKey = engine::KeyCode::BackQuote;
  float TweenTime = 0.4f;  // seconds of the opening slide
  bool LogHandler = true;  // the backend shows the engine's log
  bool classicRegim = false;
  // Label, button and text-field styles plus "suggestion", "suggestionActive", "img_box"
  // (its background is the line box) and "panel" (the panel's background, optional).
  engine::gui::Skin skin = defaultSkin();
  ConsoleColors colors;

  static engine::gui::Skin defaultSkin();
};

struct MsgData {
  std::string msg;
  int count = 0;  // repeats right after itself
};

class ConsoleGui {
 public:
  static constexpr const char* INPUT_FIELD_NAME = "ifield";
  static constexpr const char* kSizeKey = "tildeconsole.size";
  static constexpr int kMaxFontSize = 200;

  ConsoleGui(ConsoleBackend& backend, const ConsoleOptions& options,
             engine::gui::ImmediateGui& gui);
  ~ConsoleGui();
  ConsoleGui(const ConsoleGui&) = delete;
  ConsoleGui& operator=(const ConsoleGui&) = delete;

  // Every frame: the toggle (the console key went down this frame, or the key was seen
  // while drawing) and the slide, over `deltaTime` seconds.
  void Update(float deltaTime, bool consoleKeyDown);
  // Every GUI pass.
  void Draw();

  void SetSize(int size);
  // Throws std::invalid_argument (and keeps the sizes) outside 1..kMaxFontSize.
  void SetFontSize(int size);
  // Throws std::invalid_argument (and keeps the size) for a scale that is not a positive
  // finite number or takes the suggestion font outside 1..kMaxFontSize.
  void SetCommandButonScale(float scale);
  void Clear();

  // Raised with true when the panel opens and false when it closes.
  ConsoleEvent<bool> OnStateChanged;

  bool isOpen() const { return m_consoleShown; }
  bool drawConsole() const { return drawConsole_; }
  int consoleSize() const { return consoleSize_; }
  float ConsoleHeight() const;
  float closedPosition() const { return -(ConsoleHeight() + 20); }
  const engine::gui::Rect& rect() const { return rect_console; }
  engine::gui::Rect inputFieldRect() const;
  // Group mode: the suggestion buttons' column, inside the panel at its right (they scroll
  // there), so nothing is drawn over the game below the field; the history keeps the rest.
  engine::gui::Rect suggestionColumn() const;
  engine::Vector2 suggestionScroll() const { return suggestionScroll_; }
  const std::deque<MsgData>& messages() const { return msgHistory; }
  engine::Vector2 scrollPosition() const { return consoleScrollPosition; }
  int currentSuggestionIndex() const { return currentSuggestionIndex_; }
  const std::string& currentSuggestion() const { return currentSuggestion_; }
  int commandHistoryIndex() const { return currentCommandHistoryIndex; }
  const std::string& input() const { return console_input; }
  void setInput(std::string text) { console_input = std::move(text); }
  const engine::gui::Style& suggestionStyle() const { return suggestionStyle_; }
  const engine::gui::Style& suggestionActiveStyle() const { return suggestionActiveStyle_; }
  const engine::gui::Skin& skin() const { return skin_; }

  // Classic Tab: the nearest name to the first word, cut after its next ".".
  void AutoComplete(const std::string& input);
  // Group Tab: the current suggestion replaces the input's last segment.
  void AutoComplete2();

 private:
  void OnWriteLine(const std::string& line);
  void ScrollToBottom();
  float totalHeight();
  void execute(const std::string& line);
  void drawHistory();
  bool handleKeys();  // false when the panel is to close and nothing more is drawn
  void loadHistoryLine();
  void drawInput();
  void drawClassicList(engine::Vector2 anchor);
  void drawGroupButtons();
  std::vector<std::string> suggestions() const;
  float screenWidth() const { return gui_.screenSize().x; }
  float historyWidth() const;

  ConsoleOptions m_options;
  engine::gui::Skin skin_;
  ConsoleBackend& m_backend;
  engine::gui::ImmediateGui& gui_;

  bool m_consoleShown = false;
  bool drawConsole_ = false;
  bool consoleWasOpened = false;
  bool InputToggleConsole = false;
  bool GUIToggleConsole = false;
  bool moveCursorToEnd = false;
  int consoleSize_ = 1;
  float m_lerpTime = 0;
  float console_currentPosition = 0;
  float console_targetPosition = 0;
  engine::gui::Rect rect_console;
  engine::Vector2 consoleScrollPosition;
  engine::Vector2 suggestionScroll_;
  std::string scrolledFor_;  // the input the suggestion scroll belongs to
  int currentSuggestionIndex_ = -1;
  std::string currentSuggestion_;
  int currentCommandHistoryIndex = -1;
  std::string console_input;
  engine::gui::Style suggestionStyle_, suggestionActiveStyle_, img_box, panelStyle_;
  std::string greycolorstr;
  std::deque<MsgData> msgHistory;  // as many as the backend keeps
  int lineSubscription_ = 0;

  // Heights of the backend's output lines, kept for one width and font size.
  std::deque<float> lineHeights_;
  size_t heightsDropped_ = 0;  // the backend's dropped-line count they follow
  double lineHeightsSum_ = 0;  // double: lines are added and dropped for a whole run
  float heightsWidth_ = -1, heightsFont_ = -1;
};

}  // namespace game
