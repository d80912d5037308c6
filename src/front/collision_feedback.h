// A small component the window puts on the player car: it passes the car's collisions to the
// window, which rumbles the game pad, throws sparks and shakes the view.
#pragma once
#include <vector>

#include "platform/object.h"

namespace tv::front {

class CollisionFeedback : public Component {
public:
    void onCollision(const Collision& hit) override;
    /// One collision of the player car.
    struct Hit {
        float impulse = 0.0f;   ///< newton-seconds
        Vec3 point;             ///< world
    };
    /// The collisions since the last call, then forgets them.
    static std::vector<Hit> take();
};

} // namespace tv::front
