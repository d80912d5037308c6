// The AI traffic as a simulation of its own: the lanes, the player car and the frame time in;
// every car's pose and the cars made and removed out. It knows no object and no scene, so the
// same lanes and the same drive give the same traffic to the bit, headless or not.
#pragma once
#include <vector>

#include "platform/vehicle.h"
#include "traffic/driving.h"
#include "traffic/right_of_way.h"
#include "traffic/spawning.h"
#include "traffic/traffic_state.h"

namespace tv::traffic {

/// The player car this frame, as its object stands.
struct PlayerInput {
    Vec3 position;                     ///< metres
    Vec3 forward{0, 0, 1};             ///< its +z, any tilt (the traffic flattens it)
    float halfLength = kPlayerHalfLength, halfWidth = kPlayerHalfWidth;   ///< its box, metres
};

/// What a frame changed besides the poses.
struct TrafficStep {
    std::vector<long> removed;         ///< cars gone, in the order they went
    std::vector<SpawnOrder> spawned;   ///< cars made, oldest first; they are the last in cars()
    bool drove = false;                ///< the cars moved (the frame had time): their poses are new
};

/// The traffic round the player: spawning, right of way at the junctions and driving.
class TrafficSim {
public:
    /// The lanes to drive (each with a length and a speed limit): their open ends are linked
    /// and their junctions found; the random numbers start again from the lane count.
    void setLanes(std::vector<LanePath> lanes);
    bool hasLanes() const { return !st_.lanes.empty(); }
    /// After a pause: the player's last place is forgotten and the next fill makes the whole count.
    void restart();
    void clear() { st_.cars.clear(); }   ///< every car goes, without a removal list
    /// Where car `index` of cars() is drawn now (its object may have been moved by others).
    void drawnAt(size_t index, Vec3 position, Quat rotation) {
        st_.cars[index].drawnPosition = position;
        st_.cars[index].drawnRotation = rotation;
    }
    void lose(size_t index) { st_.cars[index].lost = true; }   ///< car `index` lost its object: it goes in the next step
    /// A car just made gets the size of its look (half sizes, metres) and, when its look names
    /// them, paces itself by that handling.
    void fit(long id, float halfLength, float halfWidth, const CarHandling* pace);
    /// One frame of dt seconds (0: nothing moves, cars still come and go).
    const TrafficStep& step(const PlayerInput& player, float dt, const TrafficLimits& limits);
    const std::vector<AiCar>& cars() const { return st_.cars; }   ///< oldest first

private:
    TrafficState st_;
    Spawning spawning_;
    RightOfWay rightOfWay_;
    Driving driving_;
    TrafficStep out_;
    Vec3 lastPlayer_;
    bool havePlayer_ = false;
};

} // namespace tv::traffic
