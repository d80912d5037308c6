#include "traffic/traffic_sim.h"

#include <algorithm>
#include <cstdint>

namespace tv::traffic {

namespace {
constexpr float kJoinRadius = 4.5f;          // an open lane's end joins lanes this close
// Junctions: lanes whose centres come this close can hold touching cars; the zones are sized
// for cars up to this half length.
constexpr float kConflictReach = 2.4f;
constexpr float kZoneHalfLength = 2.4f;
constexpr float kZoneMargin = 0.6f;
constexpr float kZoneMergeGap = 2.0f * kZoneHalfLength + 3.0f;
constexpr float kPlacedNotDriven = 120.0f;   // m/s: a player this fast was placed elsewhere
} // namespace

void TrafficSim::setLanes(std::vector<LanePath> lanes) {
    st_.lanes = std::move(lanes);
    linkLanes(st_.lanes, kJoinRadius);
    st_.junctions = findJunctions(st_.lanes, kConflictReach, kZoneHalfLength, kZoneMargin, kZoneMergeGap);
    rightOfWay_.reset(st_.junctions);
    // The same lanes give the same traffic on every run.
    st_.rng.state = 0x7261666669634C6Eull ^ (static_cast<std::uint64_t>(st_.lanes.size()) * 0x100000001B3ull);
    spawning_.reset();
}

void TrafficSim::restart() {
    havePlayer_ = false;
    spawning_.refill();
}

void TrafficSim::fit(long id, float halfLength, float halfWidth, const CarHandling* pace) {
    for (AiCar& car : st_.cars)
        if (car.id == id) {
            car.halfLength = halfLength;
            car.halfWidth = halfWidth;
            if (pace) paceByModel(car, *pace);
            return;
        }
}

const TrafficStep& TrafficSim::step(const PlayerInput& in, float dt, const TrafficLimits& limits) {
    out_.removed.clear();
    out_.spawned.clear();
    out_.drove = false;
    const Vec3 pp = in.position;
    Vec3 playerVel;
    if (havePlayer_ && dt > 0.0f) {
        playerVel = (pp - lastPlayer_) * (1.0f / dt);
        if (length(playerVel) > kPlacedNotDriven) playerVel = {};
    }
    lastPlayer_ = pp;
    havePlayer_ = true;
    PlayerView& player = st_.player;
    player.position = pp;
    player.velocity = playerVel;
    const Vec3 facing = flat(in.forward);
    player.direction = length(facing) > 1e-4f ? normalized(facing) : Vec3{0, 0, 1};
    player.halfLength = in.halfLength;
    player.halfWidth = in.halfWidth;

    // Cars left far behind, or whose objects went away, are removed; extras over the cap too.
    spawning_.removeFarAndExtra(st_, limits, out_.removed);
    if (dt > 0.0f) {
        driving_.drive(st_, rightOfWay_, dt, out_.removed);
        out_.drove = true;
    }
    spawning_.fill(st_, limits, in.forward, out_.spawned);
    return out_;
}

} // namespace tv::traffic
