#pragma once
#include <stdexcept>
#include <string>

namespace ecs {

// Every framework failure: the message says what went wrong and where; the hint, when
// there is one, says how to avoid it.
class EcsError : public std::runtime_error {
 public:
  explicit EcsError(const std::string& message, const std::string& hint = {})
      : std::runtime_error(hint.empty() ? message : message + "\n" + hint),
        message_(message),
        hint_(hint) {}
  const std::string& message() const { return message_; }
  const std::string& hint() const { return hint_; }

 private:
  std::string message_;
  std::string hint_;
};

}  // namespace ecs
