/*
 * Turns console words into typed values and back, and cuts command lines into words.
 * parseConsoleValue picks the strict parser for a type; the number and bool parsers either use up
 * the whole text or throw ConsoleConversionError, so a caller never receives a half-read value.
 * The splitters return pieces that own their text, while the trim functions return views into the
 * caller's characters.
 */
#include "game/console/console_value.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace game {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Being noreturn, this can end parseConsoleBool without a return value after it.
[[noreturn]] void notA(std::string_view text, const char* type) {
  throw ConsoleConversionError(fmt::format("'{}' is not a valid {}", text, type));
}

// Folds only the letters A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const char* consoleValueTypeName(ConsoleValueType type) {
  switch (type) {
    case ConsoleValueType::Bool:
      return "bool";
    case ConsoleValueType::Int:
      return "int";
    case ConsoleValueType::Float:
      return "float";
    case ConsoleValueType::String:
      return "string";
  }
  return "string";
}

namespace {

#ifdef __EMSCRIPTEN__
// The browser toolchain's library has no floating-point from_chars; strtof with the same
// rules (no leading space, no hexadecimal, the whole text) stands in for it.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
  // strtof needs a terminating zero, which a string_view does not promise, hence the copy.
  std::string text(first, last);
  bool hex = text.size() > 1 &&
             (text[1] == 'x' || text[1] == 'X' ||
              (text.size() > 2 && text[0] == '-' && (text[2] == 'x' || text[2] == 'X')));
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || hex)
    return {first, std::errc::invalid_argument};
  // strtof sets errno on a range error but does not reset it on success, so an old ERANGE would
  // otherwise be taken for this call's.
  errno = 0;
  char* end = nullptr;
  float parsed = std::strtof(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  // end points into the local copy; its offset is carried over to the caller's characters, which
  // the caller compares with the end of its own text.
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}
#else
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
#endif

}  // namespace

int parseConsoleInt(std::string_view text) {
  std::string_view digits = text;
  // from_chars accepts a minus sign but no plus, so one leading plus is taken off here: "+5" gives
  // 5, and "++5" is refused by the next line.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') notA(text, "int");
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range)
    throw ConsoleConversionError(fmt::format("'{}' is outside the range of an int", text));
  // from_chars stops at the first character it cannot use, so "12abc" reads 12 without an error;
  // only the comparison of end with the text's end refuses it.
  if (error != std::errc() || end != digits.data() + digits.size()) notA(text, "int");
  return value;
}

// "inf" and "nan" convert here as well, so code that needs a finite number has to test for it, as
// GameConsoleCommands::TimeScale does.
float parseConsoleFloat(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // The test for a second plus matters in the browser build, where strtof would accept the sign
  // itself and let "++1" through.
  if (digits.empty() || digits.front() == '+') notA(text, "float");
  float value = 0;
  auto [end, error] = floatFromChars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range)
    throw ConsoleConversionError(fmt::format("'{}' is outside the range of a float", text));
  if (error != std::errc() || end != digits.data() + digits.size()) notA(text, "float");
  return value;
}

bool parseConsoleBool(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  if (equalsIgnoringCase(text, "true")) return true;
  if (equalsIgnoringCase(text, "false")) return false;
  notA(text, "bool (0, 1, true or false)");
}

// The type of the returned expression selects the variant's alternative, and parseConsole relies
// on it matching the requested type, since its std::get throws on any other.
ConsoleValue parseConsoleValue(std::string_view text, ConsoleValueType type) {
  switch (type) {
    case ConsoleValueType::Bool:
      return parseConsoleBool(text);
    case ConsoleValueType::Int:
      return parseConsoleInt(text);
    case ConsoleValueType::Float:
      return parseConsoleFloat(text);
    case ConsoleValueType::String:
      break;
  }
  return std::string(text);
}

ConsoleValue defaultConsoleValue(ConsoleValueType type) {
  switch (type) {
    case ConsoleValueType::Bool:
      return false;
    case ConsoleValueType::Int:
      return 0;
    case ConsoleValueType::Float:
      return 0.0f;
    case ConsoleValueType::String:
      break;
  }
  return std::string();
}

// Bools come out capitalised, which parseConsoleBool reads back because it ignores letter case.
std::string consoleValueText(const ConsoleValue& value) {
  struct Visitor {
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return fmt::format("{}", v); }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, value);
}

std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    // Stepping past the separator also ends the loop: after the last piece end is the text's size,
    // so start becomes size + 1. For "a  b" the pass starting at 2 finds a separator at once, adds
    // nothing, and the next yields "b".
    start = end + 1;
  }
  return pieces;
}

// The result has at least one piece, an empty one for a blank line, so callers may read the first
// piece or subtract 1 from the size without a check.
std::vector<std::string> splitOnSingleSpaces(std::string_view line) {
  line = trimStart(line);
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(line.substr(start));
      return pieces;
    }
    pieces.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view trimEnd(std::string_view text) {
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trimStart(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  return text;
}

}  // namespace game
