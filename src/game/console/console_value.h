#pragma once
// The value types console variables and declared command parameters take, their strict
// text conversions, and the line splitters every command shares.
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace game {

// A text that does not convert to the wanted type; the message says which text and type.
class ConsoleConversionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

using ConsoleValue = std::variant<bool, int, float, std::string>;
enum class ConsoleValueType { Bool, Int, Float, String };
const char* consoleValueTypeName(ConsoleValueType type);  // "bool", "int", "float", "string"

template <class T>
constexpr ConsoleValueType consoleValueTypeOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return ConsoleValueType::Bool;
  } else if constexpr (std::is_same_v<T, int>) {
    return ConsoleValueType::Int;
  } else if constexpr (std::is_same_v<T, float>) {
    return ConsoleValueType::Float;
  } else {
    static_assert(std::is_same_v<T, std::string>, "console values are bool, int, float or text");
    return ConsoleValueType::String;
  }
}

// The whole text, strictly: decimal integers (an optional sign, no spaces, no trailing
// characters, within range), decimal or exponent floats, text unchanged. Throws
// ConsoleConversionError.
int parseConsoleInt(std::string_view text);
float parseConsoleFloat(std::string_view text);
// "0" is false and "1" true; otherwise the words true or false in any letter case.
bool parseConsoleBool(std::string_view text);
ConsoleValue parseConsoleValue(std::string_view text, ConsoleValueType type);
// false, 0, 0 or empty text.
ConsoleValue defaultConsoleValue(ConsoleValueType type);

template <class T>
T parseConsole(std::string_view text) {
  return std::get<T>(parseConsoleValue(text, consoleValueTypeOf<T>()));
}

// "2", "1.5", "True", the text itself.
std::string consoleValueText(const ConsoleValue& value);

// Pieces between single spaces, empty pieces dropped ("  a  b " gives a, b).
std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator = ' ');
// Pieces between single spaces with empty pieces kept, after the leading white space is
// trimmed, so that the first piece is the command's name ("a  b " gives a, "", b, "").
std::vector<std::string> splitOnSingleSpaces(std::string_view line);
std::string_view trimEnd(std::string_view text);
std::string_view trimStart(std::string_view text);

}  // namespace game
