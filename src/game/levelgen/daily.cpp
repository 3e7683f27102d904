/*
 * Provides one generated level per UTC calendar day. The date gives the name, the seed and the
 * difficulty, so the same day leads to the same values wherever it is computed. DailyLevel holds
 * the state of the making behind a mutex, going from making to ready or unavailable;
 * startDailyLevel then turns a ready document into a prefab, puts it in the generated level slot
 * and requests a load. DailyRecord keeps the player's best score for one day in the saved
 * preferences.
 */
#include "game/levelgen/daily.h"

#include <fmt/format.h>

#include <chrono>
#include <stdexcept>

#include "engine/json_parse.h"
#include "engine/prefab.h"
#include "engine/prefs/prefs.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/config/dbg.h"
#include "game/data/data_storage_systems.h"
#include "game/data/savable.h"
#include "game/generated/contexts.h"

namespace game {

namespace {

bool leapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int year, int month) {
  // The month is used as an index, so callers check that it is 1 to 12 first, as parseDate does.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

CivilDate parseDate(const std::string& text, const std::string& what) {
  auto fail = [&] {
    return std::invalid_argument(
        fmt::format("{}: expected a date YYYY-MM-DD (1970-01-01 to 9999-12-31), not {}", what,
                    engine::quoteForMessage(text)));
  };
  // Fixes the length and the dashes first, so the digit reads below stay inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw fail();
  auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') throw fail();
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  CivilDate date{digits(0, 4), digits(5, 2), digits(8, 2)};
  // The month is checked before daysIn uses it. 2023-02-29 fails here, 2024-02-29 passes.
  if (date.year < 1970 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > daysIn(date.year, date.month))
    throw fail();
  return date;
}

std::string dateText(const CivilDate& date) {
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

int64_t daysSinceEpoch(const CivilDate& date) {
  // Days from 1970-01-01 by the civil-calendar formula (years from March on).
  const int year = date.year - (date.month <= 2 ? 1 : 0);
  // Eras are 400 years, after which the calendar repeats; one holds 146097 days.
  const int era = year / 400;
  const int yearOfEra = year - era * 400;
  // Months count from March as 0, which puts the leap day at the end of the year. January is 10:
  // (153 * 10 + 2) / 5 gives 306 days before it.
  const int dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The subtraction makes 1970-01-01 day 0: era 4 gives 584388, the day within it is 135080, and
  // together they are 719468.
  return int64_t(era) * 146097 + dayOfEra - 719468;
}

CivilDate todayUtc() {
  const auto now = std::chrono::system_clock::now();
  // Whole days since the epoch, so the date changes at midnight UTC and not at the player's local
  // midnight.
  int64_t days =
      std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
  // The inverse of daysSinceEpoch.
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365, so the last day of a leap year does not spill
  // into the next year.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  date.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February belong to the March-based year before, so they get the year added back.
  date.year = int(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

std::string dailyLevelName(const CivilDate& date) {
  return "Daily-" + dateText(date);
}

uint32_t dailySeed(const CivilDate& date) {
  // The day's number, scrambled so that neighbouring days lay out unlike courses.
  uint64_t value = uint64_t(daysSinceEpoch(date)) * 0x9E3779B97F4A7C15ull;
  // The shifts mix high bits into low ones, since the result keeps just the low 32. The unsigned
  // product wraps, and a given date yields the same seed each time.
  value ^= value >> 29;
  return uint32_t(value ^ (value >> 32));
}

int dailyDifficulty(const CivilDate& date) {
  // Cycles through 3 to 12 over ten days: 1970-01-01 gives 3, the tenth day 12, the eleventh 3
  // again.
  return 3 + int(daysSinceEpoch(date) % 10);
}

GeneratedLevelSlot& generatedLevelSlot() {
  return engine::Runtime::current().state<GeneratedLevelSlot>();
}

bool dailyLevelIsStale(const DailyLevel& daily, const CivilDate& today) {
  // A level being played is not stale, so midnight passing during a run does not pull it away.
  return !daily.playing && daily.status() != DailyLevel::Status::NotStarted &&
         daily.date() != today;
}

void DailyLevel::making(const CivilDate& date) {
  std::lock_guard lock(mutex_);
  status_ = Status::Making;
  date_ = date;
  // Drops this object's share of the old document; a caller that got it from document() keeps its
  // own.
  document_.reset();
  note_.clear();
}

void DailyLevel::ready(nlohmann::ordered_json document, std::string note) {
  std::lock_guard lock(mutex_);
  status_ = Status::Ready;
  document_ = std::make_shared<const nlohmann::ordered_json>(std::move(document));
  note_ = std::move(note);
}

void DailyLevel::unavailable(std::string note) {
  std::lock_guard lock(mutex_);
  status_ = Status::Unavailable;
  note_ = std::move(note);
}

DailyLevel::Status DailyLevel::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

CivilDate DailyLevel::date() const {
  std::lock_guard lock(mutex_);
  return date_;
}

std::string DailyLevel::note() const {
  std::lock_guard lock(mutex_);
  return note_;
}

std::shared_ptr<const nlohmann::ordered_json> DailyLevel::document() const {
  // Hands out shared ownership of a constant document, so it can be read after the lock is
  // released.
  std::lock_guard lock(mutex_);
  return document_;
}

DailyLevel& dailyLevel() {
  return engine::Runtime::current().state<DailyLevel>();
}

std::string DailyRecord::keyOf(const GameEntity& player) {
  return player.dataKey().value + ".dailyLevel";
}

std::optional<DailyRecord> DailyRecord::read(const GameEntity& player) {
  const std::string key = keyOf(player);
  const std::string text = engine::Prefs::GetString(key);
  if (text.empty()) return std::nullopt;
  try {
    const auto json = engine::parseJson<nlohmann::json>(text);
    DailyRecord record;
    // Passing the date through parseDate sends a malformed one to the catch below, where the
    // record is read as none.
    record.date = dateText(parseDate(json.at("date").get<std::string>(), key + ".date"));
    record.bestScore = savedInt(json.at("bestScore"), 0);
    return record;
  } catch (const std::exception& error) {
    Dbg::LogWarning("the daily level record under '" + key + "' cannot be read (" + error.what() +
                    "); it is read as none");
    return std::nullopt;
  }
}

void DailyRecord::won(GameEntity& player, const std::string& date, int score) {
  DailyRecord record{date, score};
  // Scores compete within one day: a saved 40 outlasts a new 25 on the same date, while another
  // date's record is replaced by the new score.
  if (auto saved = read(player); saved && saved->date == date)
    record.bestScore = std::max(saved->bestScore, score);
  const nlohmann::ordered_json json{{"date", record.date}, {"bestScore", record.bestScore}};
  SavedRecords::write(player, keyOf(player), json.dump());
  ++dailyLevel().recordChanges;
}

bool startDailyLevel() {
  DailyLevel& daily = dailyLevel();
  auto document = daily.document();
  // Returns before anything is changed, so a failed start leaves the slot and the playing flag as
  // they were.
  if (daily.status() != DailyLevel::Status::Ready || !document) return false;
  GeneratedLevelSlot& slot = generatedLevelSlot();
  // The name contains the date, so replaying the same day reuses the prefab and a new day builds
  // another.
  if (!slot.prefab || slot.prefab->name() != dailyLevelName(daily.date()))
    slot.prefab = engine::Prefab::fromDocument(engine::Resources::current(),
                                               dailyLevelName(daily.date()), *document);
  slot.active = true;
  daily.playing = true;
  GameEntity* level = Contexts::sharedInstance().game.currentGameLevelEntity();
  // The entity may still hold a load request, which is then replaced and not added a second time.
  if (level->hasLevelLoadRequest()) {
    level->ReplaceLevelLoadRequest(false);
  } else {
    level->AddLevelLoadRequest(false);
  }
  return true;
}

void leaveDailyLevel() {
  // The prefab stays in the slot, ready for another start on the same day.
  generatedLevelSlot().active = false;
  dailyLevel().playing = false;
}

}  // namespace game
