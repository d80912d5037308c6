#include "front/collision_feedback.h"

namespace tv::front {

namespace {
std::vector<float>& pending() {
    static std::vector<float> hits;   // main thread only: collisions arrive between physics steps
    return hits;
}
} // namespace

void CollisionFeedback::onCollision(const Collision& hit) {
    if (pending().size() < 64) pending().push_back(hit.impulse);
}

std::vector<float> CollisionFeedback::take() {
    std::vector<float> out;
    out.swap(pending());
    return out;
}

} // namespace tv::front
