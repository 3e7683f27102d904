#pragma once
// The live, active-and-enabled components of one kind, in activation order, so modules
// visit the 1000 balls without walking the scene. A component joins in
// onActiveChanged(true) and leaves in onActiveChanged(false). Each scene keeps its own
// (Scene::activeList<T>()), so two runtimes never share one.
#include <algorithm>
#include <vector>

namespace engine {

class ActiveListBase {
 public:
  virtual ~ActiveListBase() = default;
};

template <class T>
class ActiveList final : public ActiveListBase {
 public:
  void set(T* item, bool active) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (active && it == items_.end()) items_.push_back(item);
    if (!active && it != items_.end()) items_.erase(it);
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

}  // namespace engine
