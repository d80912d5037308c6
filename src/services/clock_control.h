// Control of the device clock and the current culture: set by the command line, advanced by
// the frame loop, moved by the console. Game code reads the clock through platform/clock.h.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tv {

/// A game's device clock and culture: the part of its World that the calls below use.
class DeviceClock {
public:
    DeviceClock();
    ~DeviceClock();
    struct State;
    State& state() { return *state_; }   ///< the clock's base and culture (services/clock.cpp)

private:
    std::unique_ptr<State> state_;
};

/// Starts the device clock at this local time (--now, `clock YYYY-MM-DDTHH:MM:SS`).
/// Without a call the clock starts at the system's local time when it is first read.
void setDeviceClock(LocalDateTime start);
/// Moves the device clock on by this many seconds (the frame loop passes unscaled frame
/// time; `clock +Nd` passes N * 86400). Fractions are kept; clockNow() shows whole seconds.
void advanceDeviceClock(double seconds);
/// Sets the culture used by formatLongDate and parseLongDate ("en_US", "de_DE", "tr_TR").
void setCurrentLocale(std::string locale);

/// The culture named by the environment (LC_ALL, then LC_TIME, then LANG):
/// "de_DE.UTF-8" -> "de_DE"; "C", "POSIX" or nothing -> "en_US".
std::string localeFromEnvironment();
/// The device language of a locale: "tr_TR" -> "Turkish", "de_DE" -> "German",
/// "en_US" -> "English", "fr_FR" -> "French", others by their English name; "Unknown"
/// when the language has no name.
std::string systemLanguageFromLocale(std::string_view locale);

/// Parses "YYYY-MM-DDTHH:MM:SS" (or "YYYY-MM-DD", midnight); empty when it is not a valid time.
std::optional<LocalDateTime> parseIsoDateTime(std::string_view text);
/// Writes "YYYY-MM-DDTHH:MM:SS".
std::string formatIsoDateTime(const LocalDateTime& t);

/// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (negative before).
std::int64_t daysFromCivil(int year, int month, int day);
/// The date of a day count of daysFromCivil.
LocalDateTime civilFromDays(std::int64_t days);

} // namespace tv
