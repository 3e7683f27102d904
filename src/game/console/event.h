#pragma once
// A small multicast event: handlers run in the order they were added. Raising copies the
// list, so a handler may add or remove handlers while it runs.
#include <functional>
#include <utility>
#include <vector>

namespace game {

template <class... Args>
class ConsoleEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = int;

  Id operator+=(Handler handler) {
    handlers_.push_back({nextId_, std::move(handler)});
    return nextId_++;
  }
  void remove(Id id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  bool contains(Id id) const {
    for (const auto& h : handlers_)
      if (h.first == id) return true;
    return false;
  }
  void clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }

  void operator()(Args... args) const {
    auto handlers = handlers_;
    for (auto& [id, handler] : handlers) handler(args...);
  }

 private:
  std::vector<std::pair<Id, Handler>> handlers_;
  Id nextId_ = 1;
};

}  // namespace game
