// The level of the day: dates read strictly, a name, seed and difficulty per day.
#include "game/levelgen/daily.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using game::CivilDate;

TEST(DailyLevel, ReadsOnlyRealDaysWrittenAsYearMonthDay) {
  EXPECT_EQ(game::parseDate("2027-01-02"), (CivilDate{2027, 1, 2}));
  EXPECT_EQ(game::parseDate("2028-02-29"), (CivilDate{2028, 2, 29}));  // a leap day
  EXPECT_EQ(game::parseDate("2000-02-29"), (CivilDate{2000, 2, 29}));
  for (const char* bad :
       {"", "2027-1-02", "2027/01/02", "2027-13-01", "2027-00-10", "2027-02-29", "1900-02-29",
        "2027-04-31", "1969-12-31", "20270102", "2027-01-0x", " 2027-01-02", "2027-01-02 "}) {
    try {
      game::parseDate(bad, "--daily");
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
  EXPECT_EQ(game::daysSinceEpoch({2000, 3, 1}), 11017);
  EXPECT_EQ(game::daysSinceEpoch({2027, 1, 2}), 20820);
  EXPECT_EQ(game::dateText({2027, 1, 2}), "2027-01-02");
  const CivilDate today = game::todayUtc();
  EXPECT_EQ(game::parseDate(game::dateText(today)), today);
}

TEST(DailyLevel, EachDayHasItsNameItsSeedAndAPlaceInTheMiddleOfTheCurve) {
  EXPECT_EQ(game::dailyLevelName({2027, 1, 2}), "Daily-2027-01-02");
  std::set<uint32_t> seeds;
  std::set<int> difficulties;
  for (int day = 1; day <= 28; ++day) {
    const CivilDate date{2027, 2, day};
    EXPECT_EQ(game::dailySeed(date), game::dailySeed(date));
    seeds.insert(game::dailySeed(date));
    difficulties.insert(game::dailyDifficulty(date));
  }
  EXPECT_EQ(seeds.size(), 28u);
  EXPECT_EQ(*difficulties.begin(), 3);
  EXPECT_EQ(*difficulties.rbegin(), 12);
}

}  // namespace
