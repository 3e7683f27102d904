// The console backend: registration, typed lines, splitting, log capture and listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "game/console/console_backend.h"

namespace {

using game::ConsoleBackend;

// Drives a ConsoleBackend with typed lines and checks what it writes, what its history records and
// which callbacks run. The fixture's backend does not follow the engine's log. It holds one int
// variable whose setter stores into the fixture, and a listener gathers the written lines so that
// a test can drain them after each step. Commands and variables are registered under a name and an
// owner address and are removed by the same pair. The last tests build their own backends, for log
// capture, the output limit and the listing.
class BackendTest : public testing::Test {
 protected:
  BackendTest() : backend(false) {
    backend.RegisterVariable<int>([this](int v) { size = v; }, this, "console.size", "Only 1,2,3");
    backend.OnWriteLine += [this](const std::string& line) { lines.push_back(line); };
  }
  // The lines written since the last call.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  // Without the "[CMD]: line" echo.
  std::vector<std::string> run(const std::string& line) {
    // Drops lines left from earlier steps, so the result belongs to this line alone.
    take();
    backend.ExecuteLine(line);
    auto out = take();
    // The echo is removed only on an exact match with the typed text, spaces included; any other
    // first line stays in the result and shows up in the comparison.
    if (!out.empty() && out.front() == backend.commandPrefix() + line + "</color>")
      out.erase(out.begin());
    return out;
  }

  ConsoleBackend backend;
  std::vector<std::string> lines;
  int size = 0;
};

TEST_F(BackendTest, ExtraSpacesAroundAValueStillSetItAndTheHistoryKeepsTheLine) {
  const std::string typed = "   console.size    2   ";
  // The value reaches the setter as a bare 2, while the history holds the text with all its
  // spaces.
  EXPECT_EQ(run(typed), (std::vector<std::string>{"console.size has been set to 2"}));
  EXPECT_EQ(size, 2);
  EXPECT_EQ(backend.commandHistory().back(), typed);
}

TEST_F(BackendTest, ExtraValuesAreDroppedWithAWarningAndNothingIsSet) {
  EXPECT_EQ(run("console.size 2 3"),
            (std::vector<std::string>{"Warning: 1additional parameters will be dropped:", "\"3\"",
                                      "console.size is set to 2"}));
  // size starts at 0, so 0 here proves the setter was not called, although the last message names
  // the 2.
  EXPECT_EQ(size, 0);
}

TEST_F(BackendTest, TheNameAloneWritesNothingAndABlankLineIsNotEvenRecorded) {
  EXPECT_TRUE(run("console.size").empty());
  // The count is 1 because the name alone is recorded even though it writes nothing; the two blank
  // lines below must leave it at 1.
  EXPECT_EQ(backend.commandHistory().size(), 1u);
  backend.ExecuteLine("    ");
  backend.ExecuteLine("");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(backend.commandHistory().size(), 1u);
}

// The failure is an error of the engine's log (which a console that follows the log shows
// as its error line); this console does not follow it, so it writes the error line itself.
TEST_F(BackendTest, AnUnknownWordIsAnErrorOfTheLogAndTheLineIsRecorded) {
  std::vector<engine::LogMessage> log;
  // The log is one instance shared by the whole process, and this listener holds a reference to
  // the local vector. It has to be unsubscribed before the vector goes out of scope, or a later
  // message would write into a dead object.
  auto id =
      engine::Log::instance().subscribe([&](const engine::LogMessage& m) { log.push_back(m); });
  EXPECT_EQ(run("nosuch thing 1"),
            (std::vector<std::string>{backend.errorPrefix() +
                                      "Unrecognised command or variable name: nosuch</color>"}));
  // Comes before the ASSERT below, which returns from the test when it fails and would leave the
  // listener subscribed.
  engine::Log::instance().unsubscribe(id);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].severity, engine::Severity::Error);
  EXPECT_EQ(log[0].text, "Unrecognised command or variable name: nosuch");
  EXPECT_EQ(backend.failedLines(), 1);
  EXPECT_EQ(backend.commandHistory().back(), "nosuch thing 1");
}

