/*
 * Keeps the set of cars round the player topped up and trimmed. Each step first drops lost,
 * distant and surplus cars, then fills the shortfall by random attempts. An attempt picks a point
 * on a cached list of lane pieces inside the spawn radius, weighted by length, and gives up if any
 * check fails. The list is rebuilt when the lanes change or the player has moved far enough.
 * Random numbers come from the shared state, so the order of draws decides which traffic appears.
 */
#include "traffic/spawning.h"

#include <algorithm>
#include <cmath>

namespace tv::traffic {

namespace {
constexpr float kSameLaneSpawnGap = 20.0f;   // metres of lane kept free round a new car
constexpr float kSpawnClearance = 9.0f;      // no new car this close to any car
constexpr float kOpenEndMargin = 8.0f;       // metres short of an open lane's end with nowhere to go
constexpr float kStretchesMoveAfter = 10.0f; // metres the player moves before the stretches are found again
} // namespace

// The cached stretches hold indices into the lane list, so they must not outlive it. Ids are not
// restarted here, so they keep rising across lane changes.
void Spawning::reset() { stretchesValid_ = false; }

void Spawning::removeFarAndExtra(TrafficState& st, const TrafficLimits& limits, std::vector<long>& removed) {
    const Vec3 pp = st.player.position;
    // Erasing in place, rather than swapping with the last car, keeps the cars in id order; the
    // spawner pairs its objects with them by index.
    auto remove = [&](size_t i) {
        removed.push_back(st.cars[i].id);
        st.cars.erase(st.cars.begin() + static_cast<std::ptrdiff_t>(i));
    };
    // The margin keeps a car made at the edge from going at once: with a radius of 180 m, removal
    // starts beyond 216 m.
    const float removeAt = limits.spawnRadius * 1.2f;
    // Runs backwards so that an erase shifts only cars already checked.
    for (size_t i = st.cars.size(); i-- > 0;)
        if (st.cars[i].lost || flatDistance(st.cars[i].position, pp) > removeAt) remove(i);
    // A negative cap counts as zero, so the loop ends once the list is empty.
    while (static_cast<int>(st.cars.size()) > std::max(0, limits.maxCars)) {
        size_t far = 0;
        for (size_t i = 1; i < st.cars.size(); ++i)
            if (flatDistance(st.cars[i].position, pp) > flatDistance(st.cars[far].position, pp)) far = i;
        remove(far);
    }
}

void Spawning::fill(TrafficState& st, const TrafficLimits& limits, Vec3 forward, std::vector<SpawnOrder>& spawned) {
    const int missing = limits.maxCars - static_cast<int>(st.cars.size());
    if (missing <= 0 || limits.spawnRadius <= limits.minSpawnDistance) return;
    const Vec3 pp = st.player.position;
    const Vec3 ahead = normalized(flat(forward));
    // Until the player has moved that far the list is slightly out of date, which is why trySpawn
    // measures the distance again.
    if (!stretchesValid_ || flatDistance(stretchesAround_, pp) > kStretchesMoveAfter)
        buildStretches(st, pp, limits.spawnRadius);
    // The first frame fills the whole count; later frames top up a few at a time.
    const int attempts = firstFill_ ? missing * 40 : std::min(missing * 4, 24);
    // With one car missing a later frame makes 4 attempts, with ten missing 24; a first fill of 20
    // may make 800.
    int made = 0;
    for (int k = 0; k < attempts && made < missing; ++k) {
        // Ahead and behind in turn; late attempts take either side.
        const int side = k < attempts / 2 ? (spawnSide_ % 2 == 0 ? 1 : -1) : 0;
        if (trySpawn(st, limits, ahead, side, spawned)) {
            ++made;
            // The side changes only after a success, so a failed attempt tries the same side
            // again.
            ++spawnSide_;
        }
    }
    firstFill_ = false;
}

void Spawning::buildStretches(const TrafficState& st, Vec3 around, float radius) {
    stretches_.clear();
    float total = 0.0f;
    const float r2 = radius * radius;
    for (size_t li = 0; li < st.lanes.size(); ++li) {
        const LanePath& lane = st.lanes[li];
        if (around.x < lane.boundsMin().x - radius || around.x > lane.boundsMax().x + radius ||
            around.z < lane.boundsMin().z - radius || around.z > lane.boundsMax().z + radius)
            continue;
        for (int i = 0; i < lane.segmentCount(); ++i) {
            // Part of the segment inside the circle (ground plane): |a + t d - p|^2 = r^2.
            const Vec3 a = flat(lane.point(i) - around);
            const Vec3 d = flat(lane.point(i + 1) - lane.point(i));
            const float A = dot(d, d);
            // Skips segments with almost no length on the ground, which would make the divisions
            // by A below blow up.
            if (A <= 1e-6f) continue;
            const float B = 2.0f * dot(d, a);
            const float C = dot(a, a) - r2;
            const float disc = B * B - 4.0f * A * C;
            if (disc <= 0.0f) continue;
            const float root = std::sqrt(disc);
            // The roots are clamped to the segment's ends. A 400 m segment through the centre,
            // starting 200 m before it, with a 180 m radius gives t0 = 0.05 and t1 = 0.95, so 360
            // m count.
            const float t0 = std::max(0.0f, (-B - root) / (2.0f * A));
            const float t1 = std::min(1.0f, (-B + root) / (2.0f * A));
            if (t1 <= t0) continue;
            total += (t1 - t0) * std::sqrt(A);
            stretches_.push_back({static_cast<int>(li), i, t0, t1, total});
        }
    }
    stretchesAround_ = around;
    stretchesValid_ = true;
}

bool Spawning::trySpawn(TrafficState& st, const TrafficLimits& limits, Vec3 forward, int side,
                        std::vector<SpawnOrder>& spawned) {
    if (stretches_.empty()) return false;
    const Vec3 player = st.player.position;
    const float u = st.rng.unit() * stretches_.back().weightEnd;
    // The running sums make longer stretches likelier: with lengths 30 and 10 the sums are 30 and
    // 40, and u = 35 picks the second.
    auto it = std::lower_bound(stretches_.begin(), stretches_.end(), u,
                               [](const Stretch& s, float w) { return s.weightEnd < w; });
    // Guards against a draw beyond the last sum.
    if (it == stretches_.end()) it = stretches_.end() - 1;
    const LanePath& lane = st.lanes[static_cast<size_t>(it->lane)];
    const float t = it->t0 + (it->t1 - it->t0) * st.rng.unit();
    const float s = lane.arcAt(it->seg) + (lane.arcAt(it->seg + 1) - lane.arcAt(it->seg)) * t;
    int seg = it->seg;
    const Vec3 p = lane.pointAt(s, seg);
    const float d = flatDistance(p, player);
    if (d < limits.minSpawnDistance || d > limits.spawnRadius) return false;
    if (side != 0 && (dot(flat(p - player), forward) >= 0.0f) != (side > 0)) return false;
    if (!lane.closed() && (s > lane.length() - kOpenEndMargin && lane.next.empty())) return false;
    // A lane's zones lie next to each other in the shared array, from its first zone on.
    const int z0 = st.junctions.firstZone[static_cast<size_t>(it->lane)];
    for (int z = z0; z < z0 + st.junctions.zoneCount[static_cast<size_t>(it->lane)]; ++z)
        if (inZone(lane, st.junctions.zones[static_cast<size_t>(z)], s)) return false;   // never inside a junction
    // Cars made earlier in the same fill are already in this list, so new cars keep clear of each
    // other too.
    for (const AiCar& c : st.cars) {
        if (flatDistance(c.position, p) < kSpawnClearance) return false;
        if (c.lane == it->lane) {
            const float ahead = lane.ahead(s, c.s), behind = lane.ahead(c.s, s);
            if (std::fabs(ahead) < kSameLaneSpawnGap || std::fabs(behind) < kSameLaneSpawnGap) return false;
        }
    }
    AiCar car;
    // Rising ids appended at the end keep the list sorted, which the spawner's binary search by id
    // depends on.
    car.id = nextId_++;
    const Vec3 dir = lane.directionAt(s, seg);
    const int look = st.rng.below(limits.looks);
    car.lane = it->lane;
    car.seg = seg;
    car.s = s;
    car.speed = lane.speed() * 0.8f;
    car.position = p;
    car.direction = dir;
    car.drawnPosition = p;
    car.drawnRotation = lookRotation(dir);
    car.nextLink = st.pickLink(lane);
    st.cars.push_back(car);
    spawned.push_back({car.id, look, car.drawnPosition, car.drawnRotation});
    return true;
}

} // namespace tv::traffic
