// The device clock (a settable base that the frame loop moves on) and the long date texts of
// the current culture, written and read with ICU.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/app.h"
#include "platform/clock.h"
#include "services/clock_control.h"
#include "engine/world.h"

namespace tv {
namespace {

// Local time is handled as one count of seconds from 1970-01-01 with no time zone: toSeconds and
// fromSeconds turn calendar fields into that count and back, through daysFromCivil and
// civilFromDays. A DeviceClock::State holds the start count, the seconds moved on, and the culture
// with its ICU formatters; the public functions get it from deviceClock() and lock its mutex
// before touching it. Start and culture settle on first use unless a setter came earlier. The
// mutex is not recursive, so code that holds it must not call another function that locks it.
constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds towards minus infinity, where the language's own division rounds towards zero, so that
// times before 1970 fall in the right day: -1 divided by 86400 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t toSeconds(const LocalDateTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL +
           t.second;
}

LocalDateTime fromSeconds(std::int64_t s) {
    std::int64_t days = floorDiv(s, kSecondsPerDay);
    // Stays within 0 to 86399 because the day was floored: for s = -1 the day is -1 and the rest
    // 86399, which reads 1969-12-31 23:59:59.
    std::int64_t rest = s - days * kSecondsPerDay;
    LocalDateTime t = civilFromDays(days);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; parseIsoDateTime checks that before it
// calls.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

LocalDateTime systemLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace

/// The clock's base and the culture, shared by every thread that reads dates.
struct DeviceClock::State {
    std::mutex mutex;
    bool started = false;
    std::int64_t startSeconds = 0;   // the start, as seconds of toSeconds()
    // Keeps its fraction, apart from the whole-second start, so that short frame times add up
    // instead of being rounded away call by call.
    double advanced = 0.0;           // seconds moved on since the start
    std::string locale;
    bool localeChosen = false;
    std::map<std::string, std::unique_ptr<icu::DateFormat>> formats; // per locale, long style

    // Needs mutex held, as do the other methods of this struct.
    void startIfNeeded() {
        if (started) return;
        startSeconds = toSeconds(systemLocalTime());
        started = true;
    }
    void chooseLocaleIfNeeded() {
        if (localeChosen) return;
        locale = localeFromEnvironment();
        localeChosen = true;
    }
    /// The long date formatter of the current locale: proleptic Gregorian (whatever calendar
    /// the culture names) in GMT, so that a
    /// UDate maps one to one onto our local seconds; strict parsing.
    icu::DateFormat* format() {
        chooseLocaleIfNeeded();
        // A locale that yields no formatter leaves its slot empty, so the next call tries, and
        // logs, again.
        auto& slot = formats[locale];
        if (!slot) {
            // Written and read in the culture's Gregorian calendar: a lunisolar calendar's long
            // date (a cyclic year name) does not name one day, so it would not read back.
            icu::Locale culture(locale.c_str());
            UErrorCode keywordStatus = U_ZERO_ERROR;
            culture.setKeywordValue("calendar", "gregorian", keywordStatus);
            slot.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, culture));
            if (!slot) {
                logLine("clock: no long date format for locale " + locale);
                return nullptr;
            }
            // By default ICU's Gregorian calendar uses Julian dates before October 1582; moving
            // the change to the earliest date makes it agree with daysFromCivil. getCalendar()
            // gives a const view, so a clone is changed and adoptCalendar takes ownership of it.
            if (auto* gregorian = dynamic_cast<const icu::GregorianCalendar*>(slot->getCalendar())) {
                auto* proleptic = gregorian->clone();
                UErrorCode status = U_ZERO_ERROR;
                proleptic->setGregorianChange(U_DATE_MIN, status);
                slot->adoptCalendar(proleptic);
            }
            slot->setTimeZone(*icu::TimeZone::getGMT());
            slot->setLenient(false);
        }
        return slot.get();
    }
};

// Defined in this file, like the destructor, because unique_ptr can only destroy State where the
// type is complete.
DeviceClock::DeviceClock() : state_(std::make_unique<State>()) {}
DeviceClock::~DeviceClock() = default;

