// Applies the stored settings in every scene that carries it (loading scene, garage, driving
// scenes): input source, gear control, the drift arenas' gearbox and unit, the steering
// scheme on each enable; graphics and screen before the first frame.
#pragma once
#include <string>

#include "platform/object.h"

class CheckSettings : public tv::Component {
public:
    tv::Ref<tv::Object> gear;    ///< the on-screen gear control of a driving scene
    std::string controlType;     ///< the last "ControlType" read

    void onEnable() override;    ///< input source, gear control, drift-arena settings, steering flags
    void onStart() override;     ///< graphics settings, the screen size of a fresh profile, resolution
    void Gear();                 ///< the first car controller of the scene: semi-automatic, forward

    /// The resolution for a quality level from a stored full size; false when none is stored
    /// (width or height 0), in which case the current resolution stays.
    static bool resolutionFor(int qualityLevel, int storedWidth, int storedHeight, int& width, int& height);
};
