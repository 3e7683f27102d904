#include "game/store/store_views.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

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
                   ENGINE_FIELD(closeSubstrate), ENGINE_FIELD(openningSubstrate));
  ENGINE_COMPONENT_EXTENDS(registry, UiSimpleStoreItemView, UiStoreItemView);
  ENGINE_COMPONENT_EXTENDS(registry, UiPremiumStoreItemView, UiStoreItemView,
                           ENGINE_FIELD(partsTextField));
  ENGINE_COMPONENT(registry, UiStoreCatalogView, ENGINE_FIELD(content), ENGINE_FIELD(columns),
                   ENGINE_FIELD(cellSize), ENGINE_FIELD(spacing));
  ENGINE_COMPONENT_EXTENDS(registry, UiSimpleStoreCatalogView, UiStoreCatalogView);
  ENGINE_COMPONENT_EXTENDS(registry, UiPremiumStoreCatalogView, UiStoreCatalogView);
  ENGINE_COMPONENT(registry, UiSimpleStoreCatalogPriceView, ENGINE_FIELD(priceTextField));
  ENGINE_COMPONENT(registry, UiSelectedBallSkinView, ENGINE_FIELD(icon));
}

std::string spriteName(const std::string& iconPath) {
  return std::filesystem::path(iconPath).stem().string();
}

// --- the screen --------------------------------------------------------------------------

void UiStoreScreen::Start() {
  UIScreen::Start();
  targetPostition = required(screenOneTransform, *this, "screenOneTransform").position();
  swipeDirection = SwipeDirection::Left;
}

void UiStoreScreen::Update() {
  engine::Transform& camera = required(_camera, *this, "_camera");
  const engine::Vector3 one = required(screenOneTransform, *this, "screenOneTransform").position();
  const engine::Vector3 two = required(screenTwoTransform, *this, "screenTwoTransform").position();
  const engine::Vector3 at = camera.position();
  if (swipeDirection == SwipeDirection::Left) {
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
    camera.setPosition(engine::Vector3::moveTowards(at, targetPostition, step));
  }
  followCamera();
}

// The strip is one page wide; at the camera's share t of the way to page two it is shifted
// left by t pages.
void UiStoreScreen::followCamera() {
  if (!pages) return;
  const float one = screenOneTransform->position().x, two = screenTwoTransform->position().x;
  const float t = two != one ? (_camera->position().x - one) / (two - one) : 0.0f;
  pages->anchorMin.x = -t;
  pages->anchorMax.x = 1 - t;
}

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

void UiStoreItemView::onPointerClick(const engine::ui::PointerEvent& event) {
  const engine::Vector2 moved = event.position - event.pressPosition;
  if (!item_ || std::abs(moved.x) > InputSwipeSystem::MinSwipeDist ||
      std::abs(moved.y) > InputSwipeSystem::MinSwipeDist)
    return;
  item_->requestStoreTrySelectStoreItem(true);
}

void UiStoreItemView::OnStoreItemSelected(GameEntity&, bool value) {
  required(selectedSubstrate, *this, "selectedSubstrate").setActive(value);
}

void UiStoreItemView::OnStoreTryUnlockItem(GameEntity&, bool value) {
  required(openningSubstrate, *this, "openningSubstrate").setActive(value);
}

void UiStoreItemView::OnStoreUnlockItem(GameEntity&) {
  required(closeSubstrate, *this, "closeSubstrate").setActive(false);
}

void UiSimpleStoreItemView::Link(ecs::Entity& entity) {
  auto& item = static_cast<GameEntity&>(entity);
  bind(entity, item.storeSimpleItem().value->IconImage);
}

void UiPremiumStoreItemView::Link(ecs::Entity& entity) {
  auto& item = static_cast<GameEntity&>(entity);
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

void UiPremiumStoreItemView::OnStoreUnlockItem(GameEntity& entity) {
  UiStoreItemView::OnStoreUnlockItem(entity);
  required(partsTextField, *this, "partsTextField").gameObject().setActive(false);
}

void UiPremiumStoreItemView::OnStorePremiumItemOpenParts(GameEntity&, int value) {
  required(partsTextField, *this, "partsTextField")
      .setText(fmt::format("{0}/{1} ", value, totalParts));
}

// --- catalogue views ---------------------------------------------------------------------

// The authored placeholders go before the first item is drawn, never after.
void UiStoreCatalogView::clearPlaceholders() {
  if (cleared_) return;
  cleared_ = true;
  std::vector<engine::Transform*> placeholders = required(content, *this, "content").children();
  for (engine::Transform* child : placeholders) gameObject().scene().destroy(child->gameObject());
}

void UiStoreCatalogView::Link(ecs::Entity& entity) {
  clearPlaceholders();
  const std::string& path = itemTemplate();
  if (path.empty()) throw std::runtime_error(describe() + ": no item view template is configured");
  auto prefab = engine::Resources::current().load<engine::Prefab>(path);
  engine::GameObject& clone = gameObject().scene().instantiate(*prefab, content.get());
  auto* view = clone.getComponent<UiStoreItemView>();
  if (!view) {
    gameObject().scene().destroyImmediate(clone);
    throw std::runtime_error(describe() + ": the item view template " + path +
                             " has no store item view");
  }
  if (auto* rect = clone.getComponent<engine::ui::RectTransform>()) {
    const int cols = std::max(columns, 1);
    const int col = linked_ % cols, row = linked_ / cols;
    rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
    rect->pivot = {0.5f, 0.5f};
    rect->sizeDelta = cellSize;
    rect->anchoredPosition = {(float(col) - float(cols - 1) / 2) * (cellSize.x + spacing.x),
                              -(float(row) * (cellSize.y + spacing.y) + cellSize.y / 2)};
  }
  ++linked_;
  view->Link(entity);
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

// --- labels ------------------------------------------------------------------------------

void UiSimpleStoreCatalogPriceView::OnStoreCatalogPrice(GameEntity&, int value) {
  required(priceTextField, *this, "priceTextField")
      .setText(fmt::format("Unlock\nRandom\n{0}", value));
}

void UiSelectedBallSkinView::OnStoreItemSelected(GameEntity& entity, bool value) {
  if (!value || !entity.hasStoreSimpleItem()) return;
  required(icon, *this, "icon").setSprite(spriteName(entity.storeSimpleItem().value->IconImage));
}

// --- what the store's views listen to --------------------------------------------------

void UiStoreScreen::linkTo(Contexts& contexts) {
  contexts.state.appStateEntity()->AddStoreListener(this);
  contexts.input.touchDataEntity()->AddTouchSwipeDirectionListener(this);
}

void UiSimpleStoreCatalogPriceView::linkTo(Contexts& contexts) {
  contexts.game.storeSimpleCatalogEntity()->AddStoreCatalogPriceListener(this);
}

void UiSelectedBallSkinView::linkTo(Contexts& contexts) {
  for (GameEntity* item : contexts.game.getGroup(GameMatcher::StoreSimpleItem()).getEntities())
    item->AddStoreItemSelectedListener(this);
}

}  // namespace game
