#pragma once

namespace game {

// Marker of every view that registers itself as a Ui entity.
class IUiViewElement {
 public:
  virtual ~IUiViewElement() = default;
};

}  // namespace game
