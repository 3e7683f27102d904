#pragma once
// Components that outlive the application implement ISavebleData: their one field is
// written to and read from the player's records as a JSON integer or boolean.
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace game {

// The field of a savable component: an int or a bool.
using SavedValue = std::variant<int, bool>;

class ISavebleData {
 public:
  virtual ~ISavebleData() = default;
  virtual SavedValue GetValue() const = 0;
  // Throws std::invalid_argument when the value cannot be converted.
  virtual void SetValue(const nlohmann::json& value) = 0;
};

// A saved int below the least value its component takes (a negative level, which would
// index the level list). The load takes the least value instead, keeps the rest of the
// record and says what it mended.
class BelowLeastValue : public std::invalid_argument {
 public:
  BelowLeastValue(const std::string& what, int leastValue)
      : std::invalid_argument(what), least(leastValue) {}
  int least;
};

// Conversions of a stored value to a component's field. A value below `minimum` throws
// BelowLeastValue.
int savedInt(const nlohmann::json& value, int minimum = std::numeric_limits<int>::min());
bool savedBool(const nlohmann::json& value);

nlohmann::json toJson(const SavedValue& value);

// a + b, held at the int range instead of overflowing: counters that grow with play.
int saturatingAdd(int a, int b);

// The most money a player holds (the saved field is a 32-bit int).
inline constexpr int kMostMoney = std::numeric_limits<int>::max();

// money + amount held within 0..kMostMoney. A sum that would leave the range is held at
// its end and logged as a warning naming `what` (a reward, the x3, a console command).
int addMoney(int money, long long amount, std::string_view what);

}  // namespace game
