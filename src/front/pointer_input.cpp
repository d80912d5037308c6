/*
 * Turns pointer events into changes on interface controls. The shared state is presses_, one entry
 * per pointer id, naming the control that pointer went down on. On down, move and up the layout is
 * collected afresh, drag works out what the pointer's position means for its control, and settle
 * then combines the remaining presses on that control into one pedal or wheel state. The order
 * matters, since settle reads what drag stored.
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

const UiNode* nodeOf(const std::vector<UiNode>& nodes, const Object* o) {
    for (auto& n : nodes)
        if (n.object == o) return &n;
    return nullptr;
}
} // namespace

void PointerInput::down(const Engine& engine, long id, float x, float y, const UiScale& frame) {
    collectUi(engine.frameView(), frame, nodes_);
    UiHit hit = hitTest(nodes_, x, y);
    if (!hit.control) return;
    Press& p = presses_[id];   // a finger id seen again (its lift was lost) starts afresh
    if (Object* before = p.control.get(); before && before != hit.control) {
        // Dropped before settling, so this finger no longer counts towards holding the old
        // control.
        p.control = nullptr;
        settle(*before);
    }
    p = {};
    p.control = hit.control;
    p.order = ++pressCount_;
    drag(p, x, y, true);
    settle(*hit.control);
}

void PointerInput::move(const Engine& engine, long id, float x, float y, const UiScale& frame) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    collectUi(engine.frameView(), frame, nodes_);
    drag(it->second, x, y, false);
    if (Object* o = it->second.control.get()) settle(*o);
}

void PointerInput::drag(Press& p, float x, float y, bool first) {
    Object* o = p.control.get();
    if (!o) return;
    // A control absent from the current layout counts as left: settle lets its pedal go and up
    // gives no click.
    const UiNode* n = nodeOf(nodes_, o);
    if (!n) {
        p.inside = false;
        return;
    }
    p.inside = n->rect.contains(x, y);
    const PixelRect r = n->rect;
    if (auto* s = enabled<Slider>(*o); s && s->interactable)
        s->setValue(s->minValue + sliderFraction(r, x) * (s->maxValue - s->minValue));
    // On a wheel at x 100, 200 wide, a pointer at 250 gives (250 - 200) / 100 = 0.5. The value
    // stays in the press because settle chooses which finger steers; the lower limit of 1 prevents
    // division by zero.
    if (enabled<SteeringControl>(*o))
        p.steer = std::clamp((x - (r.x + r.w * 0.5f)) / std::max(r.w * 0.5f, 1.0f), -1.0f, 1.0f);
    if (auto* picker = enabled<ColourPickerControl>(*o)) {
        PickerAreas a = pickerAreas(r);
        // The press decides which part is dragged: the square or the hue bar.
        if (first) p.onBar = x >= a.bar.x - 2;
        if (p.onBar) {
            float h = std::clamp((y - a.bar.y) / a.bar.h, 0.0f, 1.0f);
            picker->pickHsv(h, picker->saturation(), picker->value());
        } else {
            float s = std::clamp((x - a.square.x) / a.square.w, 0.0f, 1.0f);
            // Window y grows downwards, so the square's top edge gives value 1 and its bottom edge
            // 0.
            float v = 1.0f - std::clamp((y - a.square.y) / a.square.h, 0.0f, 1.0f);
            picker->pickHsv(picker->hue(), s, v);
        }
    }
}

// Recomputed from presses_ each time: with none left, the pedal is released and the wheel returns
// to 0. If presses 3 and 5 hold the wheel, 5 steers; once it lifts, 3's stored value applies
// again.
void PointerInput::settle(Object& control) {
    // Several fingers may hold one control: it follows all of them, not the last to move.
    const Press* wheelFinger = nullptr;
    bool held = false;
    for (auto& [id, p] : presses_) {
        if (p.control.get() != &control) continue;
        held = held || p.inside;
        if (!wheelFinger || p.order > wheelFinger->order) wheelFinger = &p;
    }
    if (auto* pedal = enabled<PedalButton>(control)) pedal->setHeld(held);
    if (auto* steer = enabled<SteeringControl>(control)) steer->value = wheelFinger ? wheelFinger->steer : 0.0f;
}

void PointerInput::up(const Engine& engine, long id, float x, float y, const UiScale& frame) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    // Copied, then erased, so settle sees only the other fingers while drag can still update this
    // press for the click test.
    Press p = it->second;
    presses_.erase(it);
    Object* o = p.control.get();
    if (!o) return;
    collectUi(engine.frameView(), frame, nodes_);
    drag(p, x, y, false);
    settle(*o);
    // A click: released over the same control it went down on, and nothing on top of it.
    UiHit hit = hitTest(nodes_, x, y);
    if (!p.inside || hit.control != o) return;
    if (auto* t = enabled<Toggle>(*o); t && t->interactable && o->isShown()) t->setIsOn(!t->isOn());
    if (auto* b = enabled<Button>(*o)) b->press();
}

void PointerInput::lift(long id) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    Ref<Object> control = it->second.control;
    presses_.erase(it);
    if (Object* o = control.get()) settle(*o);
}

void PointerInput::releaseAll() {
    // Emptied before any settling, so no control finds a press still holding it.
    auto presses = std::move(presses_);
    presses_.clear();
    for (auto& [id, p] : presses)
        if (Object* o = p.control.get()) settle(*o);
}

bool PointerInput::pressed(const Object* control) const {
    for (auto& [id, p] : presses_)
        if (p.control.get() == control && p.inside) return true;
    return false;
}

} // namespace tv::front
