#pragma once
// The live, active-and-enabled components of one kind, in activation order, so modules
// visit the 1000 balls without walking the scene. A component joins in
// onActiveChanged(true) and leaves in onActiveChanged(false).
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class ActiveList {
 public:
  static ActiveList& instance() {
    static ActiveList list;
    return list;
  }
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
