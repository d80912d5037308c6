// The reward calendar over real consecutive days (one program run a day), its reset and
// cheat controls.
#include "garage_fixture.h"

namespace {

// Replays the daily reward by starting the garage at chosen dates and checking which day is
// offered, what collecting it pays and what is stored. Between two starts in a test the progress
// travels through the profile's store: the number of days collected and the date of the last
// reward decide what the next start offers. Tests that begin in the middle of a week write those
// two values before open(), and each test that collects a reward calls keepCalendar() first.
struct Day {
    const char* now;
    int dueDay;          // 1..7, the button that can be collected
    // A running total from the 1000 a new profile holds: 1000 + 500 = 1500 on the first day, then
    // 2500. Day 5 adds nothing, as it gives the car.
    int moneyAfter;
    int car10After;
};

// 500, 1000, 2000, 3000, 40000 (the gift car), 6000, 10000, then a new week.
constexpr Day kWeek[] = {
    {"2026-12-23T09:00:00", 1, 1500, 0},   {"2026-12-24T22:30:00", 2, 2500, 0},  {"2026-12-25T00:05:00", 3, 4500, 0},
    {"2026-12-26T12:00:00", 4, 7500, 0},   {"2026-12-27T12:00:00", 5, 7500, 1},  {"2026-12-28T12:00:00", 6, 13500, 1},
    {"2026-12-29T12:00:00", 7, 23500, 1},  {"2026-12-30T12:00:00", 1, 24000, 1}, {"2026-12-31T12:00:00", 2, 25000, 1},
    {"2027-01-02T12:00:00", 1, 25500, 1},
};

// Days are told apart by date, not by hours passed: December 24 at 22:30 and December 25 at 00:05
// are 95 minutes apart, yet both pay. January 1 is left out, so January 2 offers day 1 again
// although day 2 was the last one collected.
TEST_F(GarageTest, ConsecutiveDaysCollectTheWeekInOrderAndAMissedDayStartsItAgain) {
    keepCalendar();
    for (const Day& d : kWeek) {
        open(d.now);
        SCOPED_TRACE(d.now);
        dailyRewardSystem& c = calendar();
        ASSERT_TRUE(c.canUserGetGift);
        // Collected days keep their buttons on show: with day 3 due, 1 to 3 are shown and 4 to 7
        // hidden.
        for (int i = 1; i <= 7; ++i) EXPECT_EQ(object("Button_Day" + std::to_string(i)).isShown(), i <= d.dueDay) << i;
        press("Button_Day" + std::to_string(d.dueDay));
        EXPECT_EQ(store().getInt("Money"), d.moneyAfter);
        EXPECT_EQ(store().getInt("Car10"), d.car10After);
        EXPECT_EQ(store().getInt("NumberOfDays"), d.dueDay);
        close();
        // a second start on the same day offers nothing
        open(d.now);
        EXPECT_FALSE(calendar().canUserGetGift);
        EXPECT_FALSE(object("Panel_DailyReward").isShown());
        close();
    }
}

TEST_F(GarageTest, DeleteLeavesOnlyTheCalendarsState) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("NumberOfDays", 2);
        s.setString("LastGiftDateTime", "December 22, 2026");
        s.setInt("HighScore", 900);
    });
    keepCalendar();
    // The default start is on December 23, 2026, so a reward dated December 22 was yesterday's and
    // the next day in the row is due.
    open();
    press("Button_Day3");
    calendar().Delete();
    auto entries = store().entries();
    // The high score and the money are gone, including what day 3 has just paid.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(store().getInt("NumberOfDays"), 3);
    EXPECT_EQ(store().getString("LastGiftDateTime"), "December 23, 2026");
}

TEST_F(GarageTest, ParaekleAddsTheAmountAndAThousand) {
    open();
    calendar().paraekle(500);
    // The 1000 of a new profile, the amount of 500 and the extra 1000.
    EXPECT_EQ(store().getInt("Money"), 2500);
    EXPECT_EQ(store().getInt("NumberOfDays"), 0);
    // the money stops at the top of 32 bits, and so does the amount with its thousand
    store().setInt("Money", 2147482148);
    // 2147482148 + 1500 is 2147483648, just one past the largest 32-bit value.
    calendar().paraekle(500);
    EXPECT_EQ(store().getInt("Money"), 2147483647);
    store().setInt("Money", 0);
    // Here the amount and its thousand already pass the top before any money is added.
    calendar().paraekle(2147483647);
    EXPECT_EQ(store().getInt("Money"), 2147483647);
}

