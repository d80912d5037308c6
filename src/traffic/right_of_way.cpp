#include "traffic/right_of_way.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tv::traffic {

namespace {
constexpr float kPlayerForesight = 2.0f;            // seconds of the player's course a car keeps out of
constexpr float kMaxLeft = 5.0f, kMaxRight = 3.2f;  // metres a car leaves its lane centre by
} // namespace

void RightOfWay::reset(const JunctionMap& junctions) {
    holders_.assign(junctions.zones.size(), {});
    wideHolder_.assign(junctions.members.size(), -1);
    claimer_.assign(junctions.members.size(), -1);
    firstWaiter_.assign(junctions.zones.size(), {LONG_MAX, -1});
}

void RightOfWay::claimJunction(TrafficState& st, size_t i, int junction) {
    AiCar& car = st.cars[i];
    if (car.claim != junction) {
        car.claim = junction;
        car.claimSince = st.frame;
    }
    int& c = claimer_[static_cast<size_t>(junction)];
    if (c < 0 || car.claimSince < st.cars[static_cast<size_t>(c)].claimSince) c = static_cast<int>(i);
}

// Zones are held by the cars in them and by the cars let into them; the waits are gathered
// so that the first car to be ready at a junction goes first.
void RightOfWay::gather(const TrafficState& st) {
    for (auto& h : holders_) h.clear();
    std::fill(wideHolder_.begin(), wideHolder_.end(), -1);
    std::fill(claimer_.begin(), claimer_.end(), -1);
    std::fill(firstWaiter_.begin(), firstWaiter_.end(), std::pair<long, int>{LONG_MAX, -1});
    for (size_t i = 0; i < st.cars.size(); ++i) {
        const AiCar& car = st.cars[i];
        const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
        const int z0 = st.junctions.firstZone[static_cast<size_t>(car.lane)];
        for (int z = z0; z < z0 + st.junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
            if (z != car.zone && !inZone(lane, st.junctions.zones[static_cast<size_t>(z)], car.s)) continue;
            holders_[static_cast<size_t>(z)].push_back(static_cast<int>(i));
            if (car.detouring) wideHolder_[static_cast<size_t>(st.junctions.zones[static_cast<size_t>(z)].junction)] = static_cast<int>(i);
        }
        if (car.claim >= 0) {   // the first claim holds
            int& c = claimer_[static_cast<size_t>(car.claim)];
            if (c < 0 || car.claimSince < st.cars[static_cast<size_t>(c)].claimSince) c = static_cast<int>(i);
        }
        if (car.waitZone >= 0 && car.waitingSince >= 0) {
            auto& w = firstWaiter_[static_cast<size_t>(car.waitZone)];
            if (car.waitingSince < w.first) w = {car.waitingSince, static_cast<int>(i)};
        }
    }
}

// The car may go into the zone: no car holds a zone crossing it (none at all in the junction
// for a car going round the player there), and no car ready at a crossing zone came first.
bool RightOfWay::zoneFree(const TrafficState& st, size_t i, int zone) const {
    const Zone& z = st.junctions.zones[static_cast<size_t>(zone)];
    const AiCar& car = st.cars[i];
    const int me = static_cast<int>(i);
    const int wide = wideHolder_[static_cast<size_t>(z.junction)];
    if (wide >= 0 && wide != me) return false;
    const int claim = claimer_[static_cast<size_t>(z.junction)];
    if (claim >= 0 && claim != me) return false;
    if (car.detouring)
        for (int m : st.junctions.members[static_cast<size_t>(z.junction)])
            for (int h : holders_[static_cast<size_t>(m)])
                if (h != me) return false;
    for (int c : z.conflicts)
        for (int h : holders_[static_cast<size_t>(c)])
            if (h != me) return false;
    const long mine = car.waitZone == zone && car.waitingSince >= 0 ? car.waitingSince : st.frame;
    for (int c : z.conflicts) {
        const auto& w = firstWaiter_[static_cast<size_t>(c)];
        if (w.second >= 0 && w.second != me && (w.first < mine || (w.first == mine && w.second < me))) return false;
    }
    return true;
}