namespace {

// The current world's clock; a world without one (a tool, a test) reads this process's.
DeviceClock::State& deviceClock() {
    if (DeviceClock* c = currentWorld().clock) return c->state();
    static DeviceClock unowned;
    return unowned.state();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

} // namespace

// [Calendar arithmetic] days from and to 1970-01-01 (H. Hinnant's civil algorithms).
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so a leap day comes last and shifts no later month: January
    // and February belong to the year before, and mp runs from 0 for March to 11 for February.
    std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    std::int64_t era = floorDiv(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4, yoe 369, mp 10, doy 306 and doe 135080, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

LocalDateTime civilFromDays(std::int64_t days) {
    std::int64_t z = days + 719468;
    std::int64_t era = floorDiv(z, 146097);
    std::int64_t doe = z - era * 146097;
    // The divisions take out the leap days before dividing by 365. On the last day of an era, doe
    // = 146096, they give 145999 / 365 = 399; without the last term it would be 400, a year too
    // far.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, 0, 0, 0};
}

// [Device clock]
void setDeviceClock(LocalDateTime start) {
    if (start.year < 1) {
        logLine("clock: a clock before year 1 is refused; the clock is unchanged");
        return;
    }
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    // Start and moved seconds change under one lock, so a reader cannot pair the new start with
    // the old advance; the started flag keeps startIfNeeded from replacing it with the system's
    // time.
    c.startSeconds = toSeconds(start);
    c.advanced = 0.0;
    c.started = true;
}

void advanceDeviceClock(double seconds) {
    // A NaN or infinity added to the sum would stay in it through every later step.
    if (!std::isfinite(seconds)) return;
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    c.startIfNeeded();
    // The same floor as in clockNow(), so the check judges the second that would be shown.
    // Negative steps are allowed down to 0001-01-01, and a refused one leaves the sum untouched.
    const double moved = static_cast<double>(c.startSeconds) + std::floor(c.advanced + seconds);
    if (moved < static_cast<double>(daysFromCivil(1, 1, 1) * kSecondsPerDay)) {
        logLine("clock: a clock before year 1 is refused; the clock is unchanged");
        return;
    }
    c.advanced += seconds;
}

LocalDateTime clockNow() {
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    c.startIfNeeded();
    // Floored rather than cast: half a second back from the start shows the second before it,
    // while a cast would give 0.
    return fromSeconds(c.startSeconds + static_cast<std::int64_t>(std::floor(c.advanced)));
}

LocalDateTime addDays(const LocalDateTime& t, int days) {
    // A day is exactly 86400 of these zoneless seconds, so the time of day is kept and months
    // carry over: 2024-02-28 plus 2 days is 2024-03-01.
    return fromSeconds(toSeconds(t) + static_cast<std::int64_t>(days) * kSecondsPerDay);
}

LocalDateTime dateOnly(const LocalDateTime& t) { return {t.year, t.month, t.day, 0, 0, 0}; }

// [Culture and long dates]
void setCurrentLocale(std::string locale) {
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    c.locale = std::move(locale);
    c.localeChosen = true;
}

const std::string& currentLocale() {
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    c.chooseLocaleIfNeeded();
    return c.locale;
}

std::string formatLongDate(const LocalDateTime& t) {
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    icu::DateFormat* format = c.format();
    if (!format) return {};
    icu::UnicodeString text;
    format->format(static_cast<UDate>(toSeconds(t)) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<LocalDateTime> parseLongDate(std::string_view text) {
    text = trim(text);
    // An empty text must end here: formatLongDate returns an empty string when there is no
    // formatter, and the comparison below would take it for today.
    if (text.empty()) return std::nullopt;
    // Today's or yesterday's date (what is stored most often) is known by its text, without
    // the parser, whose first use costs more than the rest of the garage's start.
    const LocalDateTime today = dateOnly(clockNow());
    for (int back = 0; back <= 1; ++back) {
        const LocalDateTime day = addDays(today, -back);
        if (text == formatLongDate(day)) return day;
    }
    // Locked only after the loop, since clockNow() and formatLongDate() take the same mutex.
    auto& c = deviceClock();
    std::lock_guard lock(c.mutex);
    icu::DateFormat* format = c.format();
    if (!format) return std::nullopt;
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition pos(0);
    UDate date = format->parse(unicode, pos);
    // Failure is told by the position, not the value, as 0 is also the valid date 1970-01-01. Text
    // left over after the date is refused too.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != unicode.length()) return std::nullopt;
    return fromSeconds(static_cast<std::int64_t>(std::floor(date / 1000.0)));
}

std::string localeFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=C
        // gives en_US even when LANG is de_DE.
        if (!value || !*value) continue;
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        for (char& ch : locale)
            if (ch == '-') ch = '_';
        if (locale.empty() || locale == "C" || locale == "POSIX") return "en_US";
        return locale;
    }
    return "en_US";
}

std::string systemLanguageFromLocale(std::string_view locale) {
    std::string language(locale.substr(0, locale.find_first_of("_-.@")));
    for (char& ch : language) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (language.empty() || language == "c" || language == "posix") return "English";
    static const std::map<std::string, std::string, std::less<>> kKnown = {
        {"tr", "Turkish"}, {"de", "German"}, {"en", "English"}, {"fr", "French"}};
    if (auto it = kKnown.find(language); it != kKnown.end()) return it->second;
    icu::UnicodeString name;
    icu::Locale(language.c_str()).getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    // ICU hands back the code itself when it knows no name for it.
    if (out.empty() || out == language) return "Unknown";
    return out;
}

// [ISO texts]
std::optional<LocalDateTime> parseIsoDateTime(std::string_view text) {
    text = trim(text);
    auto digits = [&](size_t at, size_t count, int& out) {
        if (at + count > text.size()) return false;
        out = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    LocalDateTime t{};
    // The order guards the indexing: the length is checked before text[4] and text[7] are read.
    if (!digits(0, 4, t.year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' ||
        !digits(8, 2, t.day))
        return std::nullopt;
    if (text.size() != 10) {
        if (text.size() != 19 || (text[10] != 'T' && text[10] != ' ') || !digits(11, 2, t.hour) ||
            text[13] != ':' || !digits(14, 2, t.minute) || text[16] != ':' || !digits(17, 2, t.second))
            return std::nullopt;
    }
    // The month is checked before daysInMonth uses it; 2023-02-29 fails here, as that February has
    // 28 days.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::string formatIsoDateTime(const LocalDateTime& t) {
    char buf[48];
    // Years 1 to 9999 give the 19 characters that parseIsoDateTime accepts; a five-digit year
    // would not read back.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

} // namespace tv
