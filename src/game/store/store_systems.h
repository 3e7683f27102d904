#pragma once
// The store's entity side: loading the catalogues and their items, selecting an owned item,
// buying or opening a random locked one, and the unlock roulette.
#include <vector>

#include "game/generated/contexts.h"

namespace game {

// Data keys of the two catalogues; an item's key is "<catalogue key>Item_<index>".
struct StoreDataKeys {
  static constexpr const char* kSimpleCatalog = "SimpleStore";
  static constexpr const char* kPremiumCatalog = "PremiumStore";
};

// A new player's items (their record is missing): the configured defaults, saved at once.
class LoadDataSimpleStoreItemFailSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadDataSimpleStoreItemFailSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.hasStoreSimpleItem(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class LoadDataPremiumStoreItemFailSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadDataPremiumStoreItemFailSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.hasStorePremiumItem(); }
  void act(std::vector<GameEntity*>& entities) override;
};

// Items whose data is ready: their data is completed and their views are drawn.
class LoadDataSimpleStoreItemCompleteSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadDataSimpleStoreItemCompleteSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.hasStoreSimpleItem(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class LoadDataPremiumStoreItemCompleteSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadDataPremiumStoreItemCompleteSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.hasStorePremiumItem(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Makes an owned item the only selected one of its catalogue.
class SelectStoreItemSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SelectStoreItemSystem(Contexts& contexts);

 protected:
  // A request that was withdrawn before this runs (a tap during the roulette) is not
  // carried out.
  bool filter(GameEntity& entity) override {
    return entity.requestStoreTrySelectStoreItem() && entity.hasStoreItemSold() &&
           entity.storeItemSold().value && entity.hasStoreItemSelected() &&
           !entity.storeItemSelected().value;
  }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The random-unlock button: one purchase request on the simple catalogue per frame.
class StoreGetRandomSimpleStoreItemButtonListenerSystem : public ecs::ReactiveSystem<InputEntity> {
 public:
  explicit StoreGetRandomSimpleStoreItemButtonListenerSystem(Contexts& contexts);

 protected:
  bool filter(InputEntity&) override { return true; }
  void act(std::vector<InputEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Money for a random locked simple item, which is then owned and selected.
class PurchaseSimpleStoreRandomItemSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit PurchaseSimpleStoreRandomItemSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override {
    return entity.isStaticStoreSimpleCatalog() && entity.hasStoreCatalogPrice();
  }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// One part of a random locked premium item; its last part unlocks and selects it.
class PurchasePremiumStoreRandomItemSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit PurchasePremiumStoreRandomItemSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.isStaticStorePremiumCatalog(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The unlock roulette, a visual only: after a draw the highlight (the items' opening look)
// hops across the catalogue's locked items, slower and slower, and lands on the drawn one.
// The draw's data is already decided and saved, but the views keep the drawn item's old look
// while its `StoreItemRouleteVisual` mark lasts, so the result shows when the roulette stops
// (about 2.8 s after the draw). Taps on items while it runs select nothing, and leaving the
// store ends it at once.
class UnlockRandomStoreItemVisualSystem : public ecs::IExecuteSystem {
 public:
  static constexpr int kHops = 14;
  // Real time between two hops: from the first to the last, easing in (slowing down).
  static constexpr float kFirstHopSeconds = 0.05f;
  static constexpr float kLastHopSeconds = 0.4f;
  static constexpr float kLandedSeconds = 0.4f;  // resting on the drawn item before the reveal
  // How long the hop that leaves the highlight with `hopsToGo` hops still to come waits.
  static float hopSeconds(int hopsToGo);
  // From the draw to the reveal.
  static float totalSeconds();

  explicit UnlockRandomStoreItemVisualSystem(Contexts& contexts);
  void execute() override;

  // Whether a roulette is showing, and the item it will land on.
  bool running() const { return target_ != nullptr; }
  GameEntity* target() const { return target_; }

 private:
  void begin(GameEntity* target);
  void highlight(GameEntity* item);
  GameEntity* hopAt(int k) const;
  void finish();
  bool storeClosing() const;

  Contexts& contexts_;
  ecs::Group<GameEntity>& group_;  // items marked for the roulette (the drawn item)
  ecs::Group<GameEntity>& selectRequests_;
  float _timer = 0;
  int _count = kHops;  // hops still to come; 0: landed
  GameEntity* target_ = nullptr;
  GameEntity* lit_ = nullptr;
  std::vector<GameEntity*> hops_;  // the items the highlight passes, the target last
};

}  // namespace game
