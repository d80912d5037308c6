// Where the interface elements are on the window: the 1280 x 720 reference layout scaled by
// one factor onto the window's safe area, the room a wider or taller screen adds shared out by
// each element's anchors, the elements of every shown canvas in drawing order, and what a
// press hits. A screen whose safe area is small in CSS pixels (a phone held sideways) is
// compact: elements with a compact place take it, so that controls stay a finger wide and
// texts readable.
#pragma once
#include <vector>

#include "platform/object.h"

namespace tv {
class Engine;
class FrameView;
}

namespace tv::front {

inline constexpr float kReferenceWidth = 1280.0f;
inline constexpr float kReferenceHeight = 720.0f;
/// Below this many CSS pixels per reference pixel a screen is compact (a 64-pixel control of
/// the reference layout would be under 44 CSS pixels, a finger's width).
inline constexpr float kCompactBelow = 0.7f;
/// A compact screen's canvas is never narrower (reference pixels): the compact places hold
/// from this width (4:3) up.
inline constexpr float kCompactNarrowest = 960.0f;
/// The smallest text drawn, in CSS pixels.
inline constexpr float kSmallestTextCss = 12.0f;

/// A rectangle, origin top left (window pixels or reference pixels).
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// The part of the window a notch, rounded corners or system bars leave free (window pixels).
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

/// The map from reference pixels onto a window: one factor for both sides (texts and round
/// things keep their shape), the reference layout fitted whole into the safe area, and the
/// canvas grown to the safe area's shape (at least 1280 x 720 reference pixels). On a compact
/// screen the canvas is 720 high and 960 or more wide.
struct UiScale {
    float scale = 1;                   ///< window pixels per reference pixel
    float x = 0, y = 0;                ///< the safe area's top left, window pixels
    float width = kReferenceWidth;     ///< the canvas, reference pixels
    float height = kReferenceHeight;
    float pixelRatio = 1;              ///< window pixels per CSS pixel
    bool compact = false;              ///< elements take their compact places
    float uniform() const { return scale; }
    float smallestTextPx() const { return kSmallestTextCss * pixelRatio; }   ///< window pixels
    PixelRect map(PixelRect r) const { return {x + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale}; }
};
/// pixelRatio: the window's pixels per CSS pixel (the browser's device pixel ratio).
UiScale uiScale(int windowWidth, int windowHeight, Insets safe = {}, float pixelRatio = 1.0f);

/// A shown interface element placed on the window.
struct UiNode {
    Object* object = nullptr;
    PixelRect reference;           ///< placed on the grown canvas, reference pixels
    PixelRect rect;                ///< in window pixels
    bool underDisabledButton = false; ///< inside a button that is not interactable (drawn greyed)
    float pulse = 0.0f;            ///< 0..1 while its Animation plays (drawn glowing), else 0
};

/// Every shown element of the frame view's canvases: canvases by their order (ties in scene order),
/// each tree parent before children. Elements without a RectLayout take their parent's rectangle;
/// an element whose Animation plays pulses around its centre.
void collectUi(const FrameView& view, const UiScale& frame, std::vector<UiNode>& out);

/// The element's rectangle in the reference space as laid out on a screen that is not compact
/// (its RectLayouts added up to its canvas); false when it is not under a canvas.
bool referenceRect(const Object& element, PixelRect& out);
/// The element's rectangle in window pixels as collectUi places it (without animation); false
/// when it is not under a canvas.
bool placedRect(const Object& element, const UiScale& frame, PixelRect& out);
/// The window the interface is laid out on as the engine knows it (headless: its fixed screen).
UiScale engineUiScale(const Engine& engine);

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
