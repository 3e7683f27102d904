/*
 * Fills records from parsed JSON by overload: scalars, strings and vectors have a readJson of
 * their own, and other types go to the generic one, which walks the tuple in JsonFields<T>::fields
 * and calls readJson again for each member. A JsonWhere travels down with the value and grows by
 * one step per level, so a failure deep inside can name its place. The first mismatch throws
 * ConfigError and can leave the record partly filled.
 */
#pragma once
// Binds a record's fields to the members of a JSON object, declared once per record:
//
//   template <> struct JsonFields<GameSettings> {
//     static constexpr auto fields = std::make_tuple(jsonField("playerDataKey",
//     &GameSettings::playerDataKey));
//   };
//
// readJson then fills a record and fails with the file and the field path in the message.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace game {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class Record, class Member>
struct JsonField {
  // Only the pointer is stored, so the text must outlive the field description; a string literal
  // does.
  const char* name;
  Member Record::*member;
  bool required;
  // Inclusive bounds. The jsonField overloads set both or neither, and the range message in
  // readJson dereferences both, so one must not be set alone.
  std::optional<double> min, max;
};

template <class Record, class Member>
constexpr JsonField<Record, Member> jsonField(const char* name, Member Record::*member,
                                              bool required = true) {
  return {name, member, required, std::nullopt, std::nullopt};
}

template <class Record, class Member>
constexpr JsonField<Record, Member> jsonField(const char* name, Member Record::*member, double min,
                                              double max) {
  return {name, member, true, min, max};
}

// Left undefined, so reading a type that has neither a readJson overload nor a specialisation
// stops the build.
template <class T>
struct JsonFields;  // specialised per record

// Where in which file a value is being read; for error messages.
struct JsonWhere {
  std::string file;
  std::string path;
  // Returns a new place and leaves this one unchanged, so sibling fields can share a parent.
  // "balls", then at(2), then / "radius" gives balls[2].radius; an empty root path adds no leading
  // dot.
  JsonWhere operator/(const std::string& part) const {
    return {file, path.empty() ? part : path + "." + part};
  }
  JsonWhere at(size_t index) const { return {file, path + "[" + std::to_string(index) + "]"}; }
  [[noreturn]] void fail(const std::string& what) const {
    throw ConfigError(file + ": field '" + path + "': " + what);
  }
};

template <class T>
void readJson(const nlohmann::json& value, T& out, const JsonWhere& where);

inline void readJson(const nlohmann::json& value, bool& out, const JsonWhere& where) {
  if (!value.is_boolean()) where.fail("expected true or false, found " + value.dump());
  out = value.get<bool>();
}
inline void readJson(const nlohmann::json& value, int& out, const JsonWhere& where) {
  if (!value.is_number_integer()) where.fail("expected an integer, found " + value.dump());
  // Read as 64 bits first, so that 2147483648 is reported here instead of being narrowed to a
  // negative int.
  auto v = value.get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) where.fail("integer out of range: " + value.dump());
  out = static_cast<int>(v);
}
inline void readJson(const nlohmann::json& value, uint32_t& out, const JsonWhere& where) {
  if (!value.is_number_integer()) where.fail("expected an integer, found " + value.dump());
  auto v = value.get<long long>();
  if (v < 0 || v > UINT32_MAX) where.fail("expected 0 to 4294967295, found " + value.dump());
  out = static_cast<uint32_t>(v);
}
inline void readJson(const nlohmann::json& value, float& out, const JsonWhere& where) {
  // Whole numbers pass too: 3 is read as 3.0.
  if (!value.is_number()) where.fail("expected a number, found " + value.dump());
  out = value.get<float>();
}
inline void readJson(const nlohmann::json& value, std::string& out, const JsonWhere& where) {
  if (!value.is_string()) where.fail("expected a string, found " + value.dump());
  out = value.get<std::string>();
}
template <class T>
void readJson(const nlohmann::json& value, std::vector<T>& out, const JsonWhere& where) {
  if (!value.is_array()) where.fail("expected an array, found " + value.dump());
  // Emptied first so that resize builds the elements afresh; an optional field missing from the
  // file then has its default, not a value left from an earlier read.
  out.clear();
  out.resize(value.size());
  for (size_t i = 0; i < value.size(); ++i) readJson(value[i], out[i], where.at(i));
}

template <class T>
void readJson(const nlohmann::json& value, T& out, const JsonWhere& where) {
  if (!value.is_object()) where.fail("expected an object, found " + value.dump());
  // The comma fold runs the inner lambda once per field, in tuple order. Object members that no
  // field names are ignored.
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              JsonWhere at = where / field.name;
              auto it = value.find(field.name);
              if (it == value.end()) {
                if (field.required) at.fail("missing");
                // Leaves the lambda for this field only: the member keeps the value it had and the
                // fold goes on.
                return;
              }
              // A member that is present but null does not count as missing; it fails the type
              // check here, even when the field is optional.
              readJson(*it, out.*(field.member), at);
              if constexpr (std::is_arithmetic_v<std::decay_t<decltype(out.*(field.member))>>) {
                double v = static_cast<double>(out.*(field.member));
                if ((field.min && v < *field.min) || (field.max && v > *field.max)) {
                  at.fail("value " + it->dump() + " is outside [" + std::to_string(*field.min) +
                          ", " + std::to_string(*field.max) + "]");
                }
              }
            }(),
            ...);
      },
      JsonFields<T>::fields);
}

}  // namespace game
