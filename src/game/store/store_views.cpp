/*
 * Draws the store and passes taps and swipes on to the entities. A catalogue view clones one item
 * view per linked entity, lays it out in a grid and links it; the item view then subscribes to its
 * entity and redraws on each notification. While an entity carries the roulette mark, selection,
 * unlock and part-count changes are kept in held_ and shown once the mark is gone, so the screen
 * can lag behind the data. A tap only raises a request on the entity; the selected look changes
 * when the entity reports it. The screen view eases a camera between two pages and shifts the page
 * strip to match.
 */
#include "game/store/store_views.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/config/config.h"
#include "game/input/input_systems.h"

namespace game {

void registerStoreTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, UiStoreScreen, ENGINE_FIELD(_camera), ENGINE_FIELD(screenOneTransform),
                   ENGINE_FIELD(screenTwoTransform), ENGINE_FIELD(dotObject1),
                   ENGINE_FIELD(dotObject2), ENGINE_FIELD(pages));
  ENGINE_COMPONENT(registry, UiStoreItemView, ENGINE_FIELD(icon), ENGINE_FIELD(selectedSubstrate),
                   ENGINE_FIELD(closeSubstrate), ENGINE_FIELD(openningSubstrate),
                   ENGINE_FIELD(reveal));
  ENGINE_COMPONENT_EXTENDS(registry, UiSimpleStoreItemView, UiStoreItemView);
  ENGINE_COMPONENT_EXTENDS(registry, UiPremiumStoreItemView, UiStoreItemView,
                           ENGINE_FIELD(partsTextField), ENGINE_FIELD(partsBar));
  ENGINE_COMPONENT(registry, UiStoreCatalogView, ENGINE_FIELD(content), ENGINE_FIELD(columns),
                   ENGINE_FIELD(cellSize), ENGINE_FIELD(spacing));
  ENGINE_COMPONENT_EXTENDS(registry, UiSimpleStoreCatalogView, UiStoreCatalogView);
  ENGINE_COMPONENT_EXTENDS(registry, UiPremiumStoreCatalogView, UiStoreCatalogView);
  ENGINE_COMPONENT(registry, UiSimpleStoreCatalogPriceView, ENGINE_FIELD(priceTextField));
  ENGINE_COMPONENT(registry, UiSelectedBallSkinView, ENGINE_FIELD(icon));
}

// Keeps the file name without folders and without its last extension: "Icons/Ball_03.png" gives
// "Ball_03", and "a.b.png" gives "a.b".
std::string spriteName(const std::string& iconPath) {
  return std::filesystem::path(iconPath).stem().string();
}

// --- the screen --------------------------------------------------------------------------

void UiStoreScreen::Start() {
  UIScreen::Start();
  targetPostition = required(screenOneTransform, *this, "screenOneTransform").position();
  // Starting on Left makes the first Update aim at page one and light its dot without any swipe.
  swipeDirection = SwipeDirection::Left;
}

// Runs every frame and works out the target again from the page transforms, so pages that move are
// followed. With a direction other than Left or Right, the previous target and dots stay as they
// are.
void UiStoreScreen::Update() {
  engine::Transform& camera = required(_camera, *this, "_camera");
  const engine::Vector3 one = required(screenOneTransform, *this, "screenOneTransform").position();
  const engine::Vector3 two = required(screenTwoTransform, *this, "screenTwoTransform").position();
  const engine::Vector3 at = camera.position();
  if (swipeDirection == SwipeDirection::Left) {
    // The target takes the camera's own z, so paging never changes its depth.
    targetPostition = {one.x, one.y, at.z};
    required(dotObject1, *this, "dotObject1").setActive(true);
    required(dotObject2, *this, "dotObject2").setActive(false);
  } else if (swipeDirection == SwipeDirection::Right) {
    targetPostition = {two.x, two.y, at.z};
    required(dotObject1, *this, "dotObject1").setActive(false);
    required(dotObject2, *this, "dotObject2").setActive(true);
  }
  if (at != targetPostition) {
    // Real time: the menus run at the level's time scale, which may be anything.
    const float step = engine::Time::unscaledDeltaTime() * std::abs(at.x - targetPostition.x) * 10;
    // The step is proportional to the horizontal distance left, so the camera slows as it arrives.
    // At 1/60 s per frame and 12 units to go it moves 12 * 10 / 60 = 2 units, then 10 / 6 of the
    // remaining 10. From 0.1 s per frame the step covers the whole distance, and moveTowards stops
    // at the target instead of passing it.
    camera.setPosition(engine::Vector3::moveTowards(at, targetPostition, step));
  }
  // Comes after the camera has moved, so the strip matches this frame's position. followCamera
  // uses the transforms without checking them and relies on the required() calls above.
  followCamera();
}

