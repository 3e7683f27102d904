#pragma once
// The store screen and its views: two pages side by side that slide with a sideways swipe,
// one catalogue view per page that draws an item view per item, the random-unlock price,
// and the HUD icon of the selected ball skin.
#include <optional>

#include "engine/anim/tweener.h"
#include "engine/component_type.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/ui/ui.h"
#include "game/generated/contexts.h"
#include "game/input/swipe_direction.h"
#include "game/ui/views.h"

namespace game {

// The store camera is a plain transform that slides between the two page markers; the page
// strip (`pages`, one page wide, page two to the right of page one) follows it, so the
// screen-space UI shows what the camera would see.
class UiStoreScreen : public UIScreen, public IStoreListener, public ITouchSwipeDirectionListener {
 public:
  engine::Handle<engine::Transform> _camera;
  engine::Handle<engine::Transform> screenOneTransform;
  engine::Handle<engine::Transform> screenTwoTransform;
  engine::Handle<engine::GameObject> dotObject1;
  engine::Handle<engine::GameObject> dotObject2;
  engine::Handle<engine::ui::RectTransform> pages;

  SwipeDirection swipeDirection = SwipeDirection::Left;  // runtime
  engine::Vector3 targetPostition;                       // runtime

  void Start() override;
  void Update() override;
  void linkTo(Contexts& contexts) override;
  void OnStore(StateEntity&) override { Open(); }
  void OnTouchSwipeDirection(InputEntity&, const SwipeDirection& value) override {
    swipeDirection = value;
  }

  // Which page the camera is nearest to: 0 or 1.
  int shownPage() const;

 private:
  void followCamera();
};

// Shared by the simple and the premium item view. While an unlock roulette runs (an item
// carries `StoreItemRouleteVisual`) the views hold their looks: what the draw changed (the
// new item's lock and selection, the old selection, a pan's parts) shows when it stops, with
// a pop of `reveal` on the item that changed.
class UiStoreItemView : public UIViewElement,
                        public engine::ui::PointerHandler,
                        public IStoreItemSelectedListener,
                        public IStoreTryUnlockItemListener,
                        public IStoreUnlockItemListener {
 public:
  engine::Handle<engine::ui::Image> icon;
  engine::Handle<engine::GameObject> selectedSubstrate;
  engine::Handle<engine::GameObject> closeSubstrate;
  engine::Handle<engine::GameObject> openningSubstrate;
  engine::Handle<engine::Tweener> reveal;  // optional

  void Update() override;
  void OnDestroy() override;
  // A tap (released near where it was pressed, so not a swipe) asks to select the item.
  void onPointerClick(const engine::ui::PointerEvent& event) override;

  void OnStoreItemSelected(GameEntity&, bool value) override;
  void OnStoreTryUnlockItem(GameEntity&, bool value) override;
  void OnStoreUnlockItem(GameEntity&) override;

  GameEntity* item() const { return item_; }
  // Whether a change waits for the roulette to stop.
  bool holding() const { return held_.any(); }

 protected:
  // Remembers the item and registers the view on it.
  void bind(ecs::Entity& entity, const std::string& iconPath);
  virtual void unregister(GameEntity& item);
  // Whether a roulette is showing now (the views then hold their changes).
  static bool rouletteShowing();
  // Shows what waited, popping an item that was unlocked or selected.
  virtual void showHeld();
  virtual void showUnlocked();
  void popReveal();

  struct Held {
    std::optional<bool> selected;
    bool unlocked = false;
    std::optional<int> openParts;
    bool any() const { return selected || unlocked || openParts; }
  };
  Held held_;
  GameEntity* item_ = nullptr;

 private:
  void showSelected(bool value);
};

class UiSimpleStoreItemView : public UiStoreItemView {
 public:
  void Link(ecs::Entity& entity) override;
};

// A locked pan shows its open parts as "2/4 " and on `partsBar` (optional), hidden with
// the text once the pan is unlocked; a part that comes in pops the pan and flashes it.
class UiPremiumStoreItemView : public UiStoreItemView, public IStorePremiumItemOpenPartsListener {
 public:
  engine::Handle<engine::ui::Text> partsTextField;
  engine::Handle<engine::ui::Slider> partsBar;
  int totalParts = 0;  // runtime

  void Link(ecs::Entity& entity) override;
  void OnStorePremiumItemOpenParts(GameEntity&, int value) override;

 protected:
  void unregister(GameEntity& item) override;
  void showHeld() override;
  void showUnlocked() override;

 private:
  void showParts(int value);
  std::optional<int> shownParts_;
};

// Clones one item view per item under `content`, in a grid of `columns` cells.
class UiStoreCatalogView : public UIViewElement {
 public:
  engine::Handle<engine::Transform> content;
  int columns = 3;
  engine::Vector2 cellSize{200, 240};
  engine::Vector2 spacing{20, 20};

  void Link(ecs::Entity& entity) override;
  int linkedItems() const { return int(cells_.size()); }

 protected:
  virtual const std::string& itemTemplate() const = 0;
  // Whether the item's card goes first, drawn as a presentation object.
  virtual bool isDefaultItem(const GameEntity&) const { return false; }
  std::string describe() const;

 private:
  void clearPlaceholders();
  void layOut();
  bool cleared_ = false;
  std::vector<engine::Handle<engine::ui::RectTransform>> cells_;  // in grid order
  engine::Handle<engine::Transform> defaultHolder_;
};

class UiSimpleStoreCatalogView : public UiStoreCatalogView {
 protected:
  const std::string& itemTemplate() const override;
};

// The pan every player owns from the start (configured sold) is shown first and can be
// selected again like any other. It joined the catalogue after the others, so its card is a
// presentation object: the game's objects, and with them every state hash, stay as they were.
class UiPremiumStoreCatalogView : public UiStoreCatalogView {
 protected:
  const std::string& itemTemplate() const override;
  bool isDefaultItem(const GameEntity& item) const override;
};

class UiSimpleStoreCatalogPriceView : public UIViewElement, public IStoreCatalogPriceListener {
 public:
  engine::Handle<engine::ui::Text> priceTextField;
  void linkTo(Contexts& contexts) override;
  void OnStoreCatalogPrice(GameEntity&, int value) override;
};

// The HUD's ball icon: the icon of the selected simple item (the ball skin). Registered on
// every simple item.
class UiSelectedBallSkinView : public UIViewElement, public IStoreItemSelectedListener {
 public:
  engine::Handle<engine::ui::Image> icon;
  void linkTo(Contexts& contexts) override;
  void OnStoreItemSelected(GameEntity& entity, bool value) override;
};

// Registers the store's screen and views (called by registerGameTypes).
void registerStoreTypes(engine::ComponentRegistry& registry);

// "icons/skin_red.png" -> "skin_red", the name the UI draws an icon by.
std::string spriteName(const std::string& iconPath);

}  // namespace game
