// The console overlay's logic, drawn through a fake GUI.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../../engine/support.h"
#include "engine/prefs/prefs.h"
#include "game/console/console_gui.h"
#include "game/console/fake_gui.h"

namespace {

using consoletest::FakeGui;
using engine::KeyCode;

// Each test calls make() first, then usually open() and type(), and reads the result from
// gui.drawn or from the overlay. Members are destroyed in reverse order, so the overlay goes
// before the backend, GUI and options it was built on, and the preference store goes last.
class ConsoleGuiTest : public testing::Test {
 protected:
  enginetest::TestWorld world;  // its preference store, in memory
  // A second call acts as a restart of the console: the backend and overlay are new, while world
  // keeps the stored preferences. The fake GUI and the recorded states are carried over as well,
  // so a test that checks states calls this once.
  void make(bool classic = false) {
    options.classicRegim = classic;
    overlay.reset();  // it holds on to the backend
    backend = std::make_unique<game::ConsoleBackend>(false, options.colors);
    overlay = std::make_unique<game::ConsoleGui>(*backend, options, gui);
    overlay->OnStateChanged += [this](bool open) { states.push_back(open); };
  }
  // One frame: the frame step, then one GUI pass with the keys pressed in it.
  void frame(const std::vector<KeyCode>& keys = {}, bool consoleKey = false, float dt = 1.0f / 60) {
    // The console key has two ways in. Here the flag goes to the frame step; a BackQuote in keys
    // is seen only while drawing. beginPass must come before Draw, because Draw reads the keys of
    // the current pass, and the tests read gui.drawn as the result of the last pass alone.
    overlay->Update(dt, consoleKey);
    gui.beginPass(keys);
    overlay->Draw();
  }
  // Opens the panel, lets it slide to the top and puts the focus in the field.
  void open() {
    frame({}, true);
    // At 1/60 s a frame, 40 frames give the slide about 0.67 s; the slide test below finds it
    // finished after 31. Stopping early would leave the panel partly above the screen.
    for (int i = 0; i < 40; ++i) frame();
    ASSERT_EQ(gui.focused, game::ConsoleGui::INPUT_FIELD_NAME);
  }
  void type(const std::string& text) {
    // The text is set directly, not through key presses. The frame after it draws the field and
    // the suggestions for the new text, which rows() then reads.
    overlay->setInput(text);
    frame();
  }
  // Drawn texts of the group rows and classic rows (labels and buttons drawn after the field).
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    bool afterField = false;
    // Relies on the drawing order: labels of the history come before the field and are skipped,
    // and what follows the field is taken as rows. An ENTER button counts as a row, a DEL button
    // does not.
    for (auto& d : gui.drawn) {
      afterField = afterField || d.kind == "field";
      if (afterField && (d.kind == "button" || d.kind == "label") && d.text != "DEL")
        out.push_back(d.text);
    }
    return out;
  }

  game::ConsoleOptions options;
  FakeGui gui;
  std::unique_ptr<game::ConsoleBackend> backend;
  std::unique_ptr<game::ConsoleGui> overlay;
  std::vector<bool> states;
};

// The start reads the setting and writes nothing (a store that cannot be written must not
// cost the console); a size set on the console is kept.
TEST_F(ConsoleGuiTest, WithoutAStoredSizeThePanelTakesAThirdAndStartsWithoutWriting) {
  make();
  EXPECT_FALSE(engine::Prefs::HasKey("tildeconsole.size"));
  open();
  EXPECT_FLOAT_EQ(overlay->rect().height, 1280.0f / 3);
  EXPECT_FLOAT_EQ(overlay->rect().y, 0);
  // Sizes change the share of the 1280 px height: 1 gives a third, 2 a half (640). A 7 lies
  // outside the 1,2,3 of the command's description, yet it is stored as typed and gives 960, three
  // quarters.
  backend->ExecuteLine("console.size 7");
  frame();
  EXPECT_FLOAT_EQ(overlay->rect().height, 960);
  EXPECT_EQ(engine::Prefs::GetString("tildeconsole.size"), "7");
  backend->ExecuteLine("console.size 2");
  frame();
  EXPECT_FLOAT_EQ(overlay->rect().height, 640);
}

TEST_F(ConsoleGuiTest, AStoredSizeIsUsedAndAnUnreadableOneCountsAsNone) {
  // Stored before make(), because the overlay reads the setting when it is built.
  engine::Prefs::SetString("tildeconsole.size", "2");
  make();
  EXPECT_EQ(overlay->consoleSize(), 2);
  // The text begins with a digit, but the whole of it must be a number. It is not cut down to 2;
  // the size falls back to 1, as with no setting.
  engine::Prefs::SetString("tildeconsole.size", "2; drop");
  make();
  EXPECT_EQ(overlay->consoleSize(), 1);
}

