/*
 * Converts JSON into field values and words the errors for values that do not fit. The codecs here
 * assign their target only after the checks pass, so a failed read leaves it unchanged. Their
 * FieldError travels out through the array and record readers, which each add a path step with
 * within(). Rules are checked apart from the codecs: emptiness on the JSON before the read,
 * numeric limits on the member's value after it.
 */
#include "engine/fields.h"

#include <cmath>
#include <limits>

namespace engine {

std::string describeJson(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("the value ") + (v.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + v.dump();
    case Json::value_t::string:
      // dump() adds the quotes and escapes, so an empty string still shows up in the message as
      // "".
      return "the string " + v.dump();
    case Json::value_t::array:
      return "an array of " + std::to_string(v.size());
    case Json::value_t::object:
      return "an object";
    default:
      return v.dump();
  }
}

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Vector2:
      return "Vector2";
    case FieldKind::Vector3:
      return "Vector3";
    case FieldKind::Quaternion:
      return "Quaternion";
    case FieldKind::Color:
      return "Color";
    case FieldKind::Enum:
      return "enum";
    case FieldKind::ObjectRef:
      return "object reference";
    case FieldKind::AssetRef:
      return "asset reference";
    case FieldKind::Array:
      return "array";
    case FieldKind::Record:
      return "record";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "?";
}

std::string unqualifiedName(std::string_view qualified) {
  size_t at = qualified.rfind("::");
  return std::string(at == std::string_view::npos ? qualified : qualified.substr(at + 2));
}

void FieldCodec<int>::read(int& out, const Json& v, FieldContext&) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      throw FieldError("the number " + v.dump() + " does not fit an int");
    out = static_cast<int>(i);
    return;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Accepts 3.0 as 3 and refuses 3.5. The magnitude test comes before the cast because
    // converting a double that int cannot hold is undefined.
    if (std::floor(d) == d && std::fabs(d) < 2147483647.0) {
      out = static_cast<int>(d);
      return;
    }
  }
  throw FieldError("expected a whole number, got " + describeJson(v));
}

void FieldCodec<float>::read(float& out, const Json& v, FieldContext&) {
  // Integers count as numbers too, so 3 loads as 3.0.
  if (!v.is_number()) throw FieldError("expected a number, got " + describeJson(v));
  out = v.get<float>();
}

namespace {
// `out` must have room for maxCount floats. The size is checked before anything is written, and
// slots past the array's end keep what the caller put there.
void readNumbers(const Json& v, float* out, size_t minCount, size_t maxCount, const char* what) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount)
    throw FieldError(std::string("expected ") + what + ", got " + describeJson(v));
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number())
      throw FieldError(std::string("expected ") + what + ", element " + std::to_string(i) + " is " +
                       describeJson(v[i]));
    out[i] = v[i].get<float>();
  }
}
}  // namespace

void FieldCodec<Vector2>::read(Vector2& out, const Json& v, FieldContext&) {
  float n[2];
  readNumbers(v, n, 2, 2, "[x, y]");
  out = {n[0], n[1]};
}

void FieldCodec<Vector3>::read(Vector3& out, const Json& v, FieldContext&) {
  float n[3];
  readNumbers(v, n, 3, 3, "[x, y, z]");
  out = {n[0], n[1], n[2]};
}

