// Mouse and touch on the interface: a press and release on a button runs its actions; toggles
// flip; sliders, the colour picker and the steering wheel follow the pointer; pedals and the
// handbrake are held while a pointer presses them. Each finger keeps the control it went down
// on, so the wheel, a pedal and the handbrake are held at once, and a finger that slides off
// its pedal or lifts lets go of that control only.
#pragma once
#include <map>

#include "ui/ui_layout.h"

namespace tv::front {

class PointerInput {
public:
    /// A pointer (the mouse: id -1, a finger: its id) goes down at a window point.
    void down(const Engine& engine, long id, float x, float y, const UiScale& frame);
    void move(const Engine& engine, long id, float x, float y, const UiScale& frame);
    void up(const Engine& engine, long id, float x, float y, const UiScale& frame);
    void lift(long id);                      ///< a pointer lifts where the game is not shown: it lets go, no click
    void releaseAll();                       ///< the window lost focus: every pedal lets go
    bool pressed(const Object* control) const; ///< a pointer holds this control down over it
    bool anyDown() const { return !presses_.empty(); }

private:
    struct Press {
        Ref<Object> control;
        bool inside = true;
        bool onBar = false;    // a colour picker press began on the hue bar
        float steer = 0.0f;    // the wheel's value this finger last gave
        unsigned long order = 0; // when it went down: the latest finger on the wheel steers
    };
    void drag(Press& p, float x, float y, bool first);
    void settle(Object& control);   // a pedal held while a press is inside it; the wheel follows its last finger
    std::map<long, Press> presses_;
    unsigned long pressCount_ = 0;
    std::vector<UiNode> nodes_;
};

} // namespace tv::front