TEST_F(GarageTest, ARewardPastTheTopOfTheMoneyStopsAtTheTop) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("NumberOfDays", 5);
        s.setString("LastGiftDateTime", "December 22, 2026");
    });
    keepCalendar();
    open();
    // Adding day 6's 6000 would pass the top by 2353.
    store().setInt("Money", 2147480000);
    press("Button_Day6");   // 6000
    EXPECT_EQ(store().getInt("Money"), 2147483647);
}

TEST_F(GarageTest, AnUnreadableStoredDateIsLoggedAndCountsAsNeverCollected) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("NumberOfDays", 3);
        s.setString("LastGiftDateTime", "not a date");
    });
    keepCalendar();
    open();
    EXPECT_TRUE(logged("not a long date of en_US"));
    // The stored count of 3 is dropped along with the date, so the week starts at day 1.
    EXPECT_EQ(calendar().daysCounter, 0);
    EXPECT_EQ(calendar().lastGiftDateTime.year, 1);
    EXPECT_TRUE(calendar().canUserGetGift);
}

TEST_F(GarageTest, ACollectedTileTakesTheReceivedTint) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("NumberOfDays", 2);
        s.setString("LastGiftDateTime", "December 22, 2026");
    });
    keepCalendar();
    open();
    const tv::Color tint = tv::color255(73, 242, 102, 128);
    // Days 1 and 2 were collected before this start, so their tint comes from the stored count;
    // day 3 gets its own on collecting.
    EXPECT_EQ(component<tv::Image>("Panel_Day1").color, tint);
    EXPECT_EQ(component<tv::Image>("Panel_Day2").color, tint);
    EXPECT_NE(component<tv::Image>("Panel_Day3").color, tint);
    press("Button_Day3");
    EXPECT_EQ(component<tv::Image>("Panel_Day3").color, tint);
}

} // namespace

// The date is stored and read back under a culture with another calendar. If it could not be read
// back, it would count as never collected and day 1 would pay again on the same day.
TEST_F(GarageTest, ALunisolarCulturePaysDayOneOncePerDay) {
    keepCalendar();
    const std::string culture = "ko_KR@calendar=dangi";
    open("2026-12-23T09:00:00", culture);
    ASSERT_TRUE(calendar().canUserGetGift);
    press("Button_Day1");
    const int money = store().getInt("Money");
    close();
    open("2026-12-23T18:00:00", culture);
    EXPECT_FALSE(calendar().canUserGetGift);
    EXPECT_EQ(store().getInt("Money"), money);
    close();
    open("2026-12-24T08:00:00", culture);   // the next day: day 2
    EXPECT_TRUE(calendar().canUserGetGift);
    EXPECT_EQ(calendar().daysCounter, 1);
}

// A count as found in the store, and what is left of it once held to 0..7, before a full week
// turns into 0.
struct StoredDays {
    int stored;
    int loaded;
};

class DaysOutsideTheWeek : public GarageTest, public ::testing::WithParamInterface<StoredDays> {};

// The last reward was yesterday: the loaded count decides which day is offered.
TEST_P(DaysOutsideTheWeek, AreClampedWhenLoaded) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("NumberOfDays", GetParam().stored);
        s.setString("LastGiftDateTime", "December 22, 2026");
    });
    keepCalendar();
    open();
    const int due = GetParam().loaded == 7 ? 0 : GetParam().loaded;   // a finished week starts again
    EXPECT_EQ(calendar().daysCounter, due);
    EXPECT_TRUE(object("Button_Day" + std::to_string(due + 1)).isShown());
    press("Button_Day" + std::to_string(due + 1));
    EXPECT_EQ(store().getInt("NumberOfDays"), due + 1);
}

// One count above the range, one below and one inside: 9 becomes 7, a finished week, and offers
// day 1; -2 becomes 0 and offers day 1 too; 3 stays and offers day 4.
INSTANTIATE_TEST_SUITE_P(Calendar, DaysOutsideTheWeek,
                         ::testing::Values(StoredDays{9, 7}, StoredDays{-2, 0}, StoredDays{3, 3}));
