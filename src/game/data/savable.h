#pragma once
// Components that outlive the application implement ISavebleData: their one field is
// written to and read from the player's records as a JSON integer or boolean.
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

// Conversions of a stored value to a component's field.
int savedInt(const nlohmann::json& value);
bool savedBool(const nlohmann::json& value);

nlohmann::json toJson(const SavedValue& value);

}  // namespace game