// The strip is one page wide; at the camera's share t of the way to page two it is shifted
// left by t pages.
void UiStoreScreen::followCamera() {
  if (!pages) return;
  const float one = screenOneTransform->position().x, two = screenTwoTransform->position().x;
  // With the pages at x 0 and 10 and the camera at 5, t is 0.5 and the anchors become -0.5 and
  // 0.5, half a page to the left. Pages at the same x would divide by zero, so they count as page
  // one.
  const float t = two != one ? (_camera->position().x - one) / (two - one) : 0.0f;
  pages->anchorMin.x = -t;
  pages->anchorMax.x = 1 - t;
}

// The page nearer to the camera, as 0 or 1, so the answer changes halfway through a slide and not
// at the swipe. An exact tie, or a missing reference, gives 0.
int UiStoreScreen::shownPage() const {
  if (!_camera || !screenOneTransform || !screenTwoTransform) return 0;
  const float x = _camera->position().x;
  return std::abs(x - screenTwoTransform->position().x) <
                 std::abs(x - screenOneTransform->position().x)
             ? 1
             : 0;
}

// --- item views --------------------------------------------------------------------------

void UiStoreItemView::bind(ecs::Entity& entity, const std::string& iconPath) {
  // The view finds its item again on a tap. It does not hold the entity: the item lives as
  // long as the contexts, and a view never outlives the scene's contexts.
  item_ = static_cast<GameEntity*>(&entity);
  required(icon, *this, "icon").setSprite(spriteName(iconPath));
  item_->AddStoreItemSelectedListener(static_cast<IStoreItemSelectedListener*>(this));
  item_->AddStoreTryUnlockItemListener(static_cast<IStoreTryUnlockItemListener*>(this));
  item_->AddStoreUnlockItemListener(static_cast<IStoreUnlockItemListener*>(this));
}

// Undoes the subscriptions made by bind. Each listener component is tested first because the
// entity may no longer have one.
void UiStoreItemView::unregister(GameEntity& item) {
  if (item.hasStoreItemSelectedListener()) item.RemoveStoreItemSelectedListener(this);
  if (item.hasStoreTryUnlockItemListener()) item.RemoveStoreTryUnlockItemListener(this);
  if (item.hasStoreUnlockItemListener()) item.RemoveStoreUnlockItemListener(this);
}

void UiStoreItemView::OnDestroy() {
  UIViewElement::OnDestroy();
  if (!item_) return;
  // Only while the item is still one of the current contexts' (compared by address: after
  // a fresh start the old entity is gone).
  GameContext& game = Contexts::sharedInstance().game;
  for (GameEntity* entity : game.getGroup(GameMatcher::DataKey()).getEntities()) {
    if (entity == item_) unregister(*entity);
  }
  item_ = nullptr;
}

// A press that travelled further than the swipe threshold on either axis is a page swipe and must
// not select the item under it. The request is raised for locked items too;
// SelectStoreItemSystem's filter accepts only a sold item that is not yet selected.
void UiStoreItemView::onPointerClick(const engine::ui::PointerEvent& event) {
  const engine::Vector2 moved = event.position - event.pressPosition;
  if (!item_ || std::abs(moved.x) > InputSwipeSystem::MinSwipeDist ||
      std::abs(moved.y) > InputSwipeSystem::MinSwipeDist)
    return;
  item_->requestStoreTrySelectStoreItem(true);
}

// Asks about a mark on any item, not just this view's, so the views all wait together and the
// previously selected item does not lose its frame before the highlight lands.
bool UiStoreItemView::rouletteShowing() {
  auto& marked = Contexts::sharedInstance().game.getGroup(GameMatcher::StoreItemRouleteVisual());
  return marked.count() > 0;
}

void UiStoreItemView::Update() {
  // The end of the roulette is noticed by polling here; the held values are shown on the first
  // Update that finds no mark.
  if (held_.any() && !rouletteShowing()) showHeld();
}

void UiStoreItemView::showHeld() {
  // Emptying held_ before drawing ensures that each held change is shown once. The newly drawn
  // item holds selected = true and unlocked, and pops a single time for both; the item that lost
  // the selection holds selected = false and changes without a pop.
  const Held held = std::exchange(held_, Held{});
  if (held.selected) showSelected(*held.selected);
  if (held.unlocked) showUnlocked();
  if (held.unlocked || (held.selected && *held.selected)) popReveal();
}

void UiStoreItemView::popReveal() {
  if (!reveal) return;
  reveal->pop();
  reveal->flash();
}

void UiStoreItemView::OnStoreItemSelected(GameEntity&, bool value) {
  if (rouletteShowing()) {
    // False is held as well as true, since losing the selection has to wait too. A later value
    // replaces an earlier one, so only the final state is shown.
    held_.selected = value;
    return;
  }
  showSelected(value);
}

