#pragma once
// The analytics services behind their interfaces, and the stand-ins this build ships: the
// AppMetrica and Facebook SDKs do nothing, Firebase writes its two game events to the log.
// Every event a live SDK would receive can also be written to a local record
// (AnalyticsEventLog, the command line's --analytics-file).
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/json_asset.h"
#include "game/analytics/event_parameters.h"

namespace game {

// One JSON object per event, {"service": ..., "event": ..., "parameters": {...}}, in the
// order they happen. Process-wide like the log: null (the default) writes nothing.
class AnalyticsEventLog {
 public:
  static void setOutput(std::ostream* out);
  static void record(std::string_view service, std::string_view event,
                     const EventParameterMap& parameters);
};

// The AppMetrica SDK's settings, an authored asset (config/app_metrica_settings.json).
class AppMetricaSettings : public engine::JsonAsset<AppMetricaSettings> {
 public:
  static constexpr const char* kAssetPath = "config/app_metrica_settings.json";

  std::string apiKey;
  bool exceptionsReporting = true;
  uint32_t sessionTimeoutSec = 10;
  bool locationTracking = true;
  bool logs = true;
  bool handleFirstActivationAsUpdate = false;
  bool statisticsSending = true;
  ENGINE_RECORD(AppMetricaSettings, engine::kFieldsOptional, ENGINE_FIELD(apiKey),
                ENGINE_FIELD(exceptionsReporting), ENGINE_FIELD(sessionTimeoutSec),
                ENGINE_FIELD(locationTracking), ENGINE_FIELD(logs),
                ENGINE_FIELD(handleFirstActivationAsUpdate), ENGINE_FIELD(statisticsSending));

  const std::string& ApiKey() const { return apiKey; }
  bool ExceptionsReporting() const { return exceptionsReporting; }
  uint32_t SessionTimeoutSec() const { return sessionTimeoutSec; }
  bool LocationTracking() const { return locationTracking; }
  bool Logs() const { return logs; }
  bool HandleFirstActivationAsUpdate() const { return handleFirstActivationAsUpdate; }
  bool StatisticsSending() const { return statisticsSending; }
};

class IAppMetricaService {
 public:
  virtual ~IAppMetricaService() = default;
  virtual void Initialize() = 0;
  virtual void ReportPause(bool pauseStatus) = 0;
  virtual void EventLevelStart(const EventLevelStartParameters& start) = 0;
  virtual void EventLevelFinish(const EventLevelFinishParameters& finish) = 0;
};

// Sends nothing; with statistics sending on it records what it would send.
class AppMetricaService : public IAppMetricaService {
 public:
  explicit AppMetricaService(AppMetricaSettings settings = {}) : settings_(std::move(settings)) {}
  void Initialize() override {}
  void ReportPause(bool pauseStatus) override;
  void EventLevelStart(const EventLevelStartParameters& start) override;
  void EventLevelFinish(const EventLevelFinishParameters& finish) override;
  const AppMetricaSettings& settings() const { return settings_; }

 private:
  AppMetricaSettings settings_;
};

class FirebaseAnalyticEvents {
 public:
  static constexpr const char* EventGameStart = "Game_Start";
  static constexpr const char* EventGameEnd = "Game_End";
  static constexpr const char* ParameterGameLevel = "Game_Level";

  // "<color=orange>FirebaseAnalyticEvents.Event [Game_Start] Parameter Game_Level=[3]</color>"
  // to the engine log, as information.
  void GameStart(int level);
  void GameEnd(int level);

 private:
  void send(const char* event, int level);
};

class IFirebaseService {
 public:
  virtual ~IFirebaseService() = default;
  // Empty until Initialize has completed.
  virtual FirebaseAnalyticEvents* firebaseAnalyticEvents() const = 0;
  virtual void Initialize(std::function<void()> complete,
                          std::function<void(const std::string& reason)> failed) = 0;
};

class FirebaseService : public IFirebaseService {
 public:
  FirebaseAnalyticEvents* firebaseAnalyticEvents() const override { return events_.get(); }
  // Ready at once: makes the events and calls `complete`; never fails.
  void Initialize(std::function<void()> complete,
                  std::function<void(const std::string& reason)> failed) override;

 private:
  std::unique_ptr<FirebaseAnalyticEvents> events_;
};

class IFacebookService {
 public:
  virtual ~IFacebookService() = default;
  virtual void Initialize() = 0;
};

class FacebookSDK : public IFacebookService {
 public:
  void Initialize() override {}
};

}  // namespace game
