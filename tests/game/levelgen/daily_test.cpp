// The level of the day: dates read strictly, a name, seed and difficulty per day.
#include "game/levelgen/daily.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using game::CivilDate;

// A wrong form and an impossible day are refused alike. 2000 has a leap day and 1900 has none, as
// a century year needs to be divisible by 400; 1969-12-31 is a real day but lies before the first
// one accepted.
TEST(DailyLevel, ReadsOnlyRealDaysWrittenAsYearMonthDay) {
  EXPECT_EQ(game::parseDate("2027-01-02"), (CivilDate{2027, 1, 2}));
  EXPECT_EQ(game::parseDate("2028-02-29"), (CivilDate{2028, 2, 29}));  // a leap day
  EXPECT_EQ(game::parseDate("2000-02-29"), (CivilDate{2000, 2, 29}));
  for (const char* bad :
       {"", "2027-1-02", "2027/01/02", "2027-13-01", "2027-00-10", "2027-02-29", "1900-02-29",
        "2027-04-31", "1969-12-31", "20270102", "2027-01-0x", " 2027-01-02", "2027-01-02 "}) {
    try {
      game::parseDate(bad, "--daily");
      // Records the failure and goes on, so one run names every string wrongly accepted.
      ADD_FAILURE() << "'" << bad << "' was read as a date";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("--daily: expected a date YYYY-MM-DD"),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(DailyLevel, CountsDaysAsTheCalendarDoes) {
  EXPECT_EQ(game::daysSinceEpoch({1970, 1, 1}), 0);
  // 30 years of 365 days plus 7 leap days make 10957, and January and February 2000 add 31 + 29. A
  // missed leap day in 2000 would give 11016.
  EXPECT_EQ(game::daysSinceEpoch({2000, 3, 1}), 11017);
  EXPECT_EQ(game::daysSinceEpoch({2027, 1, 2}), 20820);
  EXPECT_EQ(game::dateText({2027, 1, 2}), "2027-01-02");
  // Kept in a variable, so that midnight passing between two calls cannot break the round trip.
  const CivilDate today = game::todayUtc();
  EXPECT_EQ(game::parseDate(game::dateText(today)), today);
}

TEST(DailyLevel, EachDayHasItsNameItsSeedAndAPlaceInTheMiddleOfTheCurve) {
  EXPECT_EQ(game::dailyLevelName({2027, 1, 2}), "Daily-2027-01-02");
  std::set<uint32_t> seeds;
  std::set<int> difficulties;
  // February 2027 has exactly 28 days, so each date is real.
  for (int day = 1; day <= 28; ++day) {
    const CivilDate date{2027, 2, day};
    EXPECT_EQ(game::dailySeed(date), game::dailySeed(date));
    seeds.insert(game::dailySeed(date));
    difficulties.insert(game::dailyDifficulty(date));
  }
  EXPECT_EQ(seeds.size(), 28u);
  // The set is sorted, so its ends are the lowest and the highest difficulty, and the month has to
  // reach both.
  EXPECT_EQ(*difficulties.begin(), 3);
  EXPECT_EQ(*difficulties.rbegin(), 12);
}

// A game left open past midnight makes the new day's level, but not under a player who is
// playing the old day's, nor before any was asked for.
TEST(DailyLevel, IsGivenUpForTheNextDayOnlyWhenNotInPlay) {
  const CivilDate day{2027, 1, 2}, next{2027, 1, 3};
  struct Case {
    const char* what;
    bool asked, ready, playing;
    CivilDate today;
    bool stale;
  };
  for (const Case& c : {Case{"none asked for", false, false, false, next, false},
                        Case{"the same day, ready", true, true, false, day, false},
                        Case{"the next day, ready", true, true, false, next, true},
                        Case{"the next day, still being made", true, false, false, next, true},
                        Case{"the next day, the old one in play", true, true, true, next, false}}) {
    game::DailyLevel daily;
    // A level is asked for before it is ready; the case with only the first step shows that one
    // still being made is given up too.
    if (c.asked) daily.making(day);
    if (c.ready) daily.ready(nlohmann::ordered_json::object(), "test");
    daily.playing = c.playing;
    EXPECT_EQ(game::dailyLevelIsStale(daily, c.today), c.stale) << c.what;
  }
}

}  // namespace
