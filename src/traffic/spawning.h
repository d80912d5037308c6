// Spawning and removal: cars made on the lanes round the player, out of sight, ahead and behind
// in turn; cars left far behind or over the cap taken away.
#pragma once
#include <vector>

#include "traffic/traffic_state.h"

namespace tv::traffic {

/// How many cars where (the spawner's settings, read each frame).
struct TrafficLimits {
    int maxCars = 20;
    float spawnRadius = 180.0f;        ///< metres from the player
    float minSpawnDistance = 60.0f;    ///< metres; never closer
    int looks = 1;                     ///< how many looks a new car is drawn from
};

/// A car made this frame, for its object.
struct SpawnOrder {
    long id = 0;
    int look = 0;                      ///< 0..looks-1
    Vec3 position;
    Quat rotation;
};

/// Decides which cars come and go.
class Spawning {
public:
    void reset();                      ///< lanes changed: the stretches are found again
    void refill() { firstFill_ = true; }   ///< the next fill makes the whole count at once
    /// Removes the cars that are lost, left farther than the removal radius, or over the cap
    /// (the farthest first), appending their ids in the order they went.
    void removeFarAndExtra(TrafficState& st, const TrafficLimits& limits, std::vector<long>& removed);
    /// Tops the cars up towards the cap round the player, new cars ahead of it (along forward,
    /// the player's +z) and behind in turn.
    void fill(TrafficState& st, const TrafficLimits& limits, Vec3 forward, std::vector<SpawnOrder>& spawned);

private:
    // A stretch of lane inside the spawn radius.
    struct Stretch {
        int lane = 0, seg = 0;
        float t0 = 0.0f, t1 = 0.0f;
        float weightEnd = 0.0f;        // running sum of stretch lengths
    };
    void buildStretches(const TrafficState& st, Vec3 around, float radius);
    bool trySpawn(TrafficState& st, const TrafficLimits& limits, Vec3 forward, int side,
                  std::vector<SpawnOrder>& spawned);

    std::vector<Stretch> stretches_;
    Vec3 stretchesAround_;
    bool stretchesValid_ = false;
    long nextId_ = 1;
    int spawnSide_ = 0;                // alternates ahead / behind the player
    bool firstFill_ = true;
};

} // namespace tv::traffic
