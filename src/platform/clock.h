// The device clock and the current culture's calendar texts.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tv {

/// A local date and time on the device.
struct LocalDateTime {
    int year = 2000, month = 1, day = 1;   ///< month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

LocalDateTime clockNow();                                  ///< the device's local time now
LocalDateTime addDays(const LocalDateTime& t, int days);   ///< calendar arithmetic
LocalDateTime dateOnly(const LocalDateTime& t);            ///< the same day at midnight
/// The date in the current culture's long date style ("December 23, 2026", "23 Aralık 2026").
std::string formatLongDate(const LocalDateTime& t);
/// Parses a long date text of the current culture; empty when it is not one.
std::optional<LocalDateTime> parseLongDate(std::string_view text);
const std::string& currentLocale();                        ///< "en_US", "de_DE", "tr_TR", ...

} // namespace tv
