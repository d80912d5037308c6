// The device clock, calendar arithmetic and the long date texts of the four cultures.
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/game_world.h"
#include "platform/clock.h"
#include "services/clock_control.h"

namespace tv {
namespace {

/// Each test with a world of its own: its clock and culture go with it.
class ClockTest : public ::testing::Test {
protected:
    app::GameWorld world_;
};

// The time defaults to midnight, which is what a parsed long date carries, so date(2026, 12, 23)
// can be compared with it directly. Nothing is checked here, so tests can also build dates that
// the clock must refuse.
LocalDateTime date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) { return {y, m, d, hh, mm, ss}; }

TEST_F(ClockTest, LongDateTextsOfEachCulture) {
    struct Case { const char* locale; const char* text; };
    for (auto c : {Case{"en_US", "December 23, 2026"}, Case{"de_DE", "23. Dezember 2026"},
                   Case{"tr_TR", "23 Aralık 2026"}, Case{"fr_FR", "23 décembre 2026"}}) {
        setCurrentLocale(c.locale);
        // The text holds no time: 17:45:12 is lost in formatting, and parsing gives back midnight
        // of the same day.
        EXPECT_EQ(formatLongDate(date(2026, 12, 23, 17, 45, 12)), c.text) << c.locale;
        EXPECT_EQ(parseLongDate(c.text), date(2026, 12, 23)) << c.locale;
    }
}

TEST_F(ClockTest, EveryDayOfTwoYearsRoundTrips) {
    for (const char* locale : {"en_US", "de_DE", "tr_TR", "fr_FR"}) {
        setCurrentLocale(locale);
        LocalDateTime day = date(2027, 1, 1, 9, 30);
        // 365 + 366 = 731 days, so the loop ends on 1 January 2029. The 9:30 carried along shows
        // that addDays keeps the time, while the parsed date is compared with dateOnly.
        for (int i = 0; i < 731; ++i, day = addDays(day, 1)) { // 2027 and the leap year 2028
            std::string text = formatLongDate(day);
            auto back = parseLongDate(text);
            // ASSERT rather than EXPECT: the value is dereferenced next, and one broken month name
            // would otherwise report a failure for each of its days.
            ASSERT_TRUE(back.has_value()) << locale << ": " << text;
            ASSERT_EQ(*back, dateOnly(day)) << locale << ": " << text;
        }
        EXPECT_EQ(day, date(2029, 1, 1, 9, 30));
    }
}

// Cultures whose own calendar is lunisolar write and read the date in their Gregorian
// calendar, so that every stored day reads back as the same day.
TEST_F(ClockTest, LunisolarCulturesRoundTripInTheirGregorianCalendar) {
    for (const char* locale : {"ko_KR@calendar=dangi", "zh_CN@calendar=chinese", "en_US@calendar=chinese"}) {
        setCurrentLocale(locale);
        LocalDateTime day = date(2026, 1, 1, 9, 30);
        // 400 days from 1 January 2026 run to 4 February 2027, more than a full year.
        for (int i = 0; i < 400; ++i, day = addDays(day, 1)) {
            std::string text = formatLongDate(day);
            auto back = parseLongDate(text);
            ASSERT_TRUE(back.has_value()) << locale << ": " << text;
            ASSERT_EQ(*back, dateOnly(day)) << locale << ": " << text;
        }
    }
    setCurrentLocale("en_US@calendar=chinese");
    // A round trip would also pass if writing and reading shared the same wrong calendar; this
    // fixed text rules that out.
    EXPECT_EQ(formatLongDate(date(2026, 12, 23)), "December 23, 2026");
}

// The text must match the current culture in full. A day that does not exist is refused, not
// rolled over: February 30 does not become March 2. Words after a valid date make it invalid too.
TEST_F(ClockTest, TextOfAnotherCultureOrGarbageIsNoDate) {
    struct Case { const char* locale; const char* text; };
    for (auto c : {Case{"en_US", "23. Dezember 2026"}, Case{"en_US", "23 Aralık 2026"},
                   Case{"de_DE", "December 23, 2026"}, Case{"de_DE", "23 décembre 2026"},
                   Case{"tr_TR", "December 23, 2026"}, Case{"tr_TR", "23. Dezember 2026"},
                   Case{"fr_FR", "23 Aralık 2026"}, Case{"en_US", "February 30, 2026"},
                   Case{"en_US", "December 23, 2026 and more"}, Case{"en_US", "yesterday"},
                   Case{"de_DE", ""}, Case{"tr_TR", "   "}}) {
        setCurrentLocale(c.locale);
        EXPECT_FALSE(parseLongDate(c.text).has_value()) << c.locale << ": \"" << c.text << "\"";
    }
}

// The cases cover the leap rules (2000 has a 29 February, 2100 has none), steps back, and the step
// over 1970. From 23 December 2026, 365 days reach the same date a year later; the next year needs
// 366 because 29 February 2028 lies between. The time of day is carried over unchanged.
TEST(CalendarTest, AddDaysFollowsTheCalendar) {
    struct Case { LocalDateTime from; int days; LocalDateTime to; };
    for (auto c : {Case{date(2026, 1, 31), 1, date(2026, 2, 1)},
                   Case{date(2026, 12, 31, 23, 59, 59), 1, date(2027, 1, 1, 23, 59, 59)},
                   Case{date(2028, 2, 28), 1, date(2028, 2, 29)},
                   Case{date(2027, 2, 28), 1, date(2027, 3, 1)},
                   Case{date(2100, 2, 28), 1, date(2100, 3, 1)},
                   Case{date(2000, 2, 28), 1, date(2000, 2, 29)},
                   Case{date(2024, 3, 1), -1, date(2024, 2, 29)},
                   Case{date(2026, 1, 1), -1, date(2025, 12, 31)},
                   Case{date(2026, 12, 23), 365, date(2027, 12, 23)},
                   Case{date(2027, 12, 23), 366, date(2028, 12, 23)},
                   Case{date(2026, 5, 5, 13, 14, 15), 30, date(2026, 6, 4, 13, 14, 15)},
                   Case{date(1969, 12, 31), 1, date(1970, 1, 1)}}) {
        EXPECT_EQ(addDays(c.from, c.days), c.to) << formatIsoDateTime(c.from) << " + " << c.days;
    }
    EXPECT_EQ(dateOnly(date(2026, 7, 8, 23, 59, 59)), date(2026, 7, 8));
}

// No GameWorld is made here, so the test sets the clock itself before reading it.
TEST(CalendarTest, DeviceClockRunsFromItsStart) {
    setDeviceClock(date(2026, 12, 31, 23, 59, 59));
    // Fractions add up: after 0.5 seconds the clock still reads 23:59:59, and the second half
    // takes it over the year's end.
    advanceDeviceClock(0.5);
    EXPECT_EQ(clockNow(), date(2026, 12, 31, 23, 59, 59));
    advanceDeviceClock(0.5);
    EXPECT_EQ(clockNow(), date(2027, 1, 1));
    advanceDeviceClock(2 * 86400.0);
    EXPECT_EQ(clockNow(), date(2027, 1, 3));
    setDeviceClock(date(2028, 2, 29, 12));
    EXPECT_EQ(clockNow(), date(2028, 2, 29, 12));
}

TEST(CalendarTest, AClockBeforeYearOneIsRefused) {
    setDeviceClock(date(1, 1, 2, 12));
    // Year 0 is refused, and the clock keeps the value set just before.
    setDeviceClock(date(0, 12, 31));
    EXPECT_EQ(clockNow(), date(1, 1, 2, 12));
    // Two days back from 2 January of year 1 would be 31 December of year 0. The whole step is
    // dropped, not cut short at the first day; one day back, below, is allowed.
    advanceDeviceClock(-2 * 86400.0);
    EXPECT_EQ(clockNow(), date(1, 1, 2, 12));
    advanceDeviceClock(-86400.0);
    EXPECT_EQ(clockNow(), date(1, 1, 1, 12));
    // Leaves the clock on an ordinary date instead of at the edge of its range.
    setDeviceClock(date(2026, 12, 23));
}

// A date alone means midnight, but a time must have its seconds and an hour below 24. Dates
// missing from the calendar are refused, and year 1 is the first one accepted.
TEST(CalendarTest, IsoTexts) {
    struct Case { const char* text; std::optional<LocalDateTime> time; };
    for (const auto& c : {Case{"2026-12-23T08:05:09", date(2026, 12, 23, 8, 5, 9)},
                          Case{"2026-12-23", date(2026, 12, 23)},
                          Case{"2028-02-29T00:00:00", date(2028, 2, 29)},
                          Case{"2026-02-29T00:00:00", std::nullopt}, Case{"2026-13-01", std::nullopt},
                          Case{"2026-12-23T24:00:00", std::nullopt}, Case{"2026-12-23T10:00", std::nullopt},
                          Case{"23.12.2026", std::nullopt}, Case{"", std::nullopt},
                          Case{"0000-12-31T23:59:59", std::nullopt}, Case{"0001-01-01", date(1, 1, 1)}}) {
        // Compares optionals, so a refused text must give nullopt and an accepted one its exact
        // value.
        EXPECT_EQ(parseIsoDateTime(c.text), c.time) << c.text;
    }
    // The year is padded to four digits, 987 to 0987, as the parser's own cases write it.
    EXPECT_EQ(formatIsoDateTime(date(987, 3, 4, 5, 6, 7)), "0987-03-04T05:06:07");
}

/// Sets the locale variables for one case and restores them afterwards.
class LocaleEnvironment {
public:
    // Saves each old value as a string of its own before changing anything, because the pointer
    // from getenv may not survive a later setenv. A null argument removes the variable.
    LocaleEnvironment(const char* all, const char* time, const char* lang) {
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, all), set(1, time), set(2, lang);
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    // Null means unset. The destructor relies on this to remove again a variable that did not
    // exist before.
    static void set(int i, const char* value) {
        if (value) setenv(kNames[i], value, 1);
        else unsetenv(kNames[i]);
    }
    // The order matches the constructor's arguments and the slots of saved_.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_TIME", "LANG"};
    std::optional<std::string> saved_[3];
};

// LC_ALL goes before LC_TIME, and that before LANG. The encoding or @ suffix is cut off:
// fr_FR@euro gives fr_FR. C and POSIX mean en_US, and C.UTF-8 in LC_ALL settles it without falling
// through to the German LANG.
TEST(LocaleTest, LocaleFromTheEnvironment) {
    struct Case { const char* all; const char* time; const char* lang; const char* locale; };
    for (auto c : {Case{"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8", "de_DE"},
                   Case{"", "tr_TR.UTF-8", "de_DE.UTF-8", "tr_TR"},
                   Case{nullptr, nullptr, "fr_FR@euro", "fr_FR"},
                   Case{nullptr, nullptr, "C", "en_US"}, Case{nullptr, nullptr, "POSIX", "en_US"},
                   Case{"C.UTF-8", nullptr, "de_DE.UTF-8", "en_US"},
                   Case{nullptr, nullptr, nullptr, "en_US"}}) {
        // Lives for one pass of the loop, so the variables are restored before the next case sets
        // its own.
        LocaleEnvironment env(c.all, c.time, c.lang);
        EXPECT_EQ(localeFromEnvironment(), c.locale)
            << (c.all ? c.all : "-") << " " << (c.time ? c.time : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// The language part alone decides, in either letter case: de_AT is German like de_DE, and TR is
// Turkish. A code that is not known gives "Unknown", while C counts as English.
TEST(LocaleTest, SystemLanguageOfALocale) {
    struct Case { const char* locale; const char* language; };
    for (auto c : {Case{"tr_TR", "Turkish"}, Case{"de_DE", "German"}, Case{"de_AT", "German"},
                   Case{"en_US", "English"}, Case{"en_GB", "English"}, Case{"fr_FR", "French"},
                   Case{"es_ES", "Spanish"}, Case{"ja_JP", "Japanese"}, Case{"pt_BR", "Portuguese"},
                   Case{"TR", "Turkish"}, Case{"C", "English"}, Case{"", "English"}, Case{"xx_YY", "Unknown"}}) {
        EXPECT_EQ(systemLanguageFromLocale(c.locale), c.language) << c.locale;
    }
}

} // namespace
} // namespace tv
