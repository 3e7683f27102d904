#pragma once
// The advertisement lifecycle: one entity for the ad service and one per ad unit (banner,
// interstitial, rewarded). Requests are flags on those entities; these systems answer them
// through the ad service and move each unit's AdvertisementState.
#include "game/generated/contexts.h"

namespace game::ads {

// Makes the service and the three unit entities when constructed (so they exist before
// the initialize phase); initializes the service in the initialize phase.
class InitializeSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeSystem(Contexts& contexts);
  void initialize() override;

 private:
  AdvertisementContext& context_;
};

// Once the service is ready: every unit to NotLoad, and a load requested for each.
class InitializingCompleteSystem : public ecs::ReactiveSystem<AdvertisementEntity> {
 public:
  explicit InitializingCompleteSystem(Contexts& contexts);

 protected:
  bool filter(AdvertisementEntity& entity) override;
  void act(std::vector<AdvertisementEntity*>& entities) override;

 private:
  AdvertisementContext& context_;
};

// Banner and interstitial off for good; the rewarded unit keeps working.
class DisableAdvertisementSystem : public ecs::ReactiveSystem<AdvertisementEntity> {
 public:
  explicit DisableAdvertisementSystem(Contexts& contexts);

 protected:
  bool filter(AdvertisementEntity& entity) override;
  void act(std::vector<AdvertisementEntity*>& entities) override;

 private:
  AdvertisementContext& context_;
};

// A reactive system on one unit's requests: it collects the unit entity when the request,
// its marker and its state are all present, and acts when the state is `ready` and the
// request still stands.
class UnitRequestSystem : public ecs::ReactiveSystem<AdvertisementEntity> {
 public:
  using Request = bool (AdvertisementEntity::*)() const;
  UnitRequestSystem(AdvertisementContext& context, const ecs::Matcher& trigger, Request request,
                    AdvertisementState ready);

 protected:
  bool filter(AdvertisementEntity& entity) override;

  AdvertisementContext& context_;

 private:
  Request request_;
  AdvertisementState ready_;
};

class BannerShowSystem : public UnitRequestSystem {
 public:
  explicit BannerShowSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;
};

class InterstitialShowSystem : public UnitRequestSystem {
 public:
  explicit InterstitialShowSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;
};

// Hands the show's result to every Game entity waiting for it (AdsGameShowRequest).
class RewardedShowSystem : public UnitRequestSystem {
 public:
  explicit RewardedShowSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;

 private:
  GameContext& game_;
};

// Loads the banner only in a frame with a position request; bottom wins over top.
class BannerLoadingSystem : public UnitRequestSystem {
 public:
  explicit BannerLoadingSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;
};

class InterstitialLoadingSystem : public UnitRequestSystem {
 public:
  explicit InterstitialLoadingSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;
};

class RewardedLoadingSystem : public UnitRequestSystem {
 public:
  explicit RewardedLoadingSystem(Contexts& contexts);

 protected:
  void act(std::vector<AdvertisementEntity*>& entities) override;
};

class AdvertisementsGroupSystems : public ecs::Systems {
 public:
  explicit AdvertisementsGroupSystems(Contexts& contexts);
};

}  // namespace game::ads