// Beyond the zone there is room for the car behind every car ahead of it in the zone, so that
// it never has to stop inside.
bool RightOfWay::roomBeyond(const TrafficState& st, size_t i, int zone) const {
    const AiCar& car = st.cars[i];
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    const Zone& z = st.junctions.zones[static_cast<size_t>(zone)];
    const float toExit = lane.ahead(car.s, z.exit);
    float queued = 0.0f, rear = 1e30f;
    for (size_t j = 0; j < st.cars.size(); ++j) {
        const AiCar& o = st.cars[j];
        if (j == i || o.lane != car.lane) continue;
        const float a = lane.ahead(car.s, o.s);
        if (a <= 0.0f || a > toExit + 60.0f) continue;
        if (a <= toExit) queued += 2.0f * o.halfLength + 1.0f;
        else rear = std::min(rear, a - o.halfLength - toExit);
    }
    if (!lane.closed() && z.exit >= lane.length() - 0.05f && car.nextLink >= 0 &&
        car.nextLink < static_cast<int>(lane.next.size())) {
        // The zone runs to the lane's end: the room is on the lane the car joins.
        const LaneLink link = lane.next[static_cast<size_t>(car.nextLink)];
        const LanePath& next = st.lanes[static_cast<size_t>(link.lane)];
        for (const AiCar& o : st.cars) {
            if (o.lane != link.lane) continue;
            float a = next.ahead(link.s, o.s);
            if (next.closed() && a > 0.5f * next.length()) a -= next.length();
            if (a < -(o.halfLength + car.halfLength + 1.0f) || a > 60.0f) continue;
            rear = std::min(rear, a - o.halfLength);
        }
    }
    return rear >= car.halfLength + 1.0f + queued;
}

// The player, now or on its course over the next seconds, stands in the car's way within span metres.
// A player behind the car, following it, reaches its tail before anything ahead of it.
bool RightOfWay::playerOnPath(const TrafficState& st, const AiCar& car, float span) const {
    if (playerBehind(st.player, car) && dot(st.player.velocity, car.direction) >= 0.0f) return false;
    const float ca = std::fabs(dot(st.player.direction, car.direction));
    const float sa = std::fabs(dot(st.player.direction, rightOf(car.direction)));
    const float lateralExtent = sa * st.player.halfLength + ca * st.player.halfWidth;
    const float alongExtent = ca * st.player.halfLength + sa * st.player.halfWidth;
    for (int k = 0; k <= 4; ++k) {
        const Vec3 p = st.player.position + st.player.velocity * (kPlayerForesight * 0.25f * static_cast<float>(k));
        float rel = 0.0f, side = 0.0f;
        if (!lanePlace(st, car, p, car.halfLength, span, rel, side)) continue;
        if (rel + alongExtent > car.halfLength + 0.2f &&
            std::fabs(side - car.offset) < car.halfWidth + lateralExtent + 0.5f)
            return true;
    }
    return false;
}