void UiStoreItemView::showSelected(bool value) {
  required(selectedSubstrate, *this, "selectedSubstrate").setActive(value);
}

// Never held back: this look is the roulette's moving highlight, and delaying it would hide the
// hops.
void UiStoreItemView::OnStoreTryUnlockItem(GameEntity&, bool value) {
  required(openningSubstrate, *this, "openningSubstrate").setActive(value);
}

void UiStoreItemView::OnStoreUnlockItem(GameEntity&) {
  if (rouletteShowing()) {
    held_.unlocked = true;
    return;
  }
  showUnlocked();
}

void UiStoreItemView::showUnlocked() {
  required(closeSubstrate, *this, "closeSubstrate").setActive(false);
}

void UiSimpleStoreItemView::Link(ecs::Entity& entity) {
  auto& item = static_cast<GameEntity&>(entity);
  bind(entity, item.storeSimpleItem().value->IconImage);
}

void UiPremiumStoreItemView::Link(ecs::Entity& entity) {
  auto& item = static_cast<GameEntity&>(entity);
  // Set before the parts listener is added, because showParts needs the total for both the text
  // and the bar.
  totalParts = item.storePremiumItem().value->price;
  bind(entity, item.storePremiumItem().value->IconImage);
  item_->AddStorePremiumItemOpenPartsListener(
      static_cast<IStorePremiumItemOpenPartsListener*>(this));
}

void UiPremiumStoreItemView::unregister(GameEntity& item) {
  UiStoreItemView::unregister(item);
  if (item.hasStorePremiumItemOpenPartsListener())
    item.RemoveStorePremiumItemOpenPartsListener(this);
}

// An unlocked item has no parts left to collect, so the counter goes along with the lock. The bar
// is optional in the prefab, the text is not.
void UiPremiumStoreItemView::showUnlocked() {
  UiStoreItemView::showUnlocked();
  required(partsTextField, *this, "partsTextField").gameObject().setActive(false);
  if (partsBar) partsBar->gameObject().setActive(false);
}

void UiPremiumStoreItemView::OnStorePremiumItemOpenParts(GameEntity&, int value) {
  if (rouletteShowing()) {
    held_.openParts = value;
    return;
  }
  showParts(value);
}

void UiPremiumStoreItemView::showHeld() {
  // The parts are taken out first because the base showHeld resets the whole of held_ and would
  // lose them.
  const std::optional<int> parts = std::exchange(held_.openParts, std::nullopt);
  UiStoreItemView::showHeld();
  if (parts) showParts(*parts);
}

// The first value is what was saved; a later, higher one is a part that came in.
void UiPremiumStoreItemView::showParts(int value) {
  // Compared before shownParts_ is overwritten. A first value of 2 shows quietly, a following 3
  // pops, and a repeated 3 does not.
  const bool gained = shownParts_ && value > *shownParts_;
  shownParts_ = value;
  required(partsTextField, *this, "partsTextField")
      .setText(fmt::format("{0}/{1} ", value, totalParts));
  if (partsBar) {
    // The maximum is at least 1, so a total of 0 still gives the bar a usable range. The bar's
    // value is clamped while the text is not: 5 parts of 3 read "5/3" on a full bar.
    partsBar->maxValue = float(std::max(totalParts, 1));
    partsBar->setValue(float(std::clamp(value, 0, std::max(totalParts, 1))));
  }
  if (gained) popReveal();
}

// --- catalogue views ---------------------------------------------------------------------

// The authored placeholders go before the first item is drawn, never after.
void UiStoreCatalogView::clearPlaceholders() {
  // Link calls this for every item, and a second pass would destroy the item views already made.
  if (cleared_) return;
  cleared_ = true;
  std::vector<engine::Transform*> placeholders = required(content, *this, "content").children();
  for (engine::Transform* child : placeholders) gameObject().scene().destroy(child->gameObject());
}

