#include "game/store/store_systems.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "engine/random.h"
#include "engine/time.h"
#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/store/store_views.h"

namespace game {

namespace {

// The highest catalogue price the catalogue file may give.
constexpr int kMostPrice = 1'000'000'000;

// The first Ui entity whose view is a `View`, or null.
template <class View>
View* findCatalogView(Contexts& contexts) {
  for (UiEntity* entity : contexts.ui.getGroup(UiMatcher::UiViewElement()).getEntities()) {
    if (auto* view = dynamic_cast<View*>(entity->uiViewElement().value)) return view;
  }
  return nullptr;
}

// The held price stays: a catalogue record read at start is never overwritten, and a price
// is added only when there is none (a new player, or a record without one).
// A saved price is held to the range the catalogue file may give (0 to kMostPrice): a
// negative one would pay the player for each purchase.
void ensureCatalogPrice(Contexts& contexts) {
  GameEntity* catalog = contexts.game.storeSimpleCatalogEntity();
  const int configured =
      RootConfig::Instance().storeCatalogStorage->SimpleStoreCatalog.catalogPrice;
  if (catalog->hasStoreCatalogPrice()) {
    const int saved = catalog->storeCatalogPrice().value;
    if (saved >= 0 && saved <= kMostPrice) return;
    Dbg::LogWarning(
        fmt::format("SimpleStore: the saved price {0} is outside 0..{1}; the "
                    "catalogue's price {2} is taken",
                    saved, kMostPrice, configured));
    catalog->ReplaceStoreCatalogPrice(configured);
  } else {
    catalog->AddStoreCatalogPrice(configured);
  }
  catalog->systemTriggerSaveData(true);
}

// Saved item values that the game cannot hold: a skin selected but not owned (it would be
// worn), open parts below 0 or at or past the item's total (they would overflow or never
// complete). Mended with a warning and saved.
void checkSavedItem(GameEntity& item) {
  bool mended = false;
  if (item.storeItemSelected().value && !item.storeItemSold().value) {
    Dbg::LogWarning(item.dataKey().value + ": selected but not owned; it is not selected");
    item.ReplaceStoreItemSelected(false);
    mended = true;
  }
  if (item.hasStorePremiumItemOpenParts() && item.hasStorePremiumItemTotalParts()) {
    const int open = item.storePremiumItemOpenParts().value;
    const int most = std::max(item.storePremiumItemTotalParts().value - 1, 0);
    if (open < 0 || open > most) {
      const int held = std::clamp(open, 0, most);
      Dbg::LogWarning(fmt::format("{0}: {1} open parts is outside 0..{2}; {3} is taken",
                                  item.dataKey().value, open, most, held));
      item.ReplaceStorePremiumItemOpenParts(held);
      mended = true;
    }
  }
  if (mended) item.systemTriggerSaveData(true);
}

// A new item's data: owned and selected when the configuration says it is sold.
void giveDefaults(GameEntity& item, bool isSold, bool premium) {
  // Each component is tested on its own, so a partly read record keeps the members it has and
  // gains only the missing ones.
  if (!item.hasStoreItemSold()) item.AddStoreItemSold(isSold);
  if (!item.hasStoreItemSelected()) item.AddStoreItemSelected(isSold);
  if (premium && !item.hasStorePremiumItemOpenParts()) item.AddStorePremiumItemOpenParts(0);
}

// A record that was read but lacks members gets the defaults for them, and is saved.
void completeLoadedItem(GameEntity& item, bool isSold, bool premium) {
  const bool complete = item.hasStoreItemSold() && item.hasStoreItemSelected() &&
                        (!premium || item.hasStorePremiumItemOpenParts());
  // Leaving here spares a complete record a needless save.
  if (complete) return;
  giveDefaults(item, isSold, premium);
  item.systemTriggerSaveData(true);
}

// An item without the sold component counts as not locked, which keeps items whose data has not
// arrived out of the random draws.
bool isLocked(const GameEntity& item) {
  return item.hasStoreItemSold() && !item.storeItemSold().value;
}

// Selection goes through a request because SelectStoreItemSystem also deselects the previous item.
// Its filter accepts only sold items, so the sold value has to be set along with the request.
// Saving is left to the caller.
void unlockAndSelect(GameEntity& item) {
  item.ReplaceStoreItemSold(true);
  item.isStoreUnlockItem(true);
  item.requestStoreTrySelectStoreItem(true);
}

// The item must carry one of the two item components: anything that is not a simple item is read
// as a premium one.
bool configuredSold(const GameEntity& item) {
  return item.hasStoreSimpleItem() ? item.storeSimpleItem().value->isSold
                                   : item.storePremiumItem().value->isSold;
}

// Whether another item of the same catalogue is selected (a saved player's choice).
bool otherSelected(const GameEntity& item) {
  const int catalog = item.hasStoreSimpleItem() ? GameComponentsLookup::StoreSimpleItem
                                                : GameComponentsLookup::StorePremiumItem;
  for (GameEntity* other :
       Contexts::sharedInstance()
           .game.getGroup(GameMatcher::AllOf({GameComponentsLookup::StoreItemSelected, catalog}))
           .getEntities())
    if (other != &item && other->storeItemSelected().value) return true;
  return false;
}

void createDefaults(std::vector<GameEntity*>& items, bool premium) {
  for (GameEntity* item : items) {
    giveDefaults(*item, configuredSold(*item), premium);
    // An item owned from the start that joins a player's saved catalogue (the default pan)
    // is owned, but the player's selection stays.
    if (item->storeItemSelected().value && otherSelected(*item))
      item->ReplaceStoreItemSelected(false);
    item->systemTriggerSaveData(true);
    item->systemTriggerLoadingDatasuccessful(true);
    Dbg::Log("Предмет " + item->dataKey().value + " создан и помечен как не куплен");
  }
}

// The data is completed whether or not there is a view to draw it in; only the drawing
// and its line wait for the view.
template <class View, class Prepare>
void drawItems(Contexts& contexts, const char* system, std::vector<GameEntity*>& items,
               Prepare prepare) {
  View* view = findCatalogView<View>(contexts);
  if (!view) {
    Dbg::LogWarning(std::string(system) +
                    " can't execute command. There is no UIViewElement was found");
  }
  for (GameEntity* item : items) {
    completeLoadedItem(*item, configuredSold(*item), item->hasStorePremiumItem());
    if (view) view->Link(*item);
    prepare(*item);
    checkSavedItem(*item);
    if (item->storeItemSold().value) item->isStoreUnlockItem(true);
    if (view) Dbg::Log("Отрисовали элемент " + item->dataKey().value + " на UI");
  }
}

template <class Entity>
Entity* pickAtRandom(const std::vector<Entity*>& items) {
  // The list must not be empty; both purchase systems leave before the draw when nothing is
  // locked.
  return items[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(items.size())))];
}

}  // namespace

