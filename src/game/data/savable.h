#pragma once
// Components that outlive the application implement ISavebleData: their one field is
// written to and read from the player's records as a JSON integer or boolean.
#include <limits>
#include <nlohmann/json.hpp>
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

// Conversions of a stored value to a component's field. A value below `minimum` does not
// convert (a negative level or money is a damaged record, not progress).
int savedInt(const nlohmann::json& value, int minimum = std::numeric_limits<int>::min());
bool savedBool(const nlohmann::json& value);

nlohmann::json toJson(const SavedValue& value);

// a + b, held at the int range instead of overflowing: counters that grow with play.
int saturatingAdd(int a, int b);

}  // namespace game
