// The printing helpers game code uses; they write through the scene's console.
#include <gtest/gtest.h>

#include "game/console/console.h"
#include "game/console/console_utility.h"
#include "game/game_fixture.h"

namespace {

using game::ConsoleUtility;

// Checks the text helpers on their own and then the printing calls that pass through a live
// console. The formatting helpers return strings and need no scene, so the first two tests build
// none. The last test adds a console and reads back its output history.
TEST(ConsoleUtility, TextHelpers) {
  EXPECT_EQ(ConsoleUtility::DeNewLine("a\nb\n"), "a | b | ");
  // Half of 255 is 127.5, which is rounded up to 128, written as 80.
  EXPECT_EQ(ConsoleUtility::ToHex(engine::Color(1, 0.5f, 0)), "<color=#FF8000>");
  EXPECT_EQ(ConsoleUtility::ToHex(engine::Color::white()), "<color=#FFFFFF>");
  EXPECT_EQ(ConsoleUtility::WrapInColor("<color=#FF0000>", "x"), "<color=#FF0000>x</color>");
  std::string out;
  const size_t length = ConsoleUtility::WrapInColor("<color=#00FF00>", "ok", out);
  EXPECT_EQ(length, out.size());
  EXPECT_EQ(out, "<color=#00FF00>ok</color>");
}

TEST(ConsoleUtility, TablesCutAndPadTheirColumns) {
  // The width counts characters: "name" is padded to 6 and "a long value" is cut to its first 5,
  // "a lon".
  EXPECT_EQ(ConsoleUtility::TableRow({{"name", 6}, {"a long value", 5}}), " | name   | a lon | ");
  EXPECT_EQ(ConsoleUtility::TableRow({{"a", 2}, {"b", 1}, {"", 3}}), " | a  | b |     | ");
  EXPECT_EQ(ConsoleUtility::TableTitles({{"ab", 6}, {"toolong", 3}}),
            "     ab     "
            "too   ");
}

TEST(ConsoleUtility, PrintingGoesThroughTheScenesConsole) {
  gametest::GameFixture f;
  ConsoleUtility::Print("before any console");  // nothing to print to, and no harm
  f.runtime->scene().createObject("Console").addComponent<game::Console>();
  ConsoleUtility::Print("plain");
  ConsoleUtility::Print(42);
  ConsoleUtility::PrintTableRow("k", "v", 2);
  ConsoleUtility::PrintTableTitles("K", "V", "W", 3);
  int calls = 0;
  ConsoleUtility::RegisterCommand("count", "", &calls, [&](auto&) { ++calls; });
  game::Console::ExecuteLine("count");
  const auto& out = game::Console::instance()->backend()->outputHistory();
  ASSERT_GE(out.size(), 5u);
  // Counted from the end, so lines written before these do not matter. The echo of "count" is the
  // newest entry, which puts the four printed lines at 5 to 2 from the end.
  EXPECT_EQ(out[out.size() - 5], "plain");
  EXPECT_EQ(out[out.size() - 4], "42");
  EXPECT_EQ(out[out.size() - 3], " | k  | v  | ");
  EXPECT_EQ(out[out.size() - 2], "    K     V     W    ");
  EXPECT_EQ(calls, 1);
}

}  // namespace
