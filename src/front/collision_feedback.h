// A small component the window puts on the player car: it passes the car's collisions to the
// window, which rumbles the game pad and plays the crash sound.
#pragma once
#include <vector>

#include "platform/object.h"

namespace tv::front {

class CollisionFeedback : public Component {
public:
    void onCollision(const Collision& hit) override;
    /// The impulses (newton-seconds) of the collisions since the last call, then forgets them.
    static std::vector<float> take();
};

} // namespace tv::front
