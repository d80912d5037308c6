/*
 * Turns pointer events into changes of interface controls. A press found by hit test in down is
 * kept under its pointer id; move and up look it up, lay the interface out again into the shared
 * node list and pass through drag, which sets the continuous controls from the current rectangle.
 * Clicks happen only in up, after the press has left the map, while releaseAll drops presses
 * without clicking.
 */
#include "front/pointer_input.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace tv::front {

namespace {
template <class T> T* enabled(const Object& o) {
    T* c = o.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// The result points into nodes, so it holds only until that list is next refilled.
const UiNode* nodeOf(const std::vector<UiNode>& nodes, const Object* o) {
    for (auto& n : nodes)
        if (n.object == o) return &n;
    return nullptr;
}
} // namespace

void PointerInput::down(const Engine& engine, long id, float x, float y, int width, int height) {
    collectUi(engine, width, height, nodes_);
    UiHit hit = hitTest(nodes_, x, y);
    if (!hit.control) return;
    Press& p = presses_[id];
    p.control = hit.control;
    p.inside = true;
    if (auto* pedal = enabled<PedalButton>(*hit.control)) pedal->setHeld(true);
    drag(engine, p, x, y, width, height, true);
}

void PointerInput::move(const Engine& engine, long id, float x, float y, int width, int height) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    collectUi(engine, width, height, nodes_);
    drag(engine, it->second, x, y, width, height, false);
}

void PointerInput::drag(const Engine&, Press& p, float x, float y, int, int, bool first) {
    Object* o = p.control.get();
    if (!o) return;
    const UiNode* n = nodeOf(nodes_, o);
    if (!n) {
        // A control no longer laid out keeps its last value, and releasing over its old place is
        // no click.
        p.inside = false;
        return;
    }
    p.inside = n->rect.contains(x, y);
    const PixelRect r = n->rect;
    if (auto* s = enabled<Slider>(*o); s && s->interactable)
        s->setValue(s->minValue + sliderFraction(r, x) * (s->maxValue - s->minValue));
    // The wheel's middle is 0 and its edges are -1 and 1: with r.x 100 and r.w 200, x 250 gives
    // 0.5 and x 350 is clamped to 1. The floor of 1 keeps a zero-width rectangle from dividing by
    // zero.
    if (auto* steer = enabled<SteeringControl>(*o))
        steer->value = std::clamp((x - (r.x + r.w * 0.5f)) / std::max(r.w * 0.5f, 1.0f), -1.0f, 1.0f);
    if (auto* picker = enabled<ColourPickerControl>(*o)) {
        PickerAreas a = pickerAreas(r);
        // The press decides which part is dragged: the square or the hue bar.
        if (first) p.onBar = x >= a.bar.x - 2;
        if (p.onBar) {
            float h = std::clamp((y - a.bar.y) / a.bar.h, 0.0f, 1.0f);
            picker->pickHsv(h, picker->saturation(), picker->value());
        } else {
            float s = std::clamp((x - a.square.x) / a.square.w, 0.0f, 1.0f);
            // Window y grows downwards, so the top of the square is value 1 and its bottom 0.
            float v = 1.0f - std::clamp((y - a.square.y) / a.square.h, 0.0f, 1.0f);
            picker->pickHsv(picker->hue(), s, v);
        }
    }
}

void PointerInput::up(const Engine& engine, long id, float x, float y, int width, int height) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    // Copied because the erase destroys the map's entry; erasing first also ends the press when
    // its control is already gone.
    Press p = it->second;
    presses_.erase(it);
    Object* o = p.control.get();
    if (!o) return;
    collectUi(engine, width, height, nodes_);
    drag(engine, p, x, y, width, height, false);
    // Pedal and steering let go wherever the pointer is released, so this comes before the test
    // for a click.
    if (auto* pedal = enabled<PedalButton>(*o)) pedal->setHeld(false);
    if (auto* steer = enabled<SteeringControl>(*o)) steer->value = 0.0f;
    // A click: released over the same control it went down on, and nothing on top of it.
    UiHit hit = hitTest(nodes_, x, y);
    if (!p.inside || hit.control != o) return;
    if (auto* t = enabled<Toggle>(*o); t && t->interactable && o->isShown()) t->setIsOn(!t->isOn());
    if (auto* b = enabled<Button>(*o)) b->press();
}

void PointerInput::releaseAll() {
    for (auto& [id, p] : presses_) {
        if (Object* o = p.control.get()) {
            if (auto* pedal = enabled<PedalButton>(*o)) pedal->setHeld(false);
            if (auto* steer = enabled<SteeringControl>(*o)) steer->value = 0.0f;
        }
    }
    presses_.clear();
}

bool PointerInput::pressed(const Object* control) const {
    for (auto& [id, p] : presses_)
        if (p.control.get() == control && p.inside) return true;
    return false;
}

} // namespace tv::front
