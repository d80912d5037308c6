// A hue-saturation-value colour picker control.
#pragma once
#include <functional>
#include <vector>

#include "platform/object.h"

namespace tv {

/// Lets the player pick any colour; reports each pick to its bound handlers.
class ColourPickerControl : public Component {
public:
    std::vector<std::function<void(Color)>> onColourPicked; ///< run with each picked colour
    Color colour() const { return colour_; }                ///< the colour last picked
    float hue() const { return hue_; }                      ///< 0..1
    float saturation() const { return saturation_; }        ///< 0..1
    float value() const { return value_; }                  ///< 0..1
    void pick(Color c);                                     ///< picks an RGBA colour
    void pickHsv(float hue, float saturation, float value); ///< picks from the picker's square and bar
private:
    Color colour_{1, 1, 1, 1};
    float hue_ = 0, saturation_ = 0, value_ = 1;
};

Color hsvToRgb(float hue, float saturation, float value, float alpha = 1.0f); ///< hue 0..1
void rgbToHsv(Color c, float& hue, float& saturation, float& value);

} // namespace tv
