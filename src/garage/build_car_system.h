// A car's spoiler carousel: shows the stored variant, steps through the variants in the
// customize view and reports whether the variant shown is the stored one.
#pragma once
#include <vector>

#include "platform/object.h"

class MenuScript;

class BuildCarSystem : public tv::Component {
public:
    std::vector<tv::Ref<tv::Object>> spoilers;   ///< the variants, children of the car; 0 = no spoiler
    int currentSpoiler = 0;                      ///< index of the variant now shown
    tv::Ref<MenuScript> menuScript;              ///< the garage controller (garage scene only)

    void onCreate() override;    ///< shows the stored variant; in the garage finds the controller
    void onEnable() override;    ///< hides every variant, then shows the stored one
    void ShowSelectedSpoiler();  ///< currentSpoiler := "idSpoiler"; shows that variant
    void nextSpoiler();          ///< steps right, wrapping to variant 0
    void backSpoiler();          ///< steps left, wrapping to the last variant
    void selectedSpoiler();      ///< relabels the garage's select-spoiler button
};
