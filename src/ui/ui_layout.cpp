/*
 * Places the interface's elements on the window and finds what a press lands on. uiScale yields
 * the factor and the canvas size; collectUi then walks each canvas tree from the top, working out
 * every element's place from its parent's, and lists the elements in drawing order. hitTest reads
 * that list backwards, so what is drawn last is hit first. placedRect repeats the same placing for
 * one element, without pulses.
 */
#include "ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/frame_view.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace tv::front {

namespace {

template <class T> T* enabledComponent(const Object& o) {
    T* c = o.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// One side of an element placed in its parent: offset and size as laid out (scaled by the
// parent's pulse), and the room the parent has beyond its own laid-out size.
float anchorFraction(Anchor a, float offset, float size, float parentSize) {
    // The result is the share of the parent's extra room that goes before the element, or -1 to
    // let the element grow by all of it. Auto judges by thirds: at offset 1000 and size 200 in a
    // parent of 1280 the centre is 1100, past 853, so the element keeps to the end.
    if (a == Anchor::Auto) {
        if (offset <= 0.5f && offset + size >= parentSize - 0.5f) return -1.0f;   // spans it: stretch
        const float centre = offset + size * 0.5f;
        return centre < parentSize / 3.0f ? 0.0f : centre > parentSize * 2.0f / 3.0f ? 1.0f : 0.5f;
    }
    switch (a) {
    case Anchor::Start: return 0.0f;
    case Anchor::Centre: return 0.5f;
    case Anchor::End: return 1.0f;
    default: return -1.0f;
    }
}

// offset and size are unscaled, while parentAt and parentRoom are on the canvas. The room may be
// negative: a compact canvas can be 960 wide where 1280 was laid out, and then an element at the
// end moves 320 to the left and a stretched one loses 320.
void placeSide(float parentAt, float parentLaidOut, float parentRoom, float offset, float size, float scale,
               Anchor a, float& at, float& length) {
    at = parentAt + offset * scale;
    length = size * scale;
    if (parentRoom == 0.0f) return;
    const float f = anchorFraction(a, offset, size, parentLaidOut);
    if (f < 0.0f) length += parentRoom;
    else at += parentRoom * f;
}

/// An element's place: where it is on the grown canvas and the sizes it was laid out at, as
/// its children with and without compact places of their own see them.
struct Placed {
    PixelRect r;          // on the canvas, reference pixels
    float laidW = 0, laidH = 0;            // for children placed as on any screen
    float compactW = 0, compactH = 0;      // for children placed by their compact places
};

Placed place(const Placed& parent, const RectLayout* layout, float scale, bool compact) {
    if (!layout) return parent;
    const bool own = compact && layout->compact.has_value();
    const LayoutBox box = own ? *layout->compact
                              : LayoutBox{layout->x, layout->y, layout->width, layout->height, layout->anchorX, layout->anchorY};
    const float parentW = own ? parent.compactW : parent.laidW, parentH = own ? parent.compactH : parent.laidH;
    Placed p;
    // Children without a compact place were laid out against the normal size, even when this
    // element takes its compact one: at 400 wide and 600 when compact, such a child sees 400 and a
    // room of 200.
    p.laidW = layout->width * scale;
    p.laidH = layout->height * scale;
    p.compactW = box.width * scale;
    p.compactH = box.height * scale;
    if (!own) {
        p.compactW = p.laidW;
        p.compactH = p.laidH;
    }
    // Dividing by scale takes the parent's size back to the units of box, while the room stays in
    // canvas pixels.
    placeSide(parent.r.x, parentW / scale, parent.r.w - parentW, box.x, box.width, scale, box.anchorX, p.r.x, p.r.w);
    placeSide(parent.r.y, parentH / scale, parent.r.h - parentH, box.y, box.height, scale, box.anchorY, p.r.y, p.r.h);
    return p;
}

Placed canvasPlace(const UiScale& s) {
    return {{0, 0, s.width, s.height}, kReferenceWidth, kReferenceHeight, kReferenceWidth, kReferenceHeight};
}

void visit(Object& o, Placed parent, float scale, const UiScale& s, bool disabled, std::vector<UiNode>& out) {
    if (!o.isShown() || o.isDestroyed()) return;
    const RectLayout* layout = o.getComponent<RectLayout>();
    // An empty compact place leaves an element and its children out on compact screens.
    if (s.compact && layout && layout->compact && (layout->compact->width <= 0 || layout->compact->height <= 0)) return;
    Placed p = place(parent, layout, scale, s.compact);
    float pulse = 0.0f;
    if (auto* anim = o.getComponent<Animation>(); anim && anim->enabled() && anim->isPlaying()) {
        const float wave = std::sin(anim->time() * 6.2832f);
        float k = 1.0f + 0.08f * wave;
        PixelRect& r = p.r;
        r = {r.x + r.w * (1 - k) * 0.5f, r.y + r.h * (1 - k) * 0.5f, r.w * k, r.h * k};
        // The laid-out sizes and scale must follow the rectangle; otherwise the pulse would look
        // like extra room in the parent and move the children by their anchors.
        p.laidW *= k;
        p.laidH *= k;
        p.compactW *= k;
        p.compactH *= k;
        scale *= k;
        pulse = 0.35f + 0.65f * (0.5f + 0.5f * wave);
    }
    if (auto* b = o.getComponent<Button>(); b && !b->interactable) disabled = true;
    out.push_back({&o, p.r, s.map(p.r), disabled, pulse});
    for (int i = 0; i < o.childCount(); ++i) visit(o.child(i), p, scale, s, disabled, out);
}

// The chain from the element up to its canvas, canvas last; empty when there is none.
std::vector<const Object*> chainToCanvas(const Object& element) {
    std::vector<const Object*> chain;
    for (const Object* o = &element; o; o = o->parent()) {
        chain.push_back(o);
        if (o->getComponent<Canvas>()) return chain;
    }
    return {};
}

bool catchesPresses(const Object& o) {
    if (isControl(o)) return true;
    if (auto* img = enabledComponent<Image>(o); img && img->color.a > 0.01f) return true;
    return enabledComponent<RawImage>(o) != nullptr;
}

} // namespace

UiScale uiScale(int w, int h, Insets safe, float pixelRatio) {
    UiScale s;
    s.pixelRatio = std::isfinite(pixelRatio) && pixelRatio > 0.0f ? pixelRatio : 1.0f;
    // At least one pixel is kept, as insets larger than the window would otherwise give a scale of
    // zero or less, and the canvas size is divided by it.
    const float sw = std::max(static_cast<float>(w) - safe.left - safe.right, 1.0f);
    const float sh = std::max(static_cast<float>(h) - safe.top - safe.bottom, 1.0f);
    s.scale = std::min(sw / kReferenceWidth, sh / kReferenceHeight);
    // 2400 x 1080 at a pixel ratio of 3 fits at min(1.875, 1.5) = 1.5, which is 0.5 CSS pixels per
    // reference pixel, so it is compact; the canvas becomes 1600 x 720.
    s.compact = s.scale / s.pixelRatio < kCompactBelow;
    // A compact screen's layout fills its height and is made to hold from 4:3 to 21:9 and wider.
    if (s.compact) s.scale = std::min(sh / kReferenceHeight, sw / kCompactNarrowest);
    s.x = safe.left;
    s.y = safe.top;
    s.width = sw / s.scale;
    s.height = sh / s.scale;
    return s;
}

UiScale engineUiScale(const Engine& engine) {
    const auto& d = engine.display;
    return uiScale(d.width, d.height, {d.insetLeft, d.insetTop, d.insetRight, d.insetBottom}, d.pixelRatio);
}

bool isControl(const Object& o) {
    return enabledComponent<Button>(o) || enabledComponent<Toggle>(o) || enabledComponent<Slider>(o) ||
           enabledComponent<ColourPickerControl>(o) || enabledComponent<PedalButton>(o) ||
           enabledComponent<SteeringControl>(o);
}

void collectUi(const FrameView& view, const UiScale& s, std::vector<UiNode>& out) {
    out.clear();
    std::vector<std::pair<int, Object*>> canvases;
    // The view's canvases but those inside another (drawn as part of it), and those about to go.
    for (Canvas* c : view.canvases()) {
        Object& o = c->object();
        if (o.getComponent<Canvas>() != c) continue;   // an object's first canvas speaks for it
        bool inner = false, going = false;
        for (const Object* p = &o; p; p = p->parent()) {
            going = going || p->isDestroyed();
            if (p == &o) continue;
            if (const Canvas* up = p->getComponent<Canvas>(); up && up->enabled()) inner = true;
        }
        if (!inner && !going) canvases.push_back({c->order, &o});
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, canvas] : canvases) visit(*canvas, canvasPlace(s), 1.0f, s, false, out);
}