// Builds the view for one item. The template path is checked before anything is created, and the
// entity is linked last, when its cell is already placed.
void UiStoreCatalogView::Link(ecs::Entity& entity) {
  clearPlaceholders();
  const std::string& path = itemTemplate();
  if (path.empty()) throw std::runtime_error(describe() + ": no item view template is configured");
  auto prefab = engine::Resources::current().load<engine::Prefab>(path);
  engine::Transform* parent = &required(content, *this, "content");
  // A default item goes under its own holder and to the front of the grid; others are appended in
  // the order they are linked.
  const bool first = isDefaultItem(static_cast<GameEntity&>(entity));
  if (first) {
    // A presentation holder filling the content: what is made below it is presentation too.
    if (!defaultHolder_) {
      engine::GameObject& holder =
          gameObject().scene().createObject("DefaultItem", parent, /*presentation=*/true);
      auto& rect = holder.addComponent<engine::ui::RectTransform>();
      // Stretched over the content with no size offset, the holder has the same rectangle as the
      // content, so layOut can place cells under either parent with the same numbers.
      rect.anchorMin = {0, 0};
      rect.anchorMax = {1, 1};
      rect.sizeDelta = {0, 0};
      defaultHolder_ = &holder.transform();
    }
    parent = defaultHolder_.get();
  }
  engine::GameObject& clone = gameObject().scene().instantiate(*prefab, parent);
  auto* view = clone.getComponent<UiStoreItemView>();
  if (!view) {
    // Removes the unusable clone before throwing, so a wrong template leaves no stray object in
    // the content.
    gameObject().scene().destroyImmediate(clone);
    throw std::runtime_error(describe() + ": the item view template " + path +
                             " has no store item view");
  }
  engine::Handle<engine::ui::RectTransform> cell(clone.getComponent<engine::ui::RectTransform>());
  if (first) {
    cells_.insert(cells_.begin(), cell);
  } else {
    cells_.push_back(cell);
  }
  // The whole grid is placed again, since an insertion at the front shifts every other cell by
  // one.
  layOut();
  view->Link(entity);
}

// Cell i of the grid, row by row from the top, centred.
void UiStoreCatalogView::layOut() {
  const int cols = std::max(columns, 1);
  for (size_t i = 0; i < cells_.size(); ++i) {
    engine::ui::RectTransform* rect = cells_[i].get();
    // A cell whose transform is gone is skipped but keeps its index, so the cells after it do not
    // move up.
    if (!rect) continue;
    const int col = int(i) % cols, row = int(i) / cols;
    rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
    rect->pivot = {0.5f, 0.5f};
    rect->sizeDelta = cellSize;
    // With 3 columns, cells of 100 and spacing of 20, the columns sit at x -120, 0 and 120 around
    // the centre. Rows are measured down from the top edge to the cell's middle: -50, then -170.
    rect->anchoredPosition = {(float(col) - float(cols - 1) / 2) * (cellSize.x + spacing.x),
                              -(float(row) * (cellSize.y + spacing.y) + cellSize.y / 2)};
  }
}

std::string UiStoreCatalogView::describe() const {
  return (type() ? type()->name() : std::string("catalogue view")) + " on '" + gameObject().path() +
         "'";
}

const std::string& UiSimpleStoreCatalogView::itemTemplate() const {
  return RootConfig::Instance().resourceStorage->UiSimpleStoreItemTemplate;
}

const std::string& UiPremiumStoreCatalogView::itemTemplate() const {
  return RootConfig::Instance().resourceStorage->UiPremiumStoreItemTemplate;
}

// Link asks this while making the cell, so an item sold later keeps its place in the grid.
bool UiPremiumStoreCatalogView::isDefaultItem(const GameEntity& item) const {
  return item.hasStorePremiumItem() && item.storePremiumItem().value->isSold;
}

// --- labels ------------------------------------------------------------------------------

void UiSimpleStoreCatalogPriceView::OnStoreCatalogPrice(GameEntity&, int value) {
  required(priceTextField, *this, "priceTextField")
      .setText(fmt::format("Unlock\nRandom\n{0}", value));
}

void UiSelectedBallSkinView::OnStoreItemSelected(GameEntity& entity, bool value) {
  // Only the item gaining the selection sets the icon. The one losing it is ignored, so the order
  // in which the two notifications arrive does not matter.
  if (!value || !entity.hasStoreSimpleItem()) return;
  required(icon, *this, "icon").setSprite(spriteName(entity.storeSimpleItem().value->IconImage));
}

// --- what the store's views listen to --------------------------------------------------

void UiStoreScreen::linkTo(Contexts& contexts) {
  // Both entities are used without a check, so they must exist before the screen is linked.
  contexts.state.appStateEntity()->AddStoreListener(this);
  contexts.input.touchDataEntity()->AddTouchSwipeDirectionListener(this);
}

void UiSimpleStoreCatalogPriceView::linkTo(Contexts& contexts) {
  contexts.game.storeSimpleCatalogEntity()->AddStoreCatalogPriceListener(this);
}

void UiSelectedBallSkinView::linkTo(Contexts& contexts) {
  // Subscribes to the simple items present at this moment; the items have to be created first, as
  // later ones are not picked up.
  for (GameEntity* item : contexts.game.getGroup(GameMatcher::StoreSimpleItem()).getEntities())
    item->AddStoreItemSelectedListener(this);
}

}  // namespace game
