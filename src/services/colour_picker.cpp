// The hue-saturation-value colour picker and its colour conversions.
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/app.h"
#include "platform/colour_picker.h"

namespace tv {
namespace {

float clamp01(float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; }

/// Hue wrapped into [0, 1): 1.0 is red again, -0.25 is 0.75.
float wrapHue(float hue) {
    if (!std::isfinite(hue)) return 0.0f;
    float h = hue - std::floor(hue);
    return h >= 1.0f ? 0.0f : h;
}

/// Runs every bound handler with the colour; a failing handler is logged and the rest still run.
void runHandlers(std::vector<std::function<void(Color)>> handlers, Color colour) {
    // A copy: a handler may bind further handlers.
    for (auto& handler : handlers) {
        if (!handler) continue;
        try {
            handler(colour);
        } catch (const std::exception& e) {
            logLine(std::string("colour picker: a handler failed: ") + e.what());
        }
    }
}

} // namespace

Color hsvToRgb(float hue, float saturation, float value, float alpha) {
    float h = wrapHue(hue) * 6.0f;
    float s = clamp01(saturation), v = clamp01(value);
    int sector = std::min(static_cast<int>(h), 5);
    float f = h - static_cast<float>(sector);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    float a = clamp01(alpha);
    switch (sector) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
    }
}

void rgbToHsv(Color c, float& hue, float& saturation, float& value) {
    float r = clamp01(c.r), g = clamp01(c.g), b = clamp01(c.b);
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float delta = max - min;
    value = max;
    saturation = max > 0.0f ? delta / max : 0.0f;
    if (delta <= 0.0f) {
        hue = 0.0f; // grey: any hue; 0 by convention
        return;
    }
    float h;
    if (max == r) h = (g - b) / delta;
    else if (max == g) h = 2.0f + (b - r) / delta;
    else h = 4.0f + (r - g) / delta;
    hue = wrapHue(h / 6.0f);
}

void ColourPickerControl::pick(Color c) {
    colour_ = {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
    rgbToHsv(colour_, hue_, saturation_, value_);
    runHandlers(onColourPicked, colour_);
}

void ColourPickerControl::pickHsv(float hue, float saturation, float value) {
    // The picker keeps its own position: grey and black colours carry no hue or saturation.
    hue_ = wrapHue(hue);
    saturation_ = clamp01(saturation);
    value_ = clamp01(value);
    colour_ = hsvToRgb(hue_, saturation_, value_, colour_.a);
    runHandlers(onColourPicked, colour_);
}

} // namespace tv