// --- loading -----------------------------------------------------------------------------

LoadDataSimpleStoreItemFailSystem::LoadDataSimpleStoreItemFailSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDataFailed()),
      contexts_(contexts) {}

void LoadDataSimpleStoreItemFailSystem::act(std::vector<GameEntity*>& entities) {
  createDefaults(entities, false);
  ensureCatalogPrice(contexts_);
}

LoadDataPremiumStoreItemFailSystem::LoadDataPremiumStoreItemFailSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDataFailed()) {}

void LoadDataPremiumStoreItemFailSystem::act(std::vector<GameEntity*>& entities) {
  createDefaults(entities, true);
}

LoadDataSimpleStoreItemCompleteSystem::LoadDataSimpleStoreItemCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDatasuccessful()),
      contexts_(contexts) {}

void LoadDataSimpleStoreItemCompleteSystem::act(std::vector<GameEntity*>& entities) {
  // Needed here as well as after a failed load, since a catalogue record can be read and still
  // lack a price.
  ensureCatalogPrice(contexts_);
  drawItems<UiSimpleStoreCatalogView>(contexts_, "LoadDataSimpleStoreItemCompleteSystem", entities,
                                      [](GameEntity&) {});
}

LoadDataPremiumStoreItemCompleteSystem::LoadDataPremiumStoreItemCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadingDatasuccessful()),
      contexts_(contexts) {}

void LoadDataPremiumStoreItemCompleteSystem::act(std::vector<GameEntity*>& entities) {
  drawItems<UiPremiumStoreCatalogView>(
      contexts_, "LoadDataPremiumStoreItemCompleteSystem", entities, [](GameEntity& item) {
        // The total comes from the configuration on each load and is not part of the completeness
        // check, so a changed price takes effect for saved items too. The premium purchase reads
        // this component without testing for it.
        item.ReplaceStorePremiumItemTotalParts(item.storePremiumItem().value->price);
      });
}

// --- selection ---------------------------------------------------------------------------

SelectStoreItemSystem::SelectStoreItemSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::StoreTrySelectStoreItem()),
      contexts_(contexts) {}

