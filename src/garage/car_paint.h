// The paint of each car, kept in the profile beside its wheel-smoke colour, so that a car
// painted in the garage looks the same there after a restart and on the road.
#pragma once
#include <optional>
#include <string_view>

#include "platform/object.h"

namespace carPaint {

/// The stored body colour of the car object named carName; empty when never painted.
std::optional<tv::Color> storedBody(std::string_view carName);
/// The stored spoiler colour (both spoiler materials take it); empty when never painted.
std::optional<tv::Color> storedSpoiler(std::string_view carName);
void storeBody(std::string_view carName, tv::Color c);     ///< keeps the body colour of that car
void storeSpoiler(std::string_view carName, tv::Color c);  ///< keeps the spoiler colour of that car

} // namespace carPaint