bool referenceRect(const Object& element, PixelRect& out) {
    const auto chain = chainToCanvas(element);
    if (chain.empty()) return false;
    PixelRect r{0, 0, kReferenceWidth, kReferenceHeight};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto* layout = (*it)->getComponent<RectLayout>())
            r = {r.x + layout->x, r.y + layout->y, layout->width, layout->height};
    out = r;
    return true;
}

bool placedRect(const Object& element, const UiScale& frame, PixelRect& out) {
    const auto chain = chainToCanvas(element);
    if (chain.empty()) return false;
    Placed p = canvasPlace(frame);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = place(p, (*it)->getComponent<RectLayout>(), 1.0f, frame.compact);
    out = frame.map(p.r);
    return true;
}

PickerAreas pickerAreas(PixelRect r) {
    float bar = std::max(r.w * 0.1f, 14.0f);
    float gap = std::max(r.w * 0.03f, 4.0f);
    // 200 x 150 gives a bar of 20, a gap of 6 and a square of min(174, 150) = 150, with the bar
    // starting at 156.
    float side = std::max(std::min(r.w - bar - gap, r.h), 1.0f);
    PickerAreas a;
    a.square = {r.x, r.y, side, side};
    a.bar = {r.x + side + gap, r.y, bar, side};
    return a;
}

PixelRect sliderTrack(PixelRect r) {
    // Capping the inset at a quarter of the width leaves a narrow slider half its width to travel;
    // 200 x 20 has an inset of 9 and a track of 182.
    float inset = std::min(r.h * 0.45f, r.w * 0.25f);
    return {r.x + inset, r.y, std::max(r.w - 2 * inset, 1.0f), r.h};
}

float sliderFraction(PixelRect r, float x) {
    PixelRect t = sliderTrack(r);
    return std::clamp((x - t.x) / t.w, 0.0f, 1.0f);
}

UiHit hitTest(const std::vector<UiNode>& nodes, float x, float y) {
    UiHit hit;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!it->rect.contains(x, y) || !catchesPresses(*it->object)) continue;
        // Points into nodes, so the hit holds only until that vector is refilled, as collectUi
        // does.
        hit.node = &*it;
        // A press on a button's icon goes to the button. The control test comes before the canvas
        // test, so a control on the canvas object itself is found too.
        for (Object* o = it->object; o; o = o->parent()) {
            if (isControl(*o)) {
                hit.control = o;
                break;
            }
            if (o->getComponent<Canvas>()) break;
        }
        // Ends at the topmost catcher even without a control, so a plain panel shields what lies
        // under it.
        return hit;
    }
    return hit;
}

} // namespace tv::front