TEST_F(BackendTest, ValuesConvertStrictlyAndAFailureLeavesTheLineRecorded) {
  struct Case {
    const char* text;
    bool converts;
    int value;
  };
  // The leading Case{...} gives the list its element type, which bare braces alone could not. The
  // refused texts cover trailing letters, a fraction, a hex prefix, a number too big for a 32-bit
  // int, a doubled sign and a sign without digits.
  for (const Case& c : {Case{"7", true, 7},
                        {"-3", true, -3},
                        {"+4", true, 4},
                        Case{"2abc", false, 0},
                        {"2.5", false, 0},
                        {"0x10", false, 0},
                        {"99999999999", false, 0},
                        {"++1", false, 0},
                        {"-", false, 0}}) {
    // Reset on each pass, so that a value set by an earlier case cannot pass for this one's
    // result.
    size = 0;
    const std::string line = std::string("console.size ") + c.text;
    if (c.converts) {
      run(line);
      EXPECT_EQ(size, c.value) << c.text;
    } else {
      // The conversion error leaves ExecuteLine itself, so a caller has to be ready to catch it.
      EXPECT_THROW(backend.ExecuteLine(line), game::ConsoleConversionError) << c.text;
      EXPECT_EQ(size, 0) << c.text;
    }
    // Holds in both branches, since the line is recorded before its value is converted.
    EXPECT_EQ(backend.commandHistory().back(), line);
  }
  // 1.5 and 1000 have exact float representations, so plain equality is enough.
  EXPECT_EQ(game::parseConsoleFloat("1.5"), 1.5f);
  EXPECT_EQ(game::parseConsoleFloat("1e3"), 1000.0f);
  EXPECT_THROW(game::parseConsoleFloat("1.5x"), game::ConsoleConversionError);
  EXPECT_TRUE(game::parseConsoleBool("TRUE"));
  EXPECT_TRUE(game::parseConsoleBool("1"));
  EXPECT_FALSE(game::parseConsoleBool("false"));
  EXPECT_THROW(game::parseConsoleBool("yes"), game::ConsoleConversionError);
}

TEST_F(BackendTest, TwoOwnersOfOneCommandAreCalledInOrderAndRemovedApart) {
  std::vector<std::string> calls;
  // Only the addresses of a and b matter: they tell the two owners apart, and their values are not
  // read.
  int a = 0, b = 0;
  // words[0] is the command's own name and words[1] the first argument, so "hello world" gives
  // "a:hello" and then "b:world".
  backend.RegisterCommand("hello", &a, [&](auto& words) { calls.push_back("a:" + words[0]); });
  backend.RegisterCommand("hello", &b, [&](auto& words) { calls.push_back("b:" + words[1]); });
  // A name may have several owners, but the same owner cannot register it twice without removing
  // it first.
  EXPECT_THROW(backend.RegisterCommand("hello", &a, [](auto&) {}), std::invalid_argument);
  backend.ExecuteLine("hello world");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:hello", "b:world"}));
  backend.RemoveCommandIfExists("hello", &a);
  calls.clear();
  backend.ExecuteLine("hello x");
  EXPECT_EQ(calls, (std::vector<std::string>{"b:x"}));
  backend.RemoveCommandIfExists("hello", &b);
  // The dictionary entry goes when the last owner is removed; after the first removal it still
  // served b.
  EXPECT_FALSE(backend.masterDictionary().ContainsKey("hello"));
  EXPECT_TRUE(backend.commandsTrie().ContainsKey("hello"));  // names stay in the trie
}

