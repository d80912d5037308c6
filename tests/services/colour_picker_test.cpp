// The colour picker's conversions and the handlers it runs.
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/colour_picker.h"

namespace tv {
namespace {

// Checks the conversions between HSV and RGB against a table in both directions, then the
// ColourPickerControl built around them. Picking a colour stores it, derives the picker's position
// and runs the handlers in onColourPicked; picking by HSV takes the position as given and derives
// the colour. Colours are compared per channel with a small tolerance because the conversions work
// in floats.
void expectColour(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

// Hue is a fraction of a full turn, from red at 0 through green at 1/3 to blue at 2/3.
struct HsvCase {
    const char* name;
    float h, s, v;
    Color rgb;
};
// Dark violet traced: 0.75 * 6 = 4.5 lies halfway between blue at 4 and magenta at 5, so red is
// half of the value 0.5, which is 0.25. Grey, black and white have no hue of their own and list 0,
// which rgbToHsv must return for them.
const HsvCase kCases[] = {
    {"red", 0.0f, 1, 1, {1, 0, 0, 1}},          {"yellow", 1 / 6.0f, 1, 1, {1, 1, 0, 1}},
    {"green", 1 / 3.0f, 1, 1, {0, 1, 0, 1}},    {"cyan", 0.5f, 1, 1, {0, 1, 1, 1}},
    {"blue", 2 / 3.0f, 1, 1, {0, 0, 1, 1}},     {"magenta", 5 / 6.0f, 1, 1, {1, 0, 1, 1}},
    {"orange", 1 / 12.0f, 1, 1, {1, 0.5f, 0, 1}}, {"pale cyan", 0.5f, 0.5f, 1, {0.5f, 1, 1, 1}},
    {"dark violet", 0.75f, 1, 0.5f, {0.25f, 0, 0.5f, 1}}, {"grey", 0.0f, 0, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
    {"black", 0.0f, 0, 0, {0, 0, 0, 1}},        {"white", 0.0f, 0, 1, {1, 1, 1, 1}},
};

TEST(ColourPickerTest, HsvToRgbAndBack) {
    for (const auto& c : kCases) {
        expectColour(hsvToRgb(c.h, c.s, c.v), c.rgb, c.name);
        // Starting at -1, outside the valid range, exposes an output that was not written.
        float h = -1, s = -1, v = -1;
        rgbToHsv(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.name;
        EXPECT_NEAR(s, c.s, 1e-5f) << c.name;
        EXPECT_NEAR(v, c.v, 1e-5f) << c.name;
    }
}

TEST(ColourPickerTest, HueWrapsAndInputsAreClamped) {
    expectColour(hsvToRgb(1.0f, 1, 1), {1, 0, 0, 1}, "hue 1 is red");
    expectColour(hsvToRgb(-1 / 3.0f, 1, 1), {0, 0, 1, 1}, "hue -1/3 is blue");
    expectColour(hsvToRgb(0.0f, 2, 3, 0.25f), {1, 0, 0, 0.25f}, "saturation and value above 1");
    float h, s, v;
    // Channels are clamped to {1, 0, 0} first; unclamped, the saturation would come out as (2 + 1)
    // / 2 = 1.5.
    rgbToHsv({2, -1, -1, 1}, h, s, v);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(ColourPickerTest, PickRunsEveryHandlerWithTheColour) {
    ColourPickerControl picker;
    std::vector<std::string> calls;
    picker.onColourPicked.push_back([&](Color c) { calls.push_back("first " + std::to_string(c.g)); });
    // A handler that throws must neither stop the ones after it nor let its exception out of
    // pick().
    picker.onColourPicked.push_back([&](Color) { throw std::runtime_error("broken handler"); });
    picker.onColourPicked.push_back([&](Color c) { calls.push_back("third " + std::to_string(c.a)); });

    picker.pick({0, 0.5f, 1, 0.75f});
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0.500000", "third 0.750000"}));
    expectColour(picker.colour(), {0, 0.5f, 1, 0.75f}, "picked colour");
    // Blue is the largest channel, so the hue is (4 + (0 - 0.5) / 1) / 6 = 3.5 / 6 = 7/12.
    EXPECT_NEAR(picker.hue(), 7 / 12.0f, 1e-5f);
    EXPECT_NEAR(picker.saturation(), 1.0f, 1e-5f);
    EXPECT_NEAR(picker.value(), 1.0f, 1e-5f);
}

TEST(ColourPickerTest, PickHsvKeepsThePickersPositionAndAlpha) {
    ColourPickerControl picker;
    // Sets the alpha that pickHsv() has to carry over, since it takes none itself.
    picker.pick({1, 1, 1, 0.5f});
    Color reported;
    picker.onColourPicked.push_back([&](Color c) { reported = c; });
    picker.pickHsv(0.6f, 0.8f, 0.0f); // black: no hue in the colour itself
    expectColour(reported, {0, 0, 0, 0.5f}, "black keeps alpha");
    // Computed back from black, hue and saturation would both be 0 and the picker's marker would
    // jump; the given position is kept instead.
    EXPECT_FLOAT_EQ(picker.hue(), 0.6f);
    EXPECT_FLOAT_EQ(picker.saturation(), 0.8f);
    EXPECT_FLOAT_EQ(picker.value(), 0.0f);
    picker.pickHsv(0.5f, 1, 1);
    expectColour(picker.colour(), {0, 1, 1, 0.5f}, "cyan");
}

} // namespace
} // namespace tv