void FieldCodec<Quaternion>::read(Quaternion& out, const Json& v, FieldContext&) {
  float n[4];
  readNumbers(v, n, 3, 4, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  // n[3] is unset when three numbers were given, so it is read only in the four-number case. Those
  // four are normalised, so the file need not hold a unit quaternion.
  out = v.size() == 3 ? Quaternion::euler(n[0], n[1], n[2])
                      : Quaternion(n[0], n[1], n[2], n[3]).normalized();
}

void FieldCodec<Color>::read(Color& out, const Json& v, FieldContext&) {
  if (v.is_string()) {
    try {
      out = Color::fromHex(v.get<std::string>());
    } catch (const std::invalid_argument& e) {
      // Rethrown as FieldError because the array and record readers catch only that type when they
      // add the path to the value.
      throw FieldError(e.what());
    }
    return;
  }
  // Alpha starts at 1 and survives a three-number array: [1, 0, 0] becomes (1, 0, 0, 1).
  float n[4] = {1, 1, 1, 1};
  readNumbers(v, n, 3, 4, "\"#RRGGBB\" or [r, g, b, a]");
  out = {n[0], n[1], n[2], n[3]};
}

int readEnumValue(const Json& v, const std::vector<std::string>& names, const std::string& type) {
  // A lambda, so the list of names is built only when an error needs it.
  auto list = [&] {
    std::string s;
    for (auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  if (v.is_string()) {
    auto name = v.get<std::string>();
    // The position in `names` is the enum's value, and the match is case-sensitive. With names
    // First and Second, "Second" and 1 both give 1, while 2 is refused with the range 0..1.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    throw FieldError(type + " has no value \"" + name + "\" (one of " + list() + ")");
  }
  if (v.is_number_integer() || v.is_number_unsigned()) {
    auto i = v.get<int64_t>();
    if (i >= 0 && i < static_cast<int64_t>(names.size())) return static_cast<int>(i);
    throw FieldError(type + " has no value " + v.dump() + " (0.." +
                     std::to_string(names.size() - 1) + ")");
  }
  throw FieldError("expected one of " + list() + ", got " + describeJson(v));
}

// The base class is initialised first, so the message copies both strings before the members move
// them away.
FieldError::FieldError(std::string detail, std::string pointer)
    : std::runtime_error(pointer.empty() ? detail : pointer + ": " + detail),
      detail_(std::move(detail)),
      pointer_(std::move(pointer)) {}

// Starts from detail_ instead of what(), so the old path is not repeated in the message. Paths
// grow from the inside out: /price within "2" gives /2/price, and within "items" gives
// /items/2/price.
FieldError FieldError::within(std::string_view token) const {
  std::string escaped;
  // JSON pointer escaping, one character at a time so that an inserted ~ is not escaped again:
  // a/b~c becomes a~1b~0c.
  for (char c : token) escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return FieldError(detail_, "/" + escaped + pointer_);
}

void FieldCodec<std::uint32_t>::read(std::uint32_t& out, const Json& v, FieldContext& ctx) {
  int64_t whole = 0;
  if (v.is_number_unsigned() || v.is_number_integer()) {
    // An unsigned value too large for int64_t turns negative here, and the range check below
    // refuses it.
    whole = v.get<int64_t>();
  } else {
    int asInt = 0;
    FieldCodec<int>::read(asInt, v, ctx);  // whole numbers written as 3.0 too
    whole = asInt;
  }
  if (whole < 0 || whole > int64_t(std::numeric_limits<std::uint32_t>::max()))
    throw FieldError("expected a whole number from 0 to 4294967295, got " + describeJson(v));
  out = static_cast<std::uint32_t>(whole);
}

namespace {
// 1, 0.25, 1000000000: as a reader writes them.
std::string formatLimit(double x) {
  // The bound keeps the cast within int64_t. Other values lose their trailing zeros below: 0.25 is
  // first printed as 0.250000.
  if (std::floor(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<int64_t>(x));
  std::string s = std::to_string(x);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}
}  // namespace

void checkFieldRules(const FieldRules& rules, const FieldType& type, const Json& value,
                     std::optional<double> number) {
  // Without a number only nonEmpty is looked at; with one, only the limits are.
  // BasicFieldInfo::load relies on this when it passes nullopt for the check before the read.
  if (!number) {
    const bool empty = value.is_null() ||
                       (value.is_string() && value.get_ref<const std::string&>().empty()) ||
                       ((value.is_array() || value.is_object()) && value.empty());
    if (rules.nonEmpty && empty)
      throw FieldError("expected a value that is not empty, got " + describeJson(value));
    return;
  }
  const double x = *number;
  // An exclusive minimum refuses the limit itself, so positive() rejects 0 while atLeast(0)
  // accepts it. The maximum is always inclusive.
  const bool low = rules.min && (rules.minExclusive ? x <= *rules.min : x < *rules.min);
  const bool high = rules.max && x > *rules.max;
  if (!low && !high) return;
  std::string expected = type.kind == FieldKind::Float ? "a number" : "a whole number";
  // One limit must be set to get here, so the last branch can read max without a test. With
  // range(0, 1) on a float, 1.5 gives "expected a number from 0 to 1, got the number 1.5".
  if (rules.min && rules.max)
    expected += " from " + formatLimit(*rules.min) + " to " + formatLimit(*rules.max);
  else if (rules.min)
    expected += (rules.minExclusive ? " above " : " of at least ") + formatLimit(*rules.min);
  else
    expected += " of at most " + formatLimit(*rules.max);
  throw FieldError("expected " + expected + ", got " + describeJson(value));
}

std::string unknownFieldMessage(const std::vector<std::string>& known) {
  std::string list;
  // Names keep the order of `known`; readRecord passes them as declared and adds the offending key
  // through within().
  for (auto& name : known) list += (list.empty() ? "" : ", ") + name;
  return "unknown field (known: " + list + ")";
}

}  // namespace engine
