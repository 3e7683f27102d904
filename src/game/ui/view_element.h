#pragma once

namespace game {

class Contexts;

// Every view that registers itself as a Ui entity. Each view type says once, in its own
// linkTo, which entities it listens to; the linking step (InitializeStaticUiElementSystem)
// calls it for every registered view.
class IUiViewElement {
 public:
  virtual ~IUiViewElement() = default;
  // Registers the view as a listener of the entities it shows; the default: none.
  virtual void linkTo(Contexts& contexts) {}
};

}  // namespace game
