#pragma once
// Helpers for game code that prints to the console; all printing goes through
// Console::WriteLine, so it does nothing while the scene has no console.
#include <fmt/format.h>

#include <string>
#include <string_view>

#include "engine/math.h"
#include "game/console/command.h"

namespace game {

class ConsoleUtility {
 public:
  static void Print(const std::string& line);
  // The object's text form: its ToString(), or what fmt makes of it.
  template <class T>
  static void Print(const T& object) {
    if constexpr (requires { object.ToString(); })
      Print(std::string(object.ToString()));
    else
      Print(fmt::format("{}", object));
  }
  static void RegisterCommand(const std::string& name, const std::string& description,
                              ConsoleOwner owner, CommandCallback callback);

  // Every line feed replaced by " | ".
  static std::string DeNewLine(std::string_view message);
  // "<color=#RRGGBB>".
  static std::string ToHex(const engine::Color& color);
  // color (an opening tag) + value + "</color>".
  static std::string WrapInColor(std::string_view color, std::string_view value);
  static size_t WrapInColor(std::string_view color, std::string_view value, std::string& result);

  // " | A… | B… | ": each text cut or padded to its column size.
  static void PrintTableRow(std::string_view a, std::string_view b, int size);
  static void PrintTableRow(std::string_view a, std::string_view b, std::string_view c, int size);
  static void PrintTableRowIndividualSize(std::string_view a, int aSize, std::string_view b,
                                          int bSize);
  static void PrintTableRowIndividualSize(std::string_view a, int aSize, std::string_view b,
                                          int bSize, std::string_view c, int cSize);
  // Three spaces, then per column the title centred in its size and three spaces.
  static void PrintTableTitles(std::string_view aTitle, std::string_view bTitle, int size);
  static void PrintTableTitles(std::string_view aTitle, std::string_view bTitle,
                               std::string_view cTitle, int size);
  static void PrintTableTitlesIndividualSize(std::string_view aTitle, int aSize,
                                             std::string_view bTitle, int bSize);
  static void PrintTableTitlesIndividualSize(std::string_view aTitle, int aSize,
                                             std::string_view bTitle, int bSize,
                                             std::string_view cTitle, int cSize);

  struct Column {
    std::string_view text;
    int size;
  };
  // The texts the printers above write.
  static std::string TableRow(std::initializer_list<Column> columns);
  static std::string TableTitles(std::initializer_list<Column> columns);
};

}  // namespace game
