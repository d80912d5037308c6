// Where the interface elements are on the window: the 1280 x 720 reference space mapped onto
// the window, the elements of every shown canvas in drawing order, and what a press hits.
#pragma once
#include <vector>

#include "platform/object.h"

namespace tv {
class Engine;
}

namespace tv::front {

inline constexpr float kReferenceWidth = 1280.0f;
inline constexpr float kReferenceHeight = 720.0f;

/// A rectangle, origin top left (window pixels or reference pixels).
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// The map from reference pixels onto a window: rectangles stretch with the window's sides;
/// text and round things scale by the smaller factor so that they keep their shape.
struct UiScale {
    float sx = 1, sy = 1;
    float uniform() const { return sx < sy ? sx : sy; }
    PixelRect map(PixelRect reference) const { return {reference.x * sx, reference.y * sy, reference.w * sx, reference.h * sy}; }
};
UiScale uiScale(int windowWidth, int windowHeight);

/// A shown interface element placed on the window.
struct UiNode {
    Object* object = nullptr;
    PixelRect reference;           ///< in the reference space
    PixelRect rect;                ///< in window pixels
    bool underDisabledButton = false; ///< inside a button that is not interactable (drawn greyed)
    float pulse = 0.0f;            ///< 0..1 while its Animation plays (drawn glowing), else 0
};

/// Every shown element of every shown canvas: canvases by their order (ties in scene order),
/// each tree parent before children. Elements without a RectLayout take their parent's rectangle;
/// an element whose Animation plays pulses around its centre.
void collectUi(const Engine& engine, int windowWidth, int windowHeight, std::vector<UiNode>& out);

/// The element's rectangle in the reference space (its RectLayouts added up to its canvas,
/// without animation); false when it is not under a canvas.
bool referenceRect(const Object& element, PixelRect& out);

/// What a press at a window point lands on.
struct UiHit {
    const UiNode* node = nullptr;  ///< the topmost element there that catches presses (or none)
    Object* control = nullptr;     ///< the control it belongs to: itself or the nearest parent with one
};
/// Topmost first: images (not fully transparent), raw images and controls catch presses; texts do not.
UiHit hitTest(const std::vector<UiNode>& nodes, float x, float y);

/// The colour picker's parts in its rectangle: the saturation-value square and the hue bar.
struct PickerAreas {
    PixelRect square, bar;
};
PickerAreas pickerAreas(PixelRect r);
/// The stretch a slider's handle travels along (its centre), and the value fraction at x.
PixelRect sliderTrack(PixelRect r);
float sliderFraction(PixelRect r, float x);   ///< 0..1

/// True when the object carries a button, toggle, slider, colour picker, pedal or steering control.
bool isControl(const Object& o);

} // namespace tv::front