TEST_F(BackendTest, LeadingSpacesDoNotShiftACommandsWords) {
  std::vector<std::string> got;
  backend.RegisterCommand("say", this, [&](auto& words) { got = words; });
  backend.ExecuteLine("   say  hi ");
  // Only the leading spaces are dropped. The rest is cut at each single space, so the double space
  // yields an empty word between "say" and "hi", and the trailing one an empty word at the end. A
  // callback that indexes its words has to allow for this.
  EXPECT_EQ(got, (std::vector<std::string>{"say", "", "hi", ""}));
}

TEST_F(BackendTest, ARemovedCommandCanBeRegisteredAgain) {
  int calls = 0;
  backend.RegisterCommand("again", this, [&](auto&) { ++calls; });
  backend.RemoveCommandIfExists("again", this);
  // Both callbacks raise the same counter, so the single call counted below shows that the removed
  // one did not come back.
  EXPECT_NO_THROW(backend.RegisterCommand("again", this, [&](auto&) { ++calls; }));
  backend.ExecuteLine("again");
  EXPECT_EQ(calls, 1);
}

TEST_F(BackendTest, UnregisteringANameThatIsNoVariableLeavesTheCommand) {
  int calls = 0;
  backend.RegisterCommand("keep", this, [&](auto&) { ++calls; });
  backend.UnregisterVariable("keep", this);
  // A name that was never registered is accepted quietly; an exception here would fail the test.
  backend.UnregisterVariable("nothing", this);
  backend.ExecuteLine("keep");
  EXPECT_EQ(calls, 1);
}

TEST_F(BackendTest, AVariableKeepsItsOtherSettersAndDoesNothingWithoutAny) {
  int other = 0;
  backend.RegisterVariable<int>([&](int v) { other = v; }, &other, "console.size");
  // The first registration fixes the variable's type: a float setter cannot join an int variable,
  // even under an owner that already has a setter there.
  EXPECT_THROW(backend.RegisterVariable<float>([](float) {}, &other, "console.size"),
               std::invalid_argument);
  // Takes away only the fixture's setter, so 3 reaches other while size keeps its 0.
  backend.UnregisterVariable("console.size", this);
  run("console.size 3");
  EXPECT_EQ(size, 0);
  EXPECT_EQ(other, 3);
  backend.UnregisterVariable("console.size", &other);
  // The variable outlives its last setter: the line is still understood and answered, but no value
  // is stored, so other stays at 3.
  EXPECT_EQ(run("console.size 4"), (std::vector<std::string>{"console.size has been set to 4"}));
  EXPECT_EQ(other, 3);
}

TEST_F(BackendTest, ACommandWithoutCallbacksSaysSo) {
  // Built directly and given no callback, so Execute has nothing to call; the message quotes the
  // whole line, not just the name.
  game::Command orphan(backend, "orphan", "");
  take();
  orphan.Execute("orphan 1");
  EXPECT_EQ(take(), (std::vector<std::string>{"Missing target method for command: orphan 1"}));
}

TEST_F(BackendTest, AFailingCallbackLeavesExecuteLineAfterTheLineIsRecorded) {
  backend.RegisterCommand("boom", this, [](auto&) { throw std::runtime_error("bang"); });
  // The callback's exception passes through ExecuteLine unchanged, and the history already has the
  // line by then.
  EXPECT_THROW(backend.ExecuteLine("boom now"), std::runtime_error);
  EXPECT_EQ(backend.commandHistory().back(), "boom now");
}

