// Driving: each car keeps its distance to what is ahead of it on its lane (other cars, the
// player), stops for the player that touched it, goes round the player or backs off to let it
// by, and moves along its lane, carrying on along the lane it planned at an open lane's end.
#pragma once
#include <vector>

#include "traffic/right_of_way.h"
#include "traffic/traffic_state.h"

namespace tv::traffic {

/// Moves the cars one frame.
class Driving {
public:
    /// Every car decides from where the others were at the start of the frame, then all move;
    /// cars at the end of an open lane with nowhere to go are removed (their ids appended).
    void drive(TrafficState& st, RightOfWay& rightOfWay, float dt, std::vector<long>& removed);

private:
    // Something a car may have to stop for: another AI car or the player car.
    struct Obstacle {
        Vec3 position, direction, velocity;
        float halfLength = 0.0f, halfWidth = 0.0f;
        int lane = -1;         // AI cars: their lane; the player: -1
        float s = 0.0f;
        int car = -1;          // index in the cars, -1 for the player
    };
    void decide(TrafficState& st, RightOfWay& rightOfWay, size_t i, float dt);
    void place(const TrafficState& st, AiCar& car, float dt);
    bool roomBehind(const TrafficState& st, size_t i, float metres) const;

    std::vector<Obstacle> obstacles_;
    std::vector<float> advance_;   // metres each car moves this frame
};

} // namespace tv::traffic
