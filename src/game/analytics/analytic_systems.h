#pragma once
// The analytics services made and initialised in the schedule (AppMetrica, Facebook,
// Firebase, in that order), the level start and finish events, and the pause reports.
#include <optional>

#include "game/analytics/services.h"
#include "game/generated/contexts.h"

namespace game {

class InitializeAppMetricaSystem : public ecs::IInitializeSystem {
 public:
  // The settings come from their asset when there is one, else the defaults.
  explicit InitializeAppMetricaSystem(AnalyticContext* context);
  void initialize() override;

 private:
  AnalyticContext* context_;
};

// Sends each waiting event of one kind to the AppMetrica service, then destroys it.
template <class Parameters>
class AppMetricaEventListenerSystem : public ecs::ReactiveSystem<AnalyticEntity> {
 public:
  using Read = const Parameters& (*)(const AnalyticEntity&);
  using Send = void (IAppMetricaService::*)(const Parameters&);
  AppMetricaEventListenerSystem(AnalyticContext& context, const ecs::Matcher& event, Read read,
                                Send send)
      : ecs::ReactiveSystem<AnalyticEntity>(context, event),
        context_(context),
        read_(read),
        send_(send) {}

 protected:
  bool filter(AnalyticEntity&) override { return true; }
  void act(std::vector<AnalyticEntity*>& entities) override {
    for (AnalyticEntity* entity : entities) {
      ((*context_.appMetricaService().value).*send_)(read_(*entity));
      entity->destroy();
    }
  }

 private:
  AnalyticContext& context_;
  Read read_;
  Send send_;
};

class AppMetricaLevelStartEventListenerSystem
    : public AppMetricaEventListenerSystem<EventLevelStartParameters> {
 public:
  explicit AppMetricaLevelStartEventListenerSystem(AnalyticContext& context);
};

class AppMetricaLevelFinishEventListenerSystem
    : public AppMetricaEventListenerSystem<EventLevelFinishParameters> {
 public:
  explicit AppMetricaLevelFinishEventListenerSystem(AnalyticContext& context);
};

// Reports every pause change to the AppMetrica service; the entities stay in the context.
class ReportPauseSystem : public ecs::ReactiveSystem<AnalyticEntity> {
 public:
  explicit ReportPauseSystem(AnalyticContext& context);

 protected:
  bool filter(AnalyticEntity& entity) override { return entity.hasApplicationPauseEvent(); }
  void act(std::vector<AnalyticEntity*>& entities) override;

 private:
  AnalyticContext& context_;
};

class InitializeFacebookSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeFacebookSystem(AnalyticContext* context);
  void initialize() override;

 private:
  AnalyticContext* context_;
};

class InitializeFirebaseSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeFirebaseSystem(AnalyticContext* context);
  void initialize() override;

 private:
  AnalyticContext* context_;
};

class InitializingFirebaseCompleteSystem : public ecs::ReactiveSystem<AnalyticEntity> {
 public:
  explicit InitializingFirebaseCompleteSystem(AnalyticContext& context);

 protected:
  bool filter(AnalyticEntity&) override { return true; }
  void act(std::vector<AnalyticEntity*>&) override {}
};

// Raises a level-start event and Firebase's GameStart when a game starts, and one
// level-finish event and GameEnd when that level is won or lost. A revival lets a lost level
// end once more: its win or loss sends another finish, whose "continue" counts the
// revivals. The level number is the player's level from 1, taken at the start, as are the
// time and travel the finish measures against.
class LevelAnalyticEventSystem : public ecs::ReactiveSystem<StateEntity> {
 public:
  static constexpr const char* kGameMode = "classic";
  explicit LevelAnalyticEventSystem(Contexts& contexts);

 protected:
  bool filter(StateEntity&) override { return true; }
  void act(std::vector<StateEntity*>& entities) override;

 private:
  // The eight values the start and finish events share, in their order.
  struct LevelFacts {
    int number = 0;
    std::string name;
    int count = 0;
    std::string difficulty;
    int loop = 0;
    bool random = false;
    std::string type;
  };
  struct StartedLevel {
    LevelFacts facts;
    int number = 0;
    double startTime = 0;
    float travel = 0;  // from the start to the finish
    // The revivals when the level last ended; none: it has not ended yet.
    std::optional<int> endedAtRevivals;
  };
  void levelStarted();
  void levelEnded(bool won);
  FirebaseAnalyticEvents* firebase() const;
  int revivalsUsed() const;

  Contexts& contexts_;
  std::optional<StartedLevel> started_;
};

class AnalyticGroupSystems : public ecs::Systems {
 public:
  explicit AnalyticGroupSystems(Contexts& contexts);
};

}  // namespace game
