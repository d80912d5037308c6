// The garage's card of the car on show: its name and four bars of what it is like to drive.
#pragma once
#include <array>

#include "platform/object.h"
#include "platform/ui.h"

class CarSelectSystem;

class CarStatsPanel : public tv::Component {
public:
    tv::Ref<CarSelectSystem> carousel;             ///< whose car on show is described
    tv::Ref<tv::Text> nameText;                    ///< the car's name
    std::array<tv::Ref<tv::RectLayout>, 4> bars;   ///< fills: top speed, acceleration, handling, drift
    float fullWidth = 180.0f;                      ///< reference pixels of a full bar

    void onUpdate() override;    ///< follows the car on show
    void refresh();              ///< writes the name and the bars of the car on show now

private:
    const tv::Object* shown_ = nullptr;
};
