/*
 * Moves the ad units between their states in answer to request flags. When the service reports
 * that it is initialized, every unit becomes NotLoad with a load requested. A loading system then
 * sets Loading, and the service's callback sets Ready or NotLoad. After an interstitial or
 * rewarded show the unit goes back to NotLoad and asks for its next load. The systems communicate
 * through the state and flags on the entities, so the order in which the group adds them matters.
 */
#include "game/ads/advertisement_systems.h"

#include <fmt/format.h>

#include "ecs/errors.h"
#include "game/config/dbg.h"

namespace game::ads {

namespace {

using M = AdvertisementMatcher;
using Lookup = AdvertisementComponentsLookup;

// Binds the holder by reference, so it is not copied, and turns an empty one into an error that
// names the cause.
IGoogleAdMobService& serviceOf(AdvertisementContext& context) {
  auto& service = context.service().value;
  if (!service) throw ecs::EcsError("service(): the Advertisement context's Service holds none");
  return *service;
}

// The service's answers to a load: the unit becomes Ready, or goes back to NotLoad.
void load(AdvertisementEntity& unit, const char* completed, const char* failed,
          void (IGoogleAdMobService::*create)(IGoogleAdMobService::Callback,
                                              IGoogleAdMobService::Callback),
          IGoogleAdMobService& service) {
  // The request is cleared and Loading is set before the service is called. If a callback fires
  // during the call, its Ready or NotLoad is then the last write; in the other order Loading would
  // overwrite it.
  unit.requestLoadAdvertisement(false);
  unit.ReplaceAdvertisementState(AdvertisementState::Loading);
  (service.*create)(
      [&unit, completed] {
        // The callbacks keep a reference to the unit and bare pointers to the texts, so all of
        // these must outlive the load. The callers pass string literals.
        Dbg::Log(completed);
        unit.ReplaceAdvertisementState(AdvertisementState::Ready);
      },
      [&unit, failed] {
        Dbg::Log(failed);
        // No new load is requested here, so a failed unit stays in NotLoad until something raises
        // the request again.
        unit.ReplaceAdvertisementState(AdvertisementState::NotLoad);
      });
}

}  // namespace

InitializeSystem::InitializeSystem(Contexts& contexts) : context_(contexts.advertisement) {
  context_.SetService(makeAdService());
  // DeactivatingAd marks the units that DisableAdvertisementSystem switches off. The rewarded unit
  // is created without it and so stays in use.
  context_.createEntity()->isBannerAd(true).isDeactivatingAd(true);
  context_.createEntity()->isInterstitialAd(true).isDeactivatingAd(true);
  context_.createEntity()->isRewardedAd(true);
}

void InitializeSystem::initialize() {
  // The local reference lets the callback capture the context rather than this system, and it
  // stays valid after initialize() returns.
  AdvertisementContext& context = context_;
  serviceOf(context_).Initialize([&context] {
    Dbg::Log("Advertisement service initialized complete!");
    // This flag starts both InitializingCompleteSystem and the set-up of the reward entities.
    context.requireServiceEntity().isAdvertisementServiceInitialized(true);
  });
}

InitializingCompleteSystem::InitializingCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AdvertisementEntity>(contexts.advertisement,
                                               M::AdvertisementServiceInitialized()),
      context_(contexts.advertisement) {}

bool InitializingCompleteSystem::filter(AdvertisementEntity& entity) {
  return entity.isAdvertisementServiceInitialized();
}

void InitializingCompleteSystem::act(std::vector<AdvertisementEntity*>&) {
  AdvertisementEntity* units[] = {&context_.requireBannerAdEntity(),
                                  &context_.requireInterstitialAdEntity(),
                                  &context_.requireRewardedAdEntity()};
  // States come first for all units, so whenever a load request goes up its unit already has the
  // NotLoad state that the loading systems test for.
  for (AdvertisementEntity* unit : units)
    unit->ReplaceAdvertisementState(AdvertisementState::NotLoad);
  for (AdvertisementEntity* unit : units) unit->requestLoadAdvertisement(true);
}

DisableAdvertisementSystem::DisableAdvertisementSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AdvertisementEntity>(
          contexts.advertisement, M::AllOf({Lookup::Service, Lookup::DisableAdvertisement})),
      context_(contexts.advertisement) {}

bool DisableAdvertisementSystem::filter(AdvertisementEntity& entity) {
  return entity.requestDisableAdvertisement();
}

void DisableAdvertisementSystem::act(std::vector<AdvertisementEntity*>&) {
  // Disabled is neither the Ready that the show systems want nor the NotLoad that the loading
  // systems want, so while it lasts the unit's requests are filtered out.
  for (AdvertisementEntity* unit : context_.getGroup(M::DeactivatingAd()).getEntities())
    unit->ReplaceAdvertisementState(AdvertisementState::Disabled);
  serviceOf(context_).DisableBannerAndInterstitialAd();
}

UnitRequestSystem::UnitRequestSystem(AdvertisementContext& context, const ecs::Matcher& trigger,
                                     Request request, AdvertisementState ready)
    : ecs::ReactiveSystem<AdvertisementEntity>(context, trigger),
      context_(context),
      request_(request),
      ready_(ready) {}

// Checks again at execution time, since the state or the request may have changed after the entity
// was collected. For example, a rewarded unit that is Loading with a show request is collected but
// rejected here, because ready_ is Ready. The presence test must come before the value is read.
bool UnitRequestSystem::filter(AdvertisementEntity& entity) {
  return entity.hasAdvertisementState() && entity.advertisementState().value == ready_ &&
         (entity.*request_)();
}

BannerShowSystem::BannerShowSystem(Contexts& contexts)
    : UnitRequestSystem(
          contexts.advertisement,
          M::AllOf({Lookup::BannerAd, Lookup::AdvertisementState, Lookup::ShowAdvertisement}),
          &AdvertisementEntity::requestShowAdvertisement, AdvertisementState::Ready) {}

void BannerShowSystem::act(std::vector<AdvertisementEntity*>&) {
  // Only the request is cleared. The banner stays Ready, so a later show request needs no new
  // load.
  context_.requireBannerAdEntity().requestShowAdvertisement(false);
  serviceOf(context_).BannerShow(true);
}

InterstitialShowSystem::InterstitialShowSystem(Contexts& contexts)
    : UnitRequestSystem(
          contexts.advertisement,
          M::AllOf({Lookup::InterstitialAd, Lookup::AdvertisementState, Lookup::ShowAdvertisement}),
          &AdvertisementEntity::requestShowAdvertisement, AdvertisementState::Ready) {}

void InterstitialShowSystem::act(std::vector<AdvertisementEntity*>&) {
  AdvertisementEntity& unit = context_.requireInterstitialAdEntity();
  // Cleared before the show starts, so the same request cannot start a second one.
  unit.requestShowAdvertisement(false);
  serviceOf(context_).ShowInterstitial([&unit] {
    Dbg::Log("Interstitial show was completed!");
    // Both steps are needed for the next load: InterstitialLoadingSystem acts only on a unit that
    // is in NotLoad and has the request set.
    unit.ReplaceAdvertisementState(AdvertisementState::NotLoad);
    unit.requestLoadAdvertisement(true);
  });
}

RewardedShowSystem::RewardedShowSystem(Contexts& contexts)
    : UnitRequestSystem(
          contexts.advertisement,
          M::AllOf({Lookup::RewardedAd, Lookup::AdvertisementState, Lookup::ShowAdvertisement}),
          &AdvertisementEntity::requestShowAdvertisement, AdvertisementState::Ready),
      game_(contexts.game) {}

void RewardedShowSystem::act(std::vector<AdvertisementEntity*>&) {
  AdvertisementEntity& unit = context_.requireRewardedAdEntity();
  unit.requestShowAdvertisement(false);
  // As a local reference, the Game context can be captured without tying the callback to this
  // system.
  GameContext& game = game_;
  serviceOf(context_).ShowRewardedAd([&unit, &game](bool value) {
    Dbg::Log(fmt::format("Rewarded show was completed with value={0}!", value ? "True" : "False"));
    for (GameEntity* waiting : game.getGroup(GameMatcher::AdsGameShowRequest()).getEntities()) {
      // Written for true and false alike; the result listeners on the Game side sort out which one
      // pays.
      waiting->ReplaceAdsRewardResult(value);
      // Dropping the mark keeps the next show from settling this reward a second time.
      waiting->isAdsGameShowRequest(false);
    }
    unit.ReplaceAdvertisementState(AdvertisementState::NotLoad);
    unit.requestLoadAdvertisement(true);
  });
}

// Unlike the other loaders, this trigger names the position flags and leaves the load request to
// the filter. A banner in NotLoad with a load requested but no position is therefore not
// collected, and the load starts once a position is asked for.
BannerLoadingSystem::BannerLoadingSystem(Contexts& contexts)
    : UnitRequestSystem(contexts.advertisement,
                        M::AllOf({Lookup::BannerAd, Lookup::AdvertisementState})
                            .anyOf({Lookup::BannerPositionOnBottom, Lookup::BannerPositionOnTop}),
                        &AdvertisementEntity::requestLoadAdvertisement,
                        AdvertisementState::NotLoad) {}

void BannerLoadingSystem::act(std::vector<AdvertisementEntity*>&) {
  AdvertisementEntity& banner = context_.requireBannerAdEntity();
  IGoogleAdMobService& service = serviceOf(context_);
  if (banner.requestBannerPositionOnBottom()) {
    load(banner, "Banner load was completed!", "Banner load was failed!",
         &IGoogleAdMobService::CreateBannerAdOnBottom, service);
  } else if (banner.requestBannerPositionOnTop()) {
    load(banner, "Banner load was completed!", "Banner load was failed!",
         &IGoogleAdMobService::CreateBannerAdOnTop, service);
  }
  // A position request set after this system ran is gone by the next frame: the load then
  // waits for the next position request instead of sitting in Loading for good.
}

InterstitialLoadingSystem::InterstitialLoadingSystem(Contexts& contexts)
    : UnitRequestSystem(
          contexts.advertisement,
          M::AllOf({Lookup::InterstitialAd, Lookup::AdvertisementState, Lookup::LoadAdvertisement}),
          &AdvertisementEntity::requestLoadAdvertisement, AdvertisementState::NotLoad) {}

// load() moves the unit to Loading at once, so the filter turns down further load requests until a
// callback changes the state.
void InterstitialLoadingSystem::act(std::vector<AdvertisementEntity*>&) {
  load(context_.requireInterstitialAdEntity(), "Interstitial load was completed!",
       "Interstitial load was failed!", &IGoogleAdMobService::CreateInterstitialAd,
       serviceOf(context_));
}

RewardedLoadingSystem::RewardedLoadingSystem(Contexts& contexts)
    : UnitRequestSystem(
          contexts.advertisement,
          M::AllOf({Lookup::RewardedAd, Lookup::AdvertisementState, Lookup::LoadAdvertisement}),
          &AdvertisementEntity::requestLoadAdvertisement, AdvertisementState::NotLoad) {}

// When the load succeeds, the change to Ready is also what unlocks the ad buttons, through the
// views that listen to this unit.
void RewardedLoadingSystem::act(std::vector<AdvertisementEntity*>&) {
  load(context_.requireRewardedAdEntity(), "Rewarded load was completed!",
       "Rewarded load was failed!", &IGoogleAdMobService::CreateRewardedAd, serviceOf(context_));
}

AdvertisementsGroupSystems::AdvertisementsGroupSystems(Contexts& contexts) {
  // Comes first because its constructor creates the service and the unit entities that the systems
  // below look up.
  add<InitializeSystem>(contexts);
  add<InitializingCompleteSystem>(contexts);
  add<DisableAdvertisementSystem>(contexts);
  add<BannerShowSystem>(contexts);
  add<InterstitialShowSystem>(contexts);
  add<RewardedShowSystem>(contexts);
  add<BannerLoadingSystem>(contexts);
  add<InterstitialLoadingSystem>(contexts);
  add<RewardedLoadingSystem>(contexts);
  // Placed after the systems that change states, so listeners are told of this pass's changes.
  // Cleanup follows last, so the request flags are still readable by everything above it.
  add<AdvertisementEventSystems>(contexts);
  add<AdvertisementCleanupSystems>(contexts);
}

}  // namespace game::ads
