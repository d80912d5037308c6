// Mouse and touch on the interface: a press and release on a button runs its actions; toggles
// flip; sliders, the colour picker and the steering wheel follow the pointer; pedals and the
// handbrake are held while pressed. Several touches work at once.
#pragma once
#include <map>

#include "front/ui_layout.h"

namespace tv::front {

class PointerInput {
public:
    /// A pointer (the mouse: id -1, a finger: its id) goes down at a window point.
    void down(const Engine& engine, long id, float x, float y, int width, int height);
    void move(const Engine& engine, long id, float x, float y, int width, int height);
    void up(const Engine& engine, long id, float x, float y, int width, int height);
    void releaseAll();                       ///< the window lost focus: every pedal lets go
    bool pressed(const Object* control) const; ///< a pointer holds this control down over it
    bool anyDown() const { return !presses_.empty(); }

private:
    struct Press {
        Ref<Object> control;
        bool inside = true;
        bool onBar = false;    // a colour picker press began on the hue bar
    };
    void drag(const Engine& engine, Press& p, float x, float y, int width, int height, bool first);
    std::map<long, Press> presses_;
    std::vector<UiNode> nodes_;
};

} // namespace tv::front
