#pragma once
// The level of the day: its date (UTC), the seed and difficulty drawn from it, the level
// made for it (on a worker thread, while the menu shows), the slot the level loader takes a
// generated level from in place of a configured one, and the saved record of the days won.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {
class Prefab;
}

namespace game {

class GameEntity;

struct CivilDate {
  int year = 1970, month = 1, day = 1;
  bool operator==(const CivilDate&) const = default;
};

// "YYYY-MM-DD" (a real day of the Gregorian calendar, years 1970 to 9999); throws
// std::invalid_argument naming `what` and the text otherwise.
CivilDate parseDate(const std::string& text, const std::string& what = "date");
std::string dateText(const CivilDate& date);  // "2027-01-02"
CivilDate todayUtc();
int64_t daysSinceEpoch(const CivilDate& date);

// "Daily-2027-01-02": the level's name, which its analytics events carry.
std::string dailyLevelName(const CivilDate& date);
uint32_t dailySeed(const CivilDate& date);
// The day's place on the difficulty curve: it runs through the middle of the shipped list
// over the week, from 3 to 12.
int dailyDifficulty(const CivilDate& date);

// A generated level the loader instantiates in place of the configured template while
// `active` (runtime state): the daily level, or a level under validation.
struct GeneratedLevelSlot {
  std::shared_ptr<const engine::Prefab> prefab;
  bool active = false;
};
GeneratedLevelSlot& generatedLevelSlot();  // the current runtime's

// The day's level as the worker thread makes it (runtime state). The worker calls `ready`
// or `unavailable`; the game's thread reads `status` every frame and takes the document.
class DailyLevel {
 public:
  enum class Status { NotStarted, Making, Ready, Unavailable };

  void making(const CivilDate& date);
  // `note` says how it was made (or, for `unavailable`, why it could not be).
  void ready(nlohmann::ordered_json document, std::string note);
  void unavailable(std::string note);

  Status status() const;
  CivilDate date() const;
  std::string note() const;
  // The document, once ready (null before).
  std::shared_ptr<const nlohmann::ordered_json> document() const;

  // The game's thread only: the day's level is the one in play; the saved record's
  // changes, counted (the button reads the record again when it moves).
  bool playing = false;
  int recordChanges = 0;

 private:
  mutable std::mutex mutex_;
  Status status_ = Status::NotStarted;
  CivilDate date_;
  std::shared_ptr<const nlohmann::ordered_json> document_;
  std::string note_;
};
DailyLevel& dailyLevel();  // the current runtime's

// Whether `daily` holds (or is making) the level of another day than `today` and may give
// it up: not while that level is in play, whose win is that day's.
bool dailyLevelIsStale(const DailyLevel& daily, const CivilDate& today);

// The saved record of the daily level, "<player key>.dailyLevel": {"date": "2027-01-02",
// "bestScore": 120}, the last day won and its best score.
struct DailyRecord {
  std::string date;
  int bestScore = 0;

  static std::string keyOf(const GameEntity& player);
  // The record saved, or none (a damaged one is logged and read as none).
  static std::optional<DailyRecord> read(const GameEntity& player);
  // A win of the day `date` with `score` balls: the record keeps the best score of that day.
  static void won(GameEntity& player, const std::string& date, int score);
};

// Starts the daily level in place of the player's: the slot takes its document and the
// level loads (the menu stays until PLAY). False when it is not ready.
bool startDailyLevel();
// After the daily level ends: the player's own level loads again on the next request.
void leaveDailyLevel();

}  // namespace game
