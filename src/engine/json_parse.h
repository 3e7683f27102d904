#pragma once
// JSON from outside the program (saved records, recordings, asset files) is parsed with a
// bound on its nesting: nlohmann parses deep documents fine, but copying, dumping or
// destroying one recurses, and about 80,000 levels overflow the stack.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Far deeper than any of our files (the game scene is 14 levels deep).
constexpr int kMaxJsonDepth = 256;

// Malformed or too deeply nested JSON. what() reads "parse error at line 3, column 5: ..."
// or "nested deeper than 256 levels", without nlohmann's bracketed prefix.
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first `keep` bytes of `text` (whole UTF-8 characters) and an ellipsis when longer.
std::string shortened(std::string_view text, std::size_t keep);

// Parses `text` as one JSON document nested at most `maxDepth` levels. Throws
// JsonSyntaxError.
template <class JsonType = nlohmann::ordered_json>
JsonType parseJson(std::string_view text, int maxDepth = kMaxJsonDepth) {
  struct TooDeep {};
  try {
    return JsonType::parse(
        text, [maxDepth](int depth, typename JsonType::parse_event_t event, JsonType&) {
          if (depth >= maxDepth && (event == JsonType::parse_event_t::object_start ||
                                    event == JsonType::parse_event_t::array_start))
            throw TooDeep{};
          return true;
        });
  } catch (const TooDeep&) {
    throw JsonSyntaxError("nested deeper than " + std::to_string(maxDepth) + " levels");
  } catch (const typename JsonType::parse_error& error) {
    // nlohmann quotes the last token read whole, which may be megabytes.
    std::string_view what = error.what();
    auto at = what.find("parse error");
    throw JsonSyntaxError(shortened(at == std::string_view::npos ? what : what.substr(at), 200));
  } catch (const typename JsonType::out_of_range& error) {
    // A number too large for any type ("number overflow parsing '1e99999'") is bad input too.
    std::string_view what = error.what();
    auto at = what.find("number");
    throw JsonSyntaxError(shortened(at == std::string_view::npos ? what : what.substr(at), 200));
  }
}

// A value for a message: quoted whole when short, else its first `keep` bytes, an ellipsis
// and its length, so that a 10 MB bad value does not become a 10 MB log line.
std::string quoteForMessage(std::string_view text, std::size_t keep = 60);

}  // namespace engine
