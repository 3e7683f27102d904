/*
 * Prints text to the game console, registers commands there, and builds the coloured and tabular
 * strings that go into it. Each table printer packs its arguments into a column list, has TableRow
 * or TableTitles build the finished line, and hands that to Print, which forwards it to the
 * console. The builders keep no state and return plain strings, so they can also be used without
 * printing.
 */
#include "game/console/console_utility.h"

#include <algorithm>

#include "game/console/console.h"

namespace game {

void ConsoleUtility::Print(const std::string& line) {
  Console::WriteLine(line);
}

void ConsoleUtility::RegisterCommand(const std::string& name, const std::string& description,
                                     ConsoleOwner owner, CommandCallback callback) {
  Console::AddCommand(name, description, owner, std::move(callback));
}

// Works character by character, so "a\nb" gives "a | b" and a trailing line feed leaves a trailing
// " | ". A carriage return is copied through unchanged.
std::string ConsoleUtility::DeNewLine(std::string_view message) {
  std::string out;
  for (char c : message) {
    if (c == '\n')
      out += " | ";
    else
      out += c;
  }
  return out;
}

std::string ConsoleUtility::ToHex(const engine::Color& color) {
  return consoleColorTag(color);
}

std::string ConsoleUtility::WrapInColor(std::string_view color, std::string_view value) {
  std::string result;
  WrapInColor(color, value, result);
  return result;
}

size_t ConsoleUtility::WrapInColor(std::string_view color, std::string_view value,
                                   std::string& result) {
  // Replaces whatever result held, so a caller can reuse one buffer. The value must not view that
  // same buffer, because it is overwritten here before the value is appended.
  result.assign(color);
  result += value;
  result += "</color>";
  // The length counts both tags, not just the visible value.
  return result.size();
}

std::string ConsoleUtility::TableRow(std::initializer_list<Column> columns) {
  std::string out;
  for (const Column& column : columns) {
    // A negative size counts as zero; cast directly to size_t it would become a huge width.
    const size_t size = size_t(std::max(column.size, 0));
    out += " | ";
    out += column.text.substr(0, size);
    // The min keeps the unsigned subtraction from wrapping when the text is longer than its
    // column. For "ab" in size 3 one space is added, giving " | ab  | " once the row is closed.
    out.append(size - std::min(size, column.text.size()), ' ');
  }
  out += " | ";
  return out;
}

std::string ConsoleUtility::TableTitles(std::initializer_list<Column> columns) {
  // Three spaces are as wide as the " | " that opens a TableRow, so the first column starts at the
  // same offset in both; change the two together.
  std::string out(3, ' ');
  for (const Column& column : columns) {
    const size_t size = size_t(std::max(column.size, 0));
    // Cutting the title first keeps the subtraction below from going under zero.
    const std::string_view title = column.text.substr(0, size);
    const size_t pad = (size - title.size()) / 2;
    out.append(pad, ' ');
    out += title;
    out.append(pad, ' ');
    out.append(3, ' ');
  }
  return out;
}

void ConsoleUtility::PrintTableRow(std::string_view a, std::string_view b, int size) {
  Print(TableRow({{a, size}, {b, size}}));
}
void ConsoleUtility::PrintTableRow(std::string_view a, std::string_view b, std::string_view c,
                                   int size) {
  Print(TableRow({{a, size}, {b, size}, {c, size}}));
}
void ConsoleUtility::PrintTableRowIndividualSize(std::string_view a, int aSize, std::string_view b,
                                                 int bSize) {
  Print(TableRow({{a, aSize}, {b, bSize}}));
}
void ConsoleUtility::PrintTableRowIndividualSize(std::string_view a, int aSize, std::string_view b,
                                                 int bSize, std::string_view c, int cSize) {
  Print(TableRow({{a, aSize}, {b, bSize}, {c, cSize}}));
}
void ConsoleUtility::PrintTableTitles(std::string_view aTitle, std::string_view bTitle, int size) {
  Print(TableTitles({{aTitle, size}, {bTitle, size}}));
}
void ConsoleUtility::PrintTableTitles(std::string_view aTitle, std::string_view bTitle,
                                      std::string_view cTitle, int size) {
  Print(TableTitles({{aTitle, size}, {bTitle, size}, {cTitle, size}}));
}
void ConsoleUtility::PrintTableTitlesIndividualSize(std::string_view aTitle, int aSize,
                                                    std::string_view bTitle, int bSize) {
  Print(TableTitles({{aTitle, aSize}, {bTitle, bSize}}));
}
void ConsoleUtility::PrintTableTitlesIndividualSize(std::string_view aTitle, int aSize,
                                                    std::string_view bTitle, int bSize,
                                                    std::string_view cTitle, int cSize) {
  Print(TableTitles({{aTitle, aSize}, {bTitle, bSize}, {cTitle, cSize}}));
}

}  // namespace game