// The next junction zone: a car is let in when it is first in line, has room beyond, no
// crossing car holds the junction or came first, and the player is not in the way; else it
// stops at the zone's edge.
void RightOfWay::atJunction(TrafficState& st, size_t i, float& gap, float& closing, bool& forPlayer) {
    AiCar& car = st.cars[i];
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    const float approach = 8.5f + car.speed * car.speed / 7.0f;
    if (car.zone >= 0) {
        const Zone& held = st.junctions.zones[static_cast<size_t>(car.zone)];
        if (inZone(lane, held, car.s)) {
            car.entered = true;
        } else if (car.entered || lane.ahead(car.s, held.enter) > approach + 20.0f) {
            car.zone = -1;   // passed, or backed away from
            car.entered = false;
        }
    }
    int best = -1;
    float dist = 1e30f;
    const int z0 = st.junctions.firstZone[static_cast<size_t>(car.lane)];
    for (int z = z0; z < z0 + st.junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
        const Zone& zone = st.junctions.zones[static_cast<size_t>(z)];
        if (inZone(lane, zone, car.s)) continue;
        const float d = lane.ahead(car.s, zone.enter);
        if (d >= 0.0f && d < dist) {
            dist = d;
            best = z;
        }
    }
    if (best < 0 || dist > approach) {
        car.waitZone = -1;
        car.waitingSince = -1;
        return;
    }
    if (best == car.zone) return;
    bool first = true;
    for (size_t j = 0; j < st.cars.size() && first; ++j)
        if (j != i && st.cars[j].lane == car.lane) {
            const float a = lane.ahead(car.s, st.cars[j].s);
            if (a > 0.0f && a < dist) first = false;
        }
    const bool ready = first && roomBeyond(st, i, best);
    const bool playerWait =
        first && playerOnPath(st, car, lane.ahead(car.s, st.junctions.zones[static_cast<size_t>(best)].exit) + car.halfLength);
    const bool go = ready && !playerWait && zoneFree(st, i, best);
    if (!go && car.detouring && ready) claimJunction(st, i, st.junctions.zones[static_cast<size_t>(best)].junction);
    if (go) {
        car.zone = best;
        car.entered = false;
        car.claim = -1;
        holders_[static_cast<size_t>(best)].push_back(static_cast<int>(i));
        if (car.detouring) wideHolder_[static_cast<size_t>(st.junctions.zones[static_cast<size_t>(best)].junction)] = static_cast<int>(i);
        car.waitZone = -1;
        car.waitingSince = -1;
        return;
    }
    if (!ready || playerWait) {   // a car held up by the player does not keep the others waiting
        car.waitZone = -1;
        car.waitingSince = -1;
    } else if (car.waitZone != best) {
        car.waitZone = best;
        car.waitingSince = st.frame;
    }
    // While a car goes round the player in the junction, the others keep well back from it.
    const int wide = wideHolder_[static_cast<size_t>(st.junctions.zones[static_cast<size_t>(best)].junction)];
    const float line = wide >= 0 && wide != static_cast<int>(i) ? std::max(0.0f, dist - 7.0f) : dist;
    if (gap < 0.0f || line < gap) {
        gap = line;
        closing = car.speed;
        forPlayer = playerWait;
    }
}

