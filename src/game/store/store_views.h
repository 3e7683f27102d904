#pragma once
// The store screen and its views: two pages side by side that slide with a sideways swipe,
// one catalogue view per page that draws an item view per item, the random-unlock price,
// and the HUD icon of the selected ball skin.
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

// Shared by the simple and the premium item view.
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

  void OnDestroy() override;
  // A tap (released near where it was pressed, so not a swipe) asks to select the item.
  void onPointerClick(const engine::ui::PointerEvent& event) override;

  void OnStoreItemSelected(GameEntity&, bool value) override;
  void OnStoreTryUnlockItem(GameEntity&, bool value) override;
  void OnStoreUnlockItem(GameEntity&) override;

  GameEntity* item() const { return item_; }

 protected:
  // Remembers the item and registers the view on it.
  void bind(ecs::Entity& entity, const std::string& iconPath);
  virtual void unregister(GameEntity& item);

  GameEntity* item_ = nullptr;
};

class UiSimpleStoreItemView : public UiStoreItemView {
 public:
  void Link(ecs::Entity& entity) override;
};

class UiPremiumStoreItemView : public UiStoreItemView, public IStorePremiumItemOpenPartsListener {
 public:
  engine::Handle<engine::ui::Text> partsTextField;
  int totalParts = 0;  // runtime

  void Link(ecs::Entity& entity) override;
  void OnStoreUnlockItem(GameEntity& entity) override;
  void OnStorePremiumItemOpenParts(GameEntity&, int value) override;

 protected:
  void unregister(GameEntity& item) override;
};

// Clones one item view per item under `content`, in a grid of `columns` cells.
class UiStoreCatalogView : public UIViewElement {
 public:
  engine::Handle<engine::Transform> content;
  int columns = 3;
  engine::Vector2 cellSize{200, 240};
  engine::Vector2 spacing{20, 20};

  void Link(ecs::Entity& entity) override;
  int linkedItems() const { return linked_; }

 protected:
  virtual const std::string& itemTemplate() const = 0;
  std::string describe() const;

 private:
  void clearPlaceholders();
  bool cleared_ = false;
  int linked_ = 0;
};

class UiSimpleStoreCatalogView : public UiStoreCatalogView {
 protected:
  const std::string& itemTemplate() const override;
};

class UiPremiumStoreCatalogView : public UiStoreCatalogView {
 protected:
  const std::string& itemTemplate() const override;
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
