#include "front/collision_feedback.h"

namespace tv::front {

namespace {
std::vector<CollisionFeedback::Hit>& pending() {
    static std::vector<CollisionFeedback::Hit> hits;   // main thread only: collisions arrive between physics steps
    return hits;
}
} // namespace

void CollisionFeedback::onCollision(const Collision& hit) {
    if (pending().size() < 64) pending().push_back({hit.impulse, hit.point});
}

std::vector<CollisionFeedback::Hit> CollisionFeedback::take() {
    std::vector<Hit> out;
    out.swap(pending());
    return out;
}

} // namespace tv::front
