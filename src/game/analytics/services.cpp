/*
 * Turns app and game events into one-line JSON records on a stream held in the current runtime's
 * state. The AppMetrica methods record only while their settings allow statistics; the Firebase
 * ones write to the engine log first and then record. Both paths end in AnalyticsEventLog::record,
 * which writes nothing until setOutput has supplied a stream.
 */
#include "game/analytics/services.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/runtime.h"

namespace game {

namespace {

// Where the current runtime's events go (--analytics-file); none by default.
struct EventOutput {
  std::ostream* out = nullptr;
};
std::ostream*& eventOutput() {
  return engine::Runtime::current().state<EventOutput>().out;
}

}  // namespace

// The stream is borrowed: it must outlive the events recorded to it, or be replaced with null
// first.
void AnalyticsEventLog::setOutput(std::ostream* out) {
  eventOutput() = out;
}

void AnalyticsEventLog::record(std::string_view service, std::string_view event,
                               const EventParameterMap& parameters) {
  std::ostream* out = eventOutput();
  if (!out) return;
  // Starting from an object makes an event without parameters print {} and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [key, value] : parameters)
    std::visit([&, &key = key](const auto& v) { values[key] = v; }, value);
  // The ordered type keeps service, event, parameters in this order, and the replace handler stops
  // invalid UTF-8 from throwing.
  nlohmann::ordered_json line{{"service", service}, {"event", event}, {"parameters", values}};
  *out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out->flush();
}

void AppMetricaService::ReportPause(bool pauseStatus) {
  if (settings_.StatisticsSending())
    AnalyticsEventLog::record("AppMetrica", "pause", {{"paused", pauseStatus}});
}

void AppMetricaService::EventLevelStart(const EventLevelStartParameters& start) {
  if (settings_.StatisticsSending())
    AnalyticsEventLog::record("AppMetrica", "level_start", start.Parameters);
}

void AppMetricaService::EventLevelFinish(const EventLevelFinishParameters& finish) {
  if (settings_.StatisticsSending())
    AnalyticsEventLog::record("AppMetrica", "level_finish", finish.Parameters);
}

void FirebaseAnalyticEvents::GameStart(int level) {
  send(EventGameStart, level);
}

void FirebaseAnalyticEvents::GameEnd(int level) {
  send(EventGameEnd, level);
}

void FirebaseAnalyticEvents::send(const char* event, int level) {
  std::string text =
      fmt::format("Event [{0}] Parameter {1}=[{2}]", event, ParameterGameLevel, level);
  engine::Log::instance().info("<color=orange>FirebaseAnalyticEvents." + text + "</color>");
  AnalyticsEventLog::record("Firebase", event, {{ParameterGameLevel, level}});
}

void FirebaseService::Initialize(std::function<void()> complete,
                                 std::function<void(const std::string&)>) {
  // The events exist before `complete` runs, so the callback can already fetch them. Calling again
  // replaces them and invalidates pointers fetched earlier.
  events_ = std::make_unique<FirebaseAnalyticEvents>();
  if (complete) complete();
}

}  // namespace game