// Requests are handled one after another, so if two items of a catalogue ask in the same batch,
// the later one deselects the earlier and stays selected.
void SelectStoreItemSystem::act(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game;
  for (GameEntity* item : entities) {
    const int catalog = item->hasStoreSimpleItem() ? GameComponentsLookup::StoreSimpleItem
                                                   : GameComponentsLookup::StorePremiumItem;
    auto& selected =
        game.getGroup(GameMatcher::AllOf({GameComponentsLookup::StoreItemSelected, catalog}));
    for (GameEntity* other : selected.getEntities()) {
      // The group also holds items whose value is already false; skipping them avoids pointless
      // change events and saves.
      if (!other->storeItemSelected().value) continue;
      other->ReplaceStoreItemSelected(false);
      other->systemTriggerSaveData(true);
    }
    item->ReplaceStoreItemSelected(true);
    item->systemTriggerSaveData(true);
  }
}

// --- random unlock -----------------------------------------------------------------------

StoreGetRandomSimpleStoreItemButtonListenerSystem::
    StoreGetRandomSimpleStoreItemButtonListenerSystem(Contexts& contexts)
    : ecs::ReactiveSystem<InputEntity>(contexts.input,
                                       InputMatcher::ButtonGetSimpleStoreRandomItemByMoney()),
      contexts_(contexts) {}

void StoreGetRandomSimpleStoreItemButtonListenerSystem::act(std::vector<InputEntity*>&) {
  // The flag on the catalogue entity is what PurchaseSimpleStoreRandomItemSystem reacts to; its
  // filter ignores the request while the catalogue has no price.
  contexts_.game.storeSimpleCatalogEntity()->requestStoreTryPurchaseRandomStoreItem(true);
}

PurchaseSimpleStoreRandomItemSystem::PurchaseSimpleStoreRandomItemSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game,
                                      GameMatcher::StoreTryPurchaseRandomStoreItem()),
      contexts_(contexts) {}

void PurchaseSimpleStoreRandomItemSystem::act(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game;
  GameEntity* player = game.currentPlayerDataEntity();
  for (GameEntity* catalog : entities) {
    const int price = catalog->storeCatalogPrice().value;
    // Read again for each catalogue, so a second purchase in the batch sees the balance left by
    // the first. Money equal to the price is enough: 200 against a price of 200 buys and leaves 0.
    const int money = player->playerMoney().value;
    if (money < price) {
      Dbg::Log("Не удалось купить предмет из каталога ");
      continue;
    }
    std::vector<GameEntity*> locked;
    for (GameEntity* item : game.getGroup(GameMatcher::StoreSimpleItem()).getEntities()) {
      if (isLocked(*item)) locked.push_back(item);
    }
    // Checked before the money is taken, so a player who owns everything is not charged.
    if (locked.empty()) continue;
    player->ReplacePlayerMoney(money - price);
    player->systemTriggerSaveData(true);
    GameEntity* item = pickAtRandom(locked);
    unlockAndSelect(*item);
    item->systemTriggerSaveData(true);
    // Starts the roulette. The purchase is complete by now, so ending the roulette early loses
    // nothing.
    item->isStoreItemRouleteVisual(true);
    Dbg::Log("Предмет " + item->dataKey().value + " получен");
  }
}

PurchasePremiumStoreRandomItemSystem::PurchasePremiumStoreRandomItemSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game,
                                      GameMatcher::StoreTryPurchaseRandomStoreItem()),
      contexts_(contexts) {}

// The collected entities are ignored, so a batch opens one part however many requests it holds.
// The drawn item needs both its open and total part counts, which the loading steps add.
void PurchasePremiumStoreRandomItemSystem::act(std::vector<GameEntity*>&) {
  std::vector<GameEntity*> locked;
  for (GameEntity* item : contexts_.game.getGroup(GameMatcher::StorePremiumItem()).getEntities()) {
    if (isLocked(*item)) locked.push_back(item);
  }
  if (locked.empty()) return;
  GameEntity* item = pickAtRandom(locked);
  const int open = item->storePremiumItemOpenParts().value;
  // At or past the total, so that a saved count above a lowered total still completes.
  if (open + 1 >= item->storePremiumItemTotalParts().value) {
    // The stored count is not advanced on the last part: with a total of 5 and 4 open, 4 + 1
    // reaches 5, the item unlocks and the count stays 4. With 2 open it would stay locked and
    // store 3.
    unlockAndSelect(*item);
  } else {
    item->ReplaceStorePremiumItemOpenParts(open + 1);
  }
  item->systemTriggerSaveData(true);
  item->isStoreItemRouleteVisual(true);
}

// --- roulette ----------------------------------------------------------------------------