TEST_F(BackendTest, SplittersWarnAboutMissingAndExtraPieces) {
  take();
  // The number is how many parameters are expected after the name. "a  b c" has two, b and c, so
  // one is extra. The warning lists "c", yet the returned pieces still hold it. The empty piece
  // from the double space is left out here, unlike in the words a callback gets.
  EXPECT_EQ(backend.CComParameterSplit("a  b c", 1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(take(), (std::vector<std::string>{"Warning: 1additional parameters will be dropped:",
                                              "\"c\""}));
  backend.CComParameterSplit("a", 2);
  // The name does not count as a parameter, so "a" alone gives 0 found.
  EXPECT_EQ(
      take(),
      (std::vector<std::string>{"Error: not enough parameters for command. Expected 2 found 0"}));
  backend.CVarParameterSplit("   ");
  EXPECT_EQ(take(), (std::vector<std::string>{"Error: not enough parameters to set or display "
                                              "the value of a console variable."}));
  EXPECT_TRUE(backend.CComParameterSplit(" \t ").size() == 1);  // tabs are not spaces
}

TEST(ConsoleBackendLog, CapturedMessagesCarryTheirSeverityPrefix) {
  game::ConsoleColors colors;
  // Each channel is scaled to 0..255 and rounded: 0.5 gives 127.5, which becomes 128, or 80 in
  // hex.
  colors.warning = engine::Color(1, 0.5f, 0);
  // 2 is cut to 1 and written as FF, and -1 is raised to 0 and written as 00.
  colors.error = engine::Color(2, -1, 0);  // clamped
  // true makes this backend follow the engine's log, so it has to exist before the messages below
  // are sent.
  game::ConsoleBackend backend(true, colors);
  engine::Log::instance().warning("low fuel");
  engine::Log::instance().error("out of fuel");
  engine::Log::instance().info("refuelled");
  const auto& out = backend.outputHistory();
  // Guards the indexing from the end, where size() - 3 would wrap around on a shorter history.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[out.size() - 3], "<color=#FF8000>[WNG]: low fuel</color>");
  EXPECT_EQ(out[out.size() - 2], "<color=#FF0000>[ERR]: out of fuel</color>");
  EXPECT_EQ(out[out.size() - 1], "<color=#FFFFFF>[LOG]: refuelled</color>");
  EXPECT_EQ(backend.commandPrefix(), "<color=#FFFFFF>[CMD]: ");
}

// A long run logs without end; the console keeps the latest lines only.
TEST(ConsoleBackendLog, OnlyTheLatestLinesAreKept) {
  game::ConsoleBackend backend(false);
  const size_t kept = game::ConsoleBackend::kMaxOutputLines;
  for (size_t i = 0; i < kept + 5; ++i) backend.WriteLine("line " + std::to_string(i));
  const auto& out = backend.outputHistory();
  ASSERT_EQ(out.size(), kept);
  EXPECT_EQ(out.front(), "line 5");
  EXPECT_EQ(out.back(), "line " + std::to_string(kept + 4));
  EXPECT_EQ(backend.outputLinesDropped(), 5u);
}

TEST(ConsoleBackendLog, ListingShowsEveryNameSortedWithItsGreyedDescription) {
  game::ConsoleBackend backend(false);
  int owner = 0;
  // Registered in reverse alphabetical order, so that a listing in registration order would fail.
  backend.RegisterCommand(
      "zeta", &owner, [](auto&) {}, "last");
  backend.RegisterCommand(
      "aardvark", &owner, [](auto&) {}, "first");
  backend.ExecuteLine("console.list");
  const auto& out = backend.outputHistory();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], "All Commands : ");
  std::string expected;
  // The whole listing is one output line with a newline after each entry, which is why it is built
  // here as a single string.
  for (const auto& [name, command] : backend.masterDictionary())
    expected += name + " - " + backend.greyColor() + command->description() + "</color>\n";
  EXPECT_EQ(out.back(), expected);
  // rfind with position 0 can match only at the very start, so this checks that aardvark comes
  // first.
  EXPECT_EQ(out.back().rfind("aardvark - <color=#FFFFFF>first</color>\n", 0), 0u);
  // The backend brings console.list and quit itself, with empty descriptions. The leading newline
  // ties each match to the start of an entry.
  EXPECT_NE(out.back().find("\nconsole.list - <color=#FFFFFF></color>\n"), std::string::npos);
  EXPECT_NE(out.back().find("\nquit - <color=#FFFFFF></color>\n"), std::string::npos);
}

}  // namespace