// Plans a way round the player beside the lane, on the side that needs the shorter swerve,
// when no car is or will be in that corridor over the next seconds; a junction on the way is
// taken whole.
bool RightOfWay::tryGoRound(TrafficState& st, size_t i) {
    AiCar& car = st.cars[i];
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    float rel = 0.0f, side = 0.0f;
    if (!lanePlace(st, car, st.player.position, car.halfLength, 40.0f, rel, side)) return false;
    const float ca = std::fabs(dot(st.player.direction, car.direction));
    const float sa = std::fabs(dot(st.player.direction, rightOf(car.direction)));
    const float lateralExtent = sa * st.player.halfLength + ca * st.player.halfWidth;
    const float alongExtent = ca * st.player.halfLength + sa * st.player.halfWidth;
    const float left = side - lateralExtent - car.halfWidth - 0.6f;
    const float right = side + lateralExtent + car.halfWidth + 0.6f;
    float options[2];
    int n = 0;
    if (left < 0.0f && left >= -kMaxLeft) options[n++] = left;
    if (right > 0.0f && right <= kMaxRight) options[n++] = right;
    if (n == 2 && std::fabs(options[1]) < std::fabs(options[0])) std::swap(options[0], options[1]);
    const float pass = rel + alongExtent + car.halfLength + 0.5f;   // until the player is behind
    if (n == 0) {
        car.claim = -1;
        return false;
    }
    // Junctions on the way are taken whole: nobody else may be in them.
    int take = -1;
    float takeAt = 1e30f;
    std::vector<int>& taken = scratchJunctions_;
    taken.clear();
    bool busy = false;          // cars are in a junction on the way: they leave, then the car goes
    int busyJunction = -1;
    std::vector<char>& inJunction = scratchInJunction_;
    inJunction.assign(st.cars.size(), 0);
    const int z0 = st.junctions.firstZone[static_cast<size_t>(car.lane)];
    for (int z = z0; z < z0 + st.junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
        const Zone& zone = st.junctions.zones[static_cast<size_t>(z)];
        const bool inside = inZone(lane, zone, car.s);
        const float d = lane.ahead(car.s, zone.enter);
        if (!inside && (d < 0.0f || d > pass + car.halfLength)) continue;
        // A junction in use is claimed: nobody else goes in until this car has gone round.
        const int me = static_cast<int>(i);
        const int wide = wideHolder_[static_cast<size_t>(zone.junction)];
        const int claim = claimer_[static_cast<size_t>(zone.junction)];
        if ((wide >= 0 && wide != me) || (claim >= 0 && claim != me)) return false;
        for (int m : st.junctions.members[static_cast<size_t>(zone.junction)])
            for (int h : holders_[static_cast<size_t>(m)])
                if (h != me) {
                    busy = true;
                    if (busyJunction < 0) busyJunction = zone.junction;
                    inJunction[static_cast<size_t>(h)] = 1;
                }
        taken.push_back(zone.junction);
        if (!inside && d < takeAt) {
            takeAt = d;
            take = z;
        }
    }
    // How far each other car can get: up to the edge of a junction taken, or on along its lane.
    std::vector<float>& reachOf = scratchReach_;
    reachOf.assign(st.cars.size(), 1e30f);
    if (!taken.empty())
        for (size_t j = 0; j < st.cars.size(); ++j) {
            const AiCar& other = st.cars[j];
            const LanePath& road = st.lanes[static_cast<size_t>(other.lane)];
            const int f = st.junctions.firstZone[static_cast<size_t>(other.lane)];
            for (int z = f; z < f + st.junctions.zoneCount[static_cast<size_t>(other.lane)]; ++z) {
                const Zone& zone = st.junctions.zones[static_cast<size_t>(z)];
                if (std::find(taken.begin(), taken.end(), zone.junction) == taken.end()) continue;
                const float d = road.ahead(other.s, zone.enter);
                if (d >= 0.0f) reachOf[j] = std::min(reachOf[j], d);
            }
        }
    for (int k = 0; k < n; ++k) {
        const float o = options[k];
        const float lo = std::min(0.0f, o) - car.halfWidth - 0.25f, hi = std::max(0.0f, o) + car.halfWidth + 0.25f;
        bool clear = true;
        for (size_t j = 0; j < st.cars.size() && clear; ++j) {
            // Cars of its own lane keep their distance along it anyway.
            if (j == i || st.cars[j].lane == car.lane || inJunction[j]) continue;
            const AiCar& other = st.cars[j];
            const LanePath& road = st.lanes[static_cast<size_t>(other.lane)];
            const float ca = std::fabs(dot(other.direction, car.direction));
            const float sa = std::fabs(dot(other.direction, rightOf(car.direction)));
            const float ra = ca * other.halfLength + sa * other.halfWidth;   // its reach along the corridor
            const float rs = sa * other.halfLength + ca * other.halfWidth;   // and across it
            // Where it is over the next seconds, and where it comes to wait at a junction taken.
            for (int t = 0; t <= 6 && clear; ++t) {
                int seg = other.seg;
                const float horizon = t < 6 ? static_cast<float>(t) : 12.0f;
                const float travel = std::min(other.speed * horizon, reachOf[j] - kHardGap);
                const Vec3 p = road.pointAt(other.s + std::max(0.0f, travel), seg);
                float along = 0.0f, at = 0.0f;
                if (!lanePlace(st, car, p, car.halfLength + 1.0f + ra, pass + car.halfLength + ra, along, at)) continue;
                if (along > -car.halfLength - 1.0f - ra && along < pass + car.halfLength + ra && at + rs > lo && at - rs < hi)
                    clear = false;
            }
        }
        if (!clear) continue;
        if (busy) {   // the way round is free but for cars in the junction: keep others out until they have left
            claimJunction(st, i, busyJunction);
            return false;
        }
        car.detouring = true;
        car.claim = -1;
        car.offsetTarget = o;
        car.detourLeft = pass;
        if (take >= 0 && car.zone != take) {
            car.zone = take;
            car.entered = false;
            holders_[static_cast<size_t>(take)].push_back(static_cast<int>(i));
        }
        if (car.zone >= 0)
            wideHolder_[static_cast<size_t>(st.junctions.zones[static_cast<size_t>(car.zone)].junction)] = static_cast<int>(i);
        car.waitZone = -1;
        car.waitingSince = -1;
        return true;
    }
    car.claim = -1;
    return false;
}

} // namespace tv::traffic