TEST_F(ConsoleGuiTest, TheSlideEndsAtTheTopAndClosingTakesEffectAtOnce) {
  make();
  frame();
  EXPECT_FALSE(overlay->drawConsole());
  EXPECT_TRUE(gui.drawn.empty());
  // The opening frame already reports the new state and moves the panel, but y is still negative,
  // so opening is gradual while its event is immediate.
  frame({}, true);
  EXPECT_EQ(states, std::vector<bool>{true});
  EXPECT_LT(overlay->rect().y, 0);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FLOAT_EQ(overlay->rect().y, 0);
  EXPECT_NE(gui.find("field", ""), nullptr);
  // Closing has no slide: the frame step handles the key before Draw runs, so this same frame
  // draws nothing.
  frame({}, true);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_TRUE(gui.drawn.empty());
}

TEST_F(ConsoleGuiTest, TheConsoleKeySeenWhileDrawingClosesThePanel) {
  make();
  open();
  // With the key arriving during the drawing pass, Draw drops the focus and stops before the
  // field. Otherwise the focused field could take the key as text. The closed state and its event
  // are checked after one more frame.
  frame({KeyCode::BackQuote});
  EXPECT_TRUE(gui.focused.empty());
  EXPECT_EQ(gui.find("field", ""), nullptr);  // nothing more drawn in that pass
  frame();
  EXPECT_FALSE(overlay->isOpen());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(ConsoleGuiTest, ARepeatedLineShowsOnceWithItsCount) {
  make();
  for (int i = 0; i < 3; ++i) backend->WriteLine("same");
  backend->WriteLine("other");
  ASSERT_EQ(overlay->messages().size(), 2u);
  // count holds the repeats after the first line. Three equal lines make one message with count 2,
  // drawn as "x2"; a different line starts a new message.
  EXPECT_EQ(overlay->messages()[0].count, 2);
  open();
  EXPECT_NE(gui.find("label", "same   x2"), nullptr);
  EXPECT_NE(gui.find("label", "other"), nullptr);
}

TEST_F(ConsoleGuiTest, ClearingEmptiesTheListButScrollingCountsEveryLineWritten) {
  make();
  for (int i = 0; i < 5; ++i) backend->WriteLine("line " + std::to_string(i));
  const float all = overlay->scrollPosition().y;
  EXPECT_FLOAT_EQ(all, 5 * 30.0f);  // one line of the 30 px label font each
  backend->ExecuteLine("console.clr");
  // The echo of console.clr is gone from the list too, but the scroll height has counted it: 150
  // px before, then 30 for the echo and 30 for "after" make 210.
  EXPECT_TRUE(overlay->messages().empty());
  backend->WriteLine("after");
  EXPECT_FLOAT_EQ(overlay->scrollPosition().y, all + 2 * 30.0f);  // the echo and "after"
}

TEST_F(ConsoleGuiTest, TheListAndTheScrollHeightFollowTheLinesTheBackendKeeps) {
  make();
  const size_t kept = game::ConsoleBackend::kMaxOutputLines;
  for (size_t i = 0; i < kept + 25; ++i) backend->WriteLine("line " + std::to_string(i));
  ASSERT_EQ(overlay->messages().size(), kept);
  EXPECT_EQ(overlay->messages().front().msg, "line 25");
  EXPECT_FLOAT_EQ(overlay->scrollPosition().y, float(kept) * 30.0f);
  open();
  EXPECT_NE(gui.find("label", "line " + std::to_string(kept + 24)), nullptr);
}

TEST_F(ConsoleGuiTest, GroupModeListsTheNextSegmentsInRegistrationOrder) {
  make();
  open();
  type("console.");
  // Rows show just the part after the typed "console.", not the full name.
  EXPECT_EQ(rows(), (std::vector<std::string>{"list", "fontSize", "btnScale", "size", "clr"}));
  EXPECT_EQ(overlay->currentSuggestion(), "list");
  type("console.list");
  // A complete command name has no further segment to offer, so the single row is the button that
  // runs it.
  EXPECT_EQ(rows(), std::vector<std::string>{"ENTER"});
  // A click is named by the button's text and must be set before the frame that draws the button.
  gui.clicks.insert("ENTER");
  frame();
  EXPECT_EQ(overlay->input(), "");
  EXPECT_EQ(backend->commandHistory().back(), "console.list");
  type("");
  const auto top = rows();
  // With empty input the top level is listed: a group keeps its dot, a command without one, such
  // as quit, stands as it is.
  EXPECT_EQ(top.at(0), "console.");
  EXPECT_NE(std::find(top.begin(), top.end(), "quit"), top.end());
}

// The group rows are drawn in a scroll view inside the panel, never below the field over the
// game; the history leaves the column free; walking down a long list scrolls it there.
TEST_F(ConsoleGuiTest, GroupSuggestionsStayInsideThePanelAndScrollThere) {
  make();
  for (int i = 0; i < 40; ++i)
    backend->RegisterCommand("probe.command" + std::to_string(i), this, [](auto&) {});
  backend->WriteLine("a probe line of the history");
  open();
  type("probe.");
  const engine::gui::Rect panel = overlay->rect();
  const engine::gui::Rect column = overlay->suggestionColumn();
  EXPECT_GE(column.y, panel.y);
  EXPECT_LE(column.y + column.height, panel.y + panel.height);
  EXPECT_GE(column.x, 0);
  EXPECT_LE(column.x + column.width, panel.x + panel.width);
  bool scrolled = false;
  for (auto& d : gui.drawn) {
    // Other scroll views may be drawn in the same pass; the one starting at the column's y is
    // taken as that of the suggestions.
    if (d.kind != "scroll" || d.rect.y != column.y) continue;
    scrolled = true;
    EXPECT_EQ(d.rect.height, column.height);
  }
  EXPECT_TRUE(scrolled) << "the rows are in a scroll view of the column";
  // All 40 rows are drawn even when they do not fit; the scroll view does the cutting.
  EXPECT_EQ(rows().size(), 40u);
  const consoletest::Drawn* history = gui.find("label", "a probe line of the history");
  ASSERT_NE(history, nullptr);
  EXPECT_LE(history->rect.x + history->rect.width, column.x) << "the history leaves the column";
  EXPECT_EQ(overlay->suggestionScroll().y, 0);
  for (int i = 0; i < 39; ++i) frame({KeyCode::DownArrow});
  // The factor 1.3 on the text height repeats the row spacing of the overlay's layout, so the two
  // have to change together. Row i then starts at i times this height inside the scroll view.
  const float rowHeight = gui.measure("Ag", overlay->suggestionStyle()).y * 1.3f;
  const float selectedTop = float(overlay->currentSuggestionIndex()) * rowHeight;
  EXPECT_GT(overlay->suggestionScroll().y, 0) << "a row far down is scrolled into view";
  // Together the two bounds say that the whole selected row is visible: the view starts no lower
  // than the row's top and ends no higher than its bottom.
  EXPECT_LE(overlay->suggestionScroll().y, selectedTop);
  EXPECT_GE(overlay->suggestionScroll().y + column.height, selectedTop + rowHeight);
}

TEST_F(ConsoleGuiTest, GroupTabTakesTheFirstRowAndPutsTheCursorAtTheEnd) {
  make();
  open();
  // Only "size" begins with "si", so Tab has one row to take, and it replaces the typed segment
  // while keeping "console.".
  type("console.si");
  frame({KeyCode::Tab});
  EXPECT_EQ(overlay->input(), "console.size");
  EXPECT_TRUE(!gui.drawn.empty() && gui.find("field", "console.size")->cursorToEnd);
  // A button pressed completes in the same way.
  type("console.");
  gui.clicks.insert("fontSize");
  frame();
  EXPECT_EQ(overlay->input(), "console.fontSize");
}

TEST_F(ConsoleGuiTest, TabWithoutASuggestionLeavesTheInput) {
  for (bool classic : {false, true}) {
    make(classic);
    open();
    type("zzz");
    frame({KeyCode::Tab});
    EXPECT_EQ(overlay->input(), "zzz") << classic;
    // The arrow may move the selection although no row exists; Tab must then not take a suggestion
    // from an empty list.
    frame({KeyCode::DownArrow});  // a selection with no rows under it
    frame({KeyCode::Tab});
    EXPECT_EQ(overlay->input(), "zzz") << classic;
  }
}

TEST_F(ConsoleGuiTest, ClassicModeGreysTheTypedPartAndShowsDescriptions) {
  make(true);
  open();
  type("console.s");
  const std::string grey = game::consoleColorTag(options.colors.suggestionGreyed);
  // The typed "console.s" is wrapped in the grey colour tag and the remaining "ize" follows
  // plainly. The description of a row not selected is drawn at half opacity.
  EXPECT_EQ(rows(), (std::vector<std::string>{grey + "console.s</color>ize", "Only 1,2,3"}));
  EXPECT_FLOAT_EQ(gui.find("label", "Only 1,2,3")->opacity, 0.5f);
  frame({KeyCode::DownArrow});
  // The pass with the arrow key changes the selection; this one draws the rows with it, the name
  // without grey and the description at full opacity.
  frame();
  EXPECT_EQ(rows(), (std::vector<std::string>{"console.size", "Only 1,2,3"}));
  EXPECT_FLOAT_EQ(gui.find("label", "Only 1,2,3")->opacity, 1.0f);
  EXPECT_EQ(overlay->currentSuggestion(), "console.size");
  frame({KeyCode::Tab});
  EXPECT_EQ(overlay->input(), "console.size");
  // Classic Tab without a selection cuts the nearest name after its next dot.
  frame({KeyCode::A});  // any other key clears the selection
  type("con");
  frame({KeyCode::Tab});
  EXPECT_EQ(overlay->input(), "console.");
  // After "console.s" the name has no further dot, so Tab now takes all of it, whereas "con"
  // stopped at "console.".
  type("console.s");
  frame({KeyCode::Tab});
  EXPECT_EQ(overlay->input(), "console.size");
}

TEST_F(ConsoleGuiTest, ReturnRunsTheInputAndArrowsWalkTheHistory) {
  make();
  open();
  type("console.size 2");
  frame({KeyCode::Return});
  EXPECT_EQ(overlay->input(), "");
  EXPECT_EQ(overlay->consoleSize(), 2);
  type("console.size 3");
  frame({KeyCode::Return});
  // Two steps up go from the newest line, size 3, to size 2. One step down returns to size 3, and
  // a further one keeps that text but resets the index to -1, meaning no history line is selected.
  frame({KeyCode::UpArrow});
  frame({KeyCode::UpArrow});
  EXPECT_EQ(overlay->input(), "console.size 2");
  frame({KeyCode::DownArrow});
  EXPECT_EQ(overlay->input(), "console.size 3");
  frame({KeyCode::DownArrow});
  EXPECT_EQ(overlay->input(), "console.size 3");
  EXPECT_EQ(overlay->commandHistoryIndex(), -1);
}

TEST_F(ConsoleGuiTest, AFailingLineBecomesAnErrorLineAndTheInputIsEmptied) {
  make();
  backend->RegisterCommand("boom", this, [](auto&) { throw std::runtime_error("bang"); });
  open();
  type("boom");
  frame({KeyCode::Return});
  type("console.size many");
  frame({KeyCode::Return});
  EXPECT_EQ(overlay->input(), "");
  const auto& out = backend->outputHistory();
  // The last three lines are the error of boom, the echo of the second command and its error, so
  // the first error is third from the end. A failed command still enters the command history.
  EXPECT_EQ(out[out.size() - 3], backend->errorPrefix() + "bang</color>");
  EXPECT_EQ(out.back(), backend->errorPrefix() + "'many' is not a valid int</color>");
  EXPECT_EQ(backend->commandHistory().back(), "console.size many");
}

TEST_F(ConsoleGuiTest, BadFontSizesAndScalesAreRefusedAndTheOldSizesKept) {
  make();
  open();
  for (const char* line : {"console.fontSize 0", "console.fontSize -5", "console.fontSize 100000",
                           "console.btnScale nan", "console.btnScale inf", "console.btnScale 0",
                           "console.btnScale -1", "console.btnScale 1e9"}) {
    type(line);
    frame({KeyCode::Return});
    // rfind with position 0 finds the prefix only at the very start, so 0 means the last output
    // line is an error. The 35 and 30 below are the sizes before any command.
    EXPECT_EQ(backend->outputHistory().back().rfind(backend->errorPrefix(), 0), 0u) << line;
    EXPECT_EQ(overlay->suggestionStyle().fontSize, 35) << line;
    EXPECT_EQ(overlay->skin().label.fontSize, 30) << line;
  }
  type("console.fontSize 20");
  frame({KeyCode::Return});
  EXPECT_EQ(overlay->skin().textField.fontSize, 28);
  EXPECT_EQ(overlay->suggestionActiveStyle().fontSize, 25);
  type("console.btnScale 2");
  frame({KeyCode::Return});
  // The scale applies to the suggestion style alone: 2 times 25 gives 50, and the active style
  // stays at 25.
  EXPECT_EQ(overlay->suggestionStyle().fontSize, 50);
  EXPECT_EQ(overlay->suggestionActiveStyle().fontSize, 25);
}

}  // namespace
