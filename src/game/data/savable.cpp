/*
 * Converts stored JSON values to the int and bool fields of savable components, and adds counters
 * and money without leaving their range. The conversions are lenient about type: numbers,
 * booleans, null and suitable strings are accepted, while arrays and objects throw. savedInt puts
 * a least value on top of the plain conversion and signals a breach with its own exception type,
 * which lets a loader mend that one value.
 */
#include "game/data/savable.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/json_parse.h"
#include "game/config/dbg.h"

namespace game {

namespace {

// Text of nothing but spaces gives an empty string. The casts matter because isspace is undefined
// for negative char values.
std::string trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

[[noreturn]] void cannotConvert(const nlohmann::json& value, const char* type) {
  throw std::invalid_argument("cannot convert " + engine::quoteForMessage(value.dump()) + " to " +
                              type);
}

// Both ends are included: 2147483647 fits, 2147483648 does not.
bool fitsInt(long double v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

namespace {
// Examples: 2.5 gives 2, 3.5 gives 4, true gives 1, null gives 0 and " +7 " gives 7.
int anyInt(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer: {
      auto v = value.get<int64_t>();
      if (!fitsInt(static_cast<long double>(v))) cannotConvert(value, "a 32-bit integer");
      return static_cast<int>(v);
    }
    // The parser stores non-negative integers as unsigned, so ordinary saved numbers arrive here
    // and negative ones in the case above.
    case nlohmann::json::value_t::number_unsigned: {
      auto v = value.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        cannotConvert(value, "a 32-bit integer");
      }
      return static_cast<int>(v);
    }
    case nlohmann::json::value_t::number_float: {
      // Halves go to the even neighbour, as the default rounding mode does.
      double rounded = std::nearbyint(value.get<double>());
      // Checked before the cast, because casting a double that is out of range to int is
      // undefined.
      if (!std::isfinite(rounded) || !fitsInt(rounded)) cannotConvert(value, "a 32-bit integer");
      return static_cast<int>(rounded);
    }
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case nlohmann::json::value_t::null:
      return 0;
    case nlohmann::json::value_t::string: {
      std::string text = trim(value.get<std::string>());
      size_t digitsFrom = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
      if (text.size() == digitsFrom) cannotConvert(value, "a 32-bit integer");
      // stoll stops at the first character that is no digit and would read "12a" as 12, so the
      // whole text is checked beforehand.
      for (size_t i = digitsFrom; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
          cannotConvert(value, "a 32-bit integer");
        }
      }
      // Leading zeros do not count towards the length that could overflow stoll.
      size_t significant = text.find_first_not_of('0', digitsFrom);
      // Up to 12 significant digits fit a long long, and fitsInt then decides. Text of zeros alone
      // has no significant digit and passes as 0.
      if (significant != std::string::npos && text.size() - significant > 12)
        cannotConvert(value, "a 32-bit integer");
      long long v = std::stoll(text);
      if (!fitsInt(static_cast<long double>(v))) cannotConvert(value, "a 32-bit integer");
      return static_cast<int>(v);
    }
    default:
      cannotConvert(value, "a 32-bit integer");
  }
}

}  // namespace

// Null converts to 0, so it too is below the least value when `minimum` is positive.
int savedInt(const nlohmann::json& value, int minimum) {
  int v = anyInt(value);
  if (v < minimum) {
    throw BelowLeastValue(
        std::to_string(v) + " is below the least value " + std::to_string(minimum), minimum);
  }
  return v;
}

// Any number but zero is true, 0.5 included. Strings must spell true or false, in any case and
// with spaces around: " TRUE " is accepted, "1" is not.
bool savedBool(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return value.get<double>() != 0.0;
    case nlohmann::json::value_t::null:
      return false;
    case nlohmann::json::value_t::string: {
      std::string text = trim(value.get<std::string>());
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (text == "true") return true;
      if (text == "false") return false;
      cannotConvert(value, "a boolean");
    }
    default:
      cannotConvert(value, "a boolean");
  }
}

int saturatingAdd(int a, int b) {
  int sum = 0;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // end was passed.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return sum;
}

int addMoney(int money, long long amount, std::string_view what) {
  // The wider type keeps int-sized amounts from wrapping before the range check. 2147483600 + 100
  // is held at 2147483647, and 30 + -50 at 0.
  const long long sum = static_cast<long long>(money) + amount;
  if (sum >= 0 && sum <= kMostMoney) return static_cast<int>(sum);
  const int held = sum < 0 ? 0 : kMostMoney;
  Dbg::LogWarning(
      fmt::format("{0}: {1} + {2} leaves the money range 0..{3}; the money is held at {4}", what,
                  money, amount, kMostMoney, held));
  return held;
}

// The generic visitor keeps a bool a JSON boolean instead of turning it into 1 or 0.
nlohmann::json toJson(const SavedValue& value) {
  return std::visit([](auto v) { return nlohmann::json(v); }, value);
}

}  // namespace game