UnlockRandomStoreItemVisualSystem::UnlockRandomStoreItemVisualSystem(Contexts& contexts)
    : contexts_(contexts),
      group_(contexts.game.getGroup(GameMatcher::StoreItemRouleteVisual())),
      selectRequests_(contexts.game.getGroup(GameMatcher::StoreTrySelectStoreItem())) {}

// Without an app state entity the store counts as staying open.
bool UnlockRandomStoreItemVisualSystem::storeClosing() const {
  StateEntity* app = contexts_.state.appStateEntity();
  return app && (app->transitionMainMenu() || app->transitionGame() || app->transitionVictory() ||
                 app->transitionDefeat() || app->transitionRestartLevel() ||
                 app->transitionCompleteLevelAndGetReward());
}

// Keeps at most one item lit by switching the old one off before the new one on. Passing null only
// switches off, and passing the lit item again raises no event.
void UnlockRandomStoreItemVisualSystem::highlight(GameEntity* item) {
  if (lit_ == item) return;
  if (lit_) lit_->ReplaceStoreTryUnlockItem(false);
  lit_ = item;
  if (lit_) lit_->ReplaceStoreTryUnlockItem(true);
}

void UnlockRandomStoreItemVisualSystem::begin(GameEntity* target) {
  target_ = target;
  const int catalog = target->hasStoreSimpleItem() ? GameComponentsLookup::StoreSimpleItem
                                                   : GameComponentsLookup::StorePremiumItem;
  hops_.clear();
  for (GameEntity* item : contexts_.game.getGroup(GameMatcher::AllOf({catalog})).getEntities()) {
    // The target is left out by address because a premium item that gained only one part is still
    // locked and would otherwise appear twice.
    if (item != target && isLocked(*item)) hops_.push_back(item);
  }
  hops_.push_back(target);
  _timer = 0;
  _count = kHops;
  highlight(hopAt(_count));
}

// With k hops to go the highlight is k items before the target, which comes last.
GameEntity* UnlockRandomStoreItemVisualSystem::hopAt(int k) const {
  const int n = static_cast<int>(hops_.size());
  // The remainder of a negative number is negative in C++, hence the added n. With 4 items and 10
  // hops to go, 3 - 10 is -7, its remainder is -3, and adding 4 gives index 1; ten hops on from
  // there end at index 3, the target. The list is never empty here, since begin adds the target
  // before the first call.
  return hops_[static_cast<size_t>(((n - 1 - k) % n + n) % n)];
}

void UnlockRandomStoreItemVisualSystem::finish() {
  highlight(nullptr);
  // Clearing the mark takes the item out of group_; left in place, it would make the next execute
  // start the same roulette again.
  if (target_) target_->isStoreItemRouleteVisual(false);
  target_ = nullptr;
  hops_.clear();
  _count = kHops;
  _timer = 0;
}

void UnlockRandomStoreItemVisualSystem::execute() {
  // A new draw replaces the roulette that is showing. Every item unlocked now keeps its
  // selection request, also when a later draw of the same frame replaces its roulette.
  const auto& marked = group_.getEntities();
  std::vector<GameEntity*> drawn(marked.begin(), marked.end());
  for (GameEntity* item : drawn) {
    if (item == target_) continue;
    if (target_) finish();
    begin(item);
  }
  if (!target_) return;
  if (storeClosing()) {
    finish();
    return;
  }
  // Taps on other items select nothing while it runs.
  const auto& requesting = selectRequests_.getEntities();
  const std::vector<GameEntity*> requests(requesting.begin(), requesting.end());
  for (GameEntity* request : requests) {
    if (request == target_ || std::find(drawn.begin(), drawn.end(), request) != drawn.end())
      continue;
    request->requestStoreTrySelectStoreItem(false);
  }
  _timer += engine::Time::unscaledDeltaTime();
  while (target_) {
    const float wait = _count > 0 ? hopSeconds(_count) : kLandedSeconds;
    if (_timer < wait) break;
    _timer -= wait;
    if (_count == 0) {
      finish();
      return;
    }
    --_count;
    highlight(hopAt(_count));
  }
}

float UnlockRandomStoreItemVisualSystem::hopSeconds(int hopsToGo) {
  const float t = float(kHops - std::clamp(hopsToGo, 1, kHops)) / float(kHops - 1);
  return kFirstHopSeconds + (kLastHopSeconds - kFirstHopSeconds) * t * t;
}

float UnlockRandomStoreItemVisualSystem::totalSeconds() {
  float total = kLandedSeconds;
  for (int k = kHops; k >= 1; --k) total += hopSeconds(k);
  return total;
}

}  // namespace game
