/*
 * Flattens the object trees under the engine's roots into a list of placed elements in drawing
 * order, and finds what a press hits by reading that list backwards. collectUi gathers and sorts
 * the shown canvases, then visit descends each one, carrying rectangle, scale and disabled state
 * in reference space and mapping each rectangle to window pixels as it is stored. hitTest depends
 * on that order: what is drawn last is tried first. The slider and picker helpers split an
 * element's rectangle into parts, so code that draws and code that handles presses can share one
 * geometry.
 */
#include "front/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace tv::front {

namespace {

template <class T> T* enabledComponent(const Object& o) {
    T* c = o.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// The scale and the disabled flag go down by value, so a pulse or a disabled button affects its
// own subtree but not its siblings.
void visit(Object& o, PixelRect parent, float scale, const UiScale& s, bool disabled, std::vector<UiNode>& out) {
    if (!o.isShown() || o.isDestroyed()) return;
    PixelRect r = parent;
    if (auto* layout = o.getComponent<RectLayout>()) {
        r = {parent.x + layout->x * scale, parent.y + layout->y * scale, layout->width * scale, layout->height * scale};
    }
    float pulse = 0.0f;
    if (auto* anim = o.getComponent<Animation>(); anim && anim->enabled() && anim->isPlaying()) {
        const float wave = std::sin(anim->time() * 6.2832f);
        // The scale swings between 0.92 and 1.08. At 1.08 a 100 wide element becomes 108 wide and
        // moves 4 to the left, which keeps its centre in place.
        float k = 1.0f + 0.08f * wave;
        r = {r.x + r.w * (1 - k) * 0.5f, r.y + r.h * (1 - k) * 0.5f, r.w * k, r.h * k};
        scale *= k;
        pulse = 0.35f + 0.65f * (0.5f + 0.5f * wave);
    }
    if (auto* b = o.getComponent<Button>(); b && !b->interactable) disabled = true;
    out.push_back({&o, r, s.map(r), disabled, pulse});
    for (int i = 0; i < o.childCount(); ++i) visit(o.child(i), r, scale, s, disabled, out);
}

bool catchesPresses(const Object& o) {
    if (isControl(o)) return true;
    if (auto* img = enabledComponent<Image>(o); img && img->color.a > 0.01f) return true;
    return enabledComponent<RawImage>(o) != nullptr;
}

} // namespace

UiScale uiScale(int w, int h) {
    return {static_cast<float>(w) / kReferenceWidth, static_cast<float>(h) / kReferenceHeight};
}

bool isControl(const Object& o) {
    return enabledComponent<Button>(o) || enabledComponent<Toggle>(o) || enabledComponent<Slider>(o) ||
           enabledComponent<ColourPickerControl>(o) || enabledComponent<PedalButton>(o) ||
           enabledComponent<SteeringControl>(o);
}

void collectUi(const Engine& engine, int width, int height, std::vector<UiNode>& out) {
    out.clear();
    std::vector<std::pair<int, Object*>> canvases;
    // Canvases are roots, or the first canvas down a tree of plain objects.
    auto find = [&](auto&& self, Object& o) -> void {
        if (!o.isShown() || o.isDestroyed()) return;
        if (auto* c = o.getComponent<Canvas>(); c && c->enabled()) {
            canvases.push_back({c->order, &o});
            // The search stops here because visit also walks canvases nested below; collecting
            // those too would list their elements twice.
            return;
        }
        for (int i = 0; i < o.childCount(); ++i) self(self, o.child(i));
    };
    for (auto& root : engine.roots()) find(find, *root);
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const UiScale s = uiScale(width, height);
    for (auto& [order, canvas] : canvases) visit(*canvas, {0, 0, kReferenceWidth, kReferenceHeight}, 1.0f, s, false, out);
}

bool referenceRect(const Object& element, PixelRect& out) {
    std::vector<const Object*> chain;
    const Object* canvas = nullptr;
    for (const Object* o = &element; o; o = o->parent()) {
        chain.push_back(o);
        if (o->getComponent<Canvas>()) {
            canvas = o;
            break;
        }
    }
    if (!canvas) return false;
    PixelRect r{0, 0, kReferenceWidth, kReferenceHeight};
    // The chain runs from element to canvas, so it is read in reverse to add the offsets from the
    // outside in.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto* layout = (*it)->getComponent<RectLayout>())
            r = {r.x + layout->x, r.y + layout->y, layout->width, layout->height};
    out = r;
    return true;
}

PickerAreas pickerAreas(PixelRect r) {
    // For a 300 by 200 rectangle the bar is 30 wide, the gap 9 and the square 200, so the bar
    // starts at 209.
    float bar = std::max(r.w * 0.1f, 14.0f);
    float gap = std::max(r.w * 0.03f, 4.0f);
    float side = std::max(std::min(r.w - bar - gap, r.h), 1.0f);
    PickerAreas a;
    a.square = {r.x, r.y, side, side};
    a.bar = {r.x + side + gap, r.y, bar, side};
    return a;
}

PixelRect sliderTrack(PixelRect r) {
    // A 200 by 40 slider gets an inset of 18 and a track 164 wide.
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
        // This points into the caller's vector, so the hit is valid only until that vector
        // changes. An element without a control still ends the search and so covers what lies
        // beneath it.
        hit.node = &*it;
        for (Object* o = it->object; o; o = o->parent()) {
            if (isControl(*o)) {
                hit.control = o;
                break;
            }
            if (o->getComponent<Canvas>()) break;
        }
        return hit;
    }
    return hit;
}

} // namespace tv::front
