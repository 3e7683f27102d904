#pragma once
// Object paths in scene and prefab files: names joined by '/', where "Name[i]" picks the
// i-th of several siblings with the same name.
#include <optional>
#include <string>
#include <utility>

namespace engine {

// "Name[2]" -> ("Name", 2); "Name" -> ("Name", nullopt).
inline std::pair<std::string, std::optional<size_t>> splitPathSegment(const std::string& segment) {
  if (!segment.empty() && segment.back() == ']') {
    auto open = segment.rfind('[');
    if (open != std::string::npos) {
      std::string digits = segment.substr(open + 1, segment.size() - open - 2);
      if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
        return {segment.substr(0, open), std::stoul(digits)};
    }
  }
  return {segment, std::nullopt};
}

}  // namespace engine
