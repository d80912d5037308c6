/*
 * Keeps a car's colour in the preference store as four floats, one per channel. Body and spoiler
 * share the same read and write helpers and differ only in the key function passed in.
 */
#include "garage/car_paint.h"

#include "platform/store.h"
#include "profile/keys.h"

namespace carPaint {

namespace {
// These letters go into the key functions, so reading and writing must use the same set.
constexpr char kChannels[] = {'R', 'G', 'B', 'A'};

using KeyOf = std::string (*)(std::string_view, char);

std::optional<tv::Color> read(std::string_view carName, KeyOf key) {
    tv::PreferenceStore& store = tv::store();
    // The four channels are written together; a colour missing one is not a colour.
    for (char ch : kChannels)
        if (!store.hasKey(key(carName, ch))) return std::nullopt;
    // Presence was tested by key rather than by value because 0 is a valid channel value.
    auto channel = [&](char ch) { return store.getFloat(key(carName, ch), 0.0f); };
    return tv::Color{channel('R'), channel('G'), channel('B'), channel('A')};
}

void write(std::string_view carName, KeyOf key, tv::Color c) {
    tv::PreferenceStore& store = tv::store();
    // The order must match kChannels, since index i pairs a value with its letter.
    const float values[] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) store.setFloat(key(carName, kChannels[i]), values[i]);
}
} // namespace

std::optional<tv::Color> storedBody(std::string_view carName) { return read(carName, &keys::bodyPaint); }
std::optional<tv::Color> storedSpoiler(std::string_view carName) { return read(carName, &keys::spoilerPaint); }
void storeBody(std::string_view carName, tv::Color c) { write(carName, &keys::bodyPaint, c); }
void storeSpoiler(std::string_view carName, tv::Color c) { write(carName, &keys::spoilerPaint, c); }

} // namespace carPaint
