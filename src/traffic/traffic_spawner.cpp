// The traffic spawner: keeps AI cars driving the scene's lanes around the player car.
//
// [SECTION] state and helpers
// [SECTION] lanes
// [SECTION] spawning and removal
// [SECTION] driving
// [SECTION] component stages
#include "platform/traffic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/app.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "traffic/ai_car.h"
#include "traffic/junctions.h"
#include "traffic/lane_path.h"

namespace tv {

using traffic::AiCar;
using traffic::LanePath;

// [SECTION] state and helpers

namespace {

constexpr float kJoinRadius = 4.5f;          // an open lane's end joins lanes this close
constexpr float kSameLaneSpawnGap = 20.0f;   // metres of lane kept free round a new car
constexpr float kSpawnClearance = 9.0f;      // no new car this close to any car
constexpr float kBlendSeconds = 0.8f;        // easing onto a joined lane
constexpr float kHardGap = 0.3f;             // a car never closes in nearer than this
constexpr float kPlayerHalfLength = 2.3f, kPlayerHalfWidth = 1.0f;
// Junctions: lanes whose centres come this close can hold touching cars; the zones are sized
// for cars up to this half length.
constexpr float kConflictReach = 2.4f;
constexpr float kZoneHalfLength = 2.4f;
constexpr float kZoneMargin = 0.6f;
constexpr float kZoneMergeGap = 2.0f * kZoneHalfLength + 3.0f;
constexpr float kPlayerForesight = 2.0f;     // seconds of the player's course a car keeps out of
// The player in the way: a car that has stood still this long goes round it, or else backs off.
constexpr float kGoRoundAfter = 2.0f;
constexpr float kBackOffAfter = 3.0f;
constexpr float kDetourSpeed = 4.5f;         // m/s beside the lane
constexpr float kSideSpeed = 2.5f;           // m/s sideways
constexpr float kMaxLeft = 5.0f, kMaxRight = 3.2f;   // metres a car leaves its lane centre by
constexpr float kBackSpeed = 1.5f;           // m/s backing off
constexpr float kBackSeconds = 2.0f;
constexpr float kMaxBacked = 6.0f;           // metres backed off for one block at most
constexpr float kTouchGap = 0.15f;           // the player this near counts as a touch
constexpr float kStartleSeconds = 1.0f;
constexpr float kHardBrake = 9.0f;           // m/s^2

// Small, fast and the same on every machine (SplitMix64).
struct Rng {
    std::uint64_t state = 0;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); } // 0..1
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<std::uint64_t>(n)) : 0; }
};

// Something a car may have to stop for: another AI car or the player car.
struct Obstacle {
    Vec3 position, direction, velocity;
    float halfLength = 0.0f, halfWidth = 0.0f;
    int lane = -1;         // AI cars: their lane; the player: -1
    float s = 0.0f;
    int car = -1;          // index in cars, -1 for the player
};

// A stretch of lane inside the spawn radius.
struct SpawnStretch {
    int lane = 0, seg = 0;
    float t0 = 0.0f, t1 = 0.0f;
    float weightEnd = 0.0f;    // running sum of stretch lengths
};

Object& rootOf(Object& o) {
    Object* r = &o;
    while (r->parent()) r = r->parent();
    return *r;
}

Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
Vec3 rightOf(Vec3 d) { return {d.z, 0.0f, -d.x}; }

// Separation of two boxes in the ground plane (centre, unit heading, half sizes): positive
// when apart (at least that far), negative when they overlap.
float boxGap(Vec3 ca, Vec3 da, float hla, float hwa, Vec3 cb, Vec3 db, float hlb, float hwb) {
    const Vec3 ra = rightOf(da), rb = rightOf(db), d = flat(cb - ca);
    float gap = -1e30f;
    for (const Vec3& axis : {da, ra, db, rb}) {
        const float pa = hla * std::fabs(dot(da, axis)) + hwa * std::fabs(dot(ra, axis));
        const float pb = hlb * std::fabs(dot(db, axis)) + hwb * std::fabs(dot(rb, axis));
        gap = std::max(gap, std::fabs(dot(d, axis)) - pa - pb);
    }
    return gap;
}

// The player car as the traffic sees it.
struct PlayerView {
    Vec3 position, direction{0, 0, 1}, velocity;
    float halfLength = kPlayerHalfLength, halfWidth = kPlayerHalfWidth;
};

} // namespace

struct TrafficSpawner::State {
    std::vector<LanePath> lanes;
    std::vector<Ref<TrafficLane>> sources;
    std::vector<AiCar> cars;
    std::vector<Obstacle> obstacles;
    std::vector<float> advance;   // metres each car moves this frame
    std::vector<SpawnStretch> stretches;
    Vec3 stretchesAround;
    bool stretchesValid = false;
    Rng rng;
    traffic::CarLooks looks;
    Vec3 lastPlayer;
    bool havePlayer = false;
    Ref<BoxCollider> playerCollider;        // the player's box, looked up again once gone or moved on
    const Object* colliderOwner = nullptr;
    long nextId = 1;
    int spawnSide = 0;        // alternates ahead / behind the player
    int framesToRetry = 0;
    bool firstFill = true;
    bool warnedNoLanes = false;

    traffic::JunctionMap junctions;
    std::vector<std::vector<int>> holders;          // per zone: cars in it or let into it
    std::vector<int> wideHolder;                     // per junction: a car going round the player in it
    std::vector<int> claimer;                        // per junction: a car waiting to go round the player in it
    std::vector<std::pair<long, int>> firstWaiter;   // per zone: the earliest wait (frame, car)
    long frame = 0;
    PlayerView player;
    std::vector<int> scratchJunctions;
    std::vector<float> scratchReach;
    std::vector<char> scratchInJunction;

    void gatherLanes();
    void destroyAll();
    void removeCar(size_t i);
    void buildStretches(Vec3 around, float radius);
    bool trySpawn(TrafficSpawner& owner, Vec3 player, Vec3 forward, int side);
    void drive(float dt);
    void decide(size_t i, float dt);
    void place(AiCar& car, float dt);
    // Junctions and the player.
    void gatherHolders();
    void atJunction(size_t i, float& gap, float& closing, bool& forPlayer);
    bool zoneFree(size_t i, int zone) const;
    bool roomBeyond(size_t i, int zone) const;
    bool playerOnPath(const AiCar& car, float span) const;
    bool playerBehind(const AiCar& car) const;
    bool lanePlace(const AiCar& car, Vec3 p, float back, float span, float& rel, float& side) const;
    bool tryGoRound(size_t i);
    void claimJunction(size_t i, int junction) {
        AiCar& car = cars[i];
        if (car.claim != junction) {
            car.claim = junction;
            car.claimSince = frame;
        }
        int& c = claimer[static_cast<size_t>(junction)];
        if (c < 0 || car.claimSince < cars[static_cast<size_t>(c)].claimSince) c = static_cast<int>(i);
    }
    bool roomBehind(size_t i, float metres) const;
    int pickLink(const LanePath& lane) {
        return lane.closed() || lane.next.empty() ? -1 : rng.below(static_cast<int>(lane.next.size()));
    }
    float toArc(const LanePath& lane, float from, float to) const {   // forward distance, open lanes may be negative
        return lane.ahead(from, to);
    }
};


// [SECTION] lanes

void TrafficSpawner::State::gatherLanes() {
    lanes.clear();
    sources.clear();
    std::vector<TrafficLane*> found;
    for (Object* root : sceneRoots()) root->getComponentsInChildren<TrafficLane>(found);
    int skipped = 0;
    for (TrafficLane* l : found) {
        LanePath path(l->points, l->closed, l->speedLimitKmh);
        if (path.empty() || path.speed() <= 0.0f) {
            ++skipped;
            continue;
        }
        lanes.push_back(std::move(path));
        sources.emplace_back(l);
    }
    if (skipped > 0)
        logLine("traffic: " + std::to_string(skipped) + " lane(s) without length or speed limit are not driven");
    traffic::linkLanes(lanes, kJoinRadius);
    junctions = traffic::findJunctions(lanes, kConflictReach, kZoneHalfLength, kZoneMargin, kZoneMergeGap);
    holders.assign(junctions.zones.size(), {});
    wideHolder.assign(junctions.members.size(), -1);
    claimer.assign(junctions.members.size(), -1);
    firstWaiter.assign(junctions.zones.size(), {LONG_MAX, -1});
    // The same scene gives the same traffic on every run.
    rng.state = 0x7261666669634C6Eull ^ (static_cast<std::uint64_t>(lanes.size()) * 0x100000001B3ull);
    stretchesValid = false;
}

// [SECTION] spawning and removal

void TrafficSpawner::State::removeCar(size_t i) {
    if (Object* o = cars[i].object.get()) destroy(*o);
    cars.erase(cars.begin() + static_cast<std::ptrdiff_t>(i));
}

void TrafficSpawner::State::destroyAll() {
    for (AiCar& c : cars)
        if (Object* o = c.object.get()) destroy(*o);
    cars.clear();
}

void TrafficSpawner::State::buildStretches(Vec3 around, float radius) {
    stretches.clear();
    float total = 0.0f;
    const float r2 = radius * radius;
    for (size_t li = 0; li < lanes.size(); ++li) {
        const LanePath& lane = lanes[li];
        if (around.x < lane.boundsMin().x - radius || around.x > lane.boundsMax().x + radius ||
            around.z < lane.boundsMin().z - radius || around.z > lane.boundsMax().z + radius)
            continue;
        for (int i = 0; i < lane.segmentCount(); ++i) {
            // Part of the segment inside the circle (ground plane): |a + t d - p|^2 = r^2.
            const Vec3 a = flat(lane.point(i) - around);
            const Vec3 d = flat(lane.point(i + 1) - lane.point(i));
            const float A = dot(d, d);
            if (A <= 1e-6f) continue;
            const float B = 2.0f * dot(d, a);
            const float C = dot(a, a) - r2;
            const float disc = B * B - 4.0f * A * C;
            if (disc <= 0.0f) continue;
            const float root = std::sqrt(disc);
            const float t0 = std::max(0.0f, (-B - root) / (2.0f * A));
            const float t1 = std::min(1.0f, (-B + root) / (2.0f * A));
            if (t1 <= t0) continue;
            total += (t1 - t0) * std::sqrt(A);
            stretches.push_back({static_cast<int>(li), i, t0, t1, total});
        }
    }
    stretchesAround = around;
    stretchesValid = true;
}

bool TrafficSpawner::State::trySpawn(TrafficSpawner& owner, Vec3 player, Vec3 forward, int side) {
    if (stretches.empty()) return false;
    const float u = rng.unit() * stretches.back().weightEnd;
    auto it = std::lower_bound(stretches.begin(), stretches.end(), u,
                               [](const SpawnStretch& st, float w) { return st.weightEnd < w; });
    if (it == stretches.end()) it = stretches.end() - 1;
    const LanePath& lane = lanes[static_cast<size_t>(it->lane)];
    const float t = it->t0 + (it->t1 - it->t0) * rng.unit();
    const float s = lane.arcAt(it->seg) + (lane.arcAt(it->seg + 1) - lane.arcAt(it->seg)) * t;
    int seg = it->seg;
    const Vec3 p = lane.pointAt(s, seg);
    const float d = traffic::flatDistance(p, player);
    if (d < owner.minSpawnDistance || d > owner.spawnRadius) return false;
    if (side != 0 && (dot(flat(p - player), forward) >= 0.0f) != (side > 0)) return false;
    if (!lane.closed() && (s > lane.length() - 8.0f && lane.next.empty())) return false;
    const int z0 = junctions.firstZone[static_cast<size_t>(it->lane)];
    for (int z = z0; z < z0 + junctions.zoneCount[static_cast<size_t>(it->lane)]; ++z)
        if (traffic::inZone(lane, junctions.zones[static_cast<size_t>(z)], s)) return false;   // never inside a junction
    for (const AiCar& c : cars) {
        if (traffic::flatDistance(c.position, p) < kSpawnClearance) return false;
        if (c.lane == it->lane) {
            const float ahead = lane.ahead(s, c.s), behind = lane.ahead(c.s, s);
            if (std::fabs(ahead) < kSameLaneSpawnGap || std::fabs(behind) < kSameLaneSpawnGap) return false;
        }
    }
    // The car's object is made with every component in place before its steps run, so the
    // physics world takes its collider as kinematic from the start.
    const long id = nextId++;
    const Vec3 dir = lane.directionAt(s, seg);
    Object* obj = nullptr;
    AiCar car;
    if (owner.carTemplates.empty()) {
        const int paint = rng.below(static_cast<int>(looks.paints.size()));
        Prefab own{"TrafficCar", [&](Object& root) {
                       traffic::buildAiCar(root, looks, paint);
                       // The body model drawn names the numbers the car drives by.
                       const Renderer* body = root.getComponent<Renderer>();
                       for (const auto& [model, handling] : owner.modelHandling)
                           if (body && body->model == model) root.addComponent<CarModel>().handling = handling;
                   }};
        obj = &instantiate(own, p, lookRotation(dir));
    } else {
        const Prefab& look = owner.carTemplates[static_cast<size_t>(rng.below(static_cast<int>(owner.carTemplates.size())))];
        Prefab wrapped{look.name, [&](Object& root) {
                           if (look.build) look.build(root);
                           BoxCollider* c = root.getComponent<BoxCollider>();
                           if (!c) {
                               c = &root.addComponent<BoxCollider>();
                               c->size = {2.0f * traffic::kCarHalfWidth, 1.5f, 2.0f * traffic::kCarHalfLength};
                               c->center = {0, 0.75f, 0};
                           }
                           c->kinematic = true;
                           car.halfLength = 0.5f * c->size.z;
                           car.halfWidth = 0.5f * c->size.x;
                       }};
        obj = &instantiate(wrapped, p, lookRotation(dir));
    }
    if (const CarModel* model = obj->getComponent<CarModel>()) traffic::paceByModel(car, model->handling);
    obj->setName("TrafficCar" + std::to_string(id));
    obj->setTag("Traffic");
    car.object = obj;
    car.lane = it->lane;
    car.seg = seg;
    car.s = s;
    car.speed = lane.speed() * 0.8f;
    car.position = p;
    car.direction = dir;
    car.nextLink = pickLink(lane);
    cars.push_back(car);
    return true;
}

// [SECTION] junctions and the player

// Zones are held by the cars in them and by the cars let into them; the waits are gathered
// so that the first car to be ready at a junction goes first.
void TrafficSpawner::State::gatherHolders() {
    for (auto& h : holders) h.clear();
    std::fill(wideHolder.begin(), wideHolder.end(), -1);
    std::fill(claimer.begin(), claimer.end(), -1);
    std::fill(firstWaiter.begin(), firstWaiter.end(), std::pair<long, int>{LONG_MAX, -1});
    for (size_t i = 0; i < cars.size(); ++i) {
        const AiCar& car = cars[i];
        const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
        const int z0 = junctions.firstZone[static_cast<size_t>(car.lane)];
        for (int z = z0; z < z0 + junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
            if (z != car.zone && !traffic::inZone(lane, junctions.zones[static_cast<size_t>(z)], car.s)) continue;
            holders[static_cast<size_t>(z)].push_back(static_cast<int>(i));
            if (car.detouring) wideHolder[static_cast<size_t>(junctions.zones[static_cast<size_t>(z)].junction)] = static_cast<int>(i);
        }
        if (car.claim >= 0) {   // the first claim holds
            int& c = claimer[static_cast<size_t>(car.claim)];
            if (c < 0 || car.claimSince < cars[static_cast<size_t>(c)].claimSince) c = static_cast<int>(i);
        }
        if (car.waitZone >= 0 && car.waitingSince >= 0) {
            auto& w = firstWaiter[static_cast<size_t>(car.waitZone)];
            if (car.waitingSince < w.first) w = {car.waitingSince, static_cast<int>(i)};
        }
    }
}

// The car may go into the zone: no car holds a zone crossing it (none at all in the junction
// for a car going round the player there), and no car ready at a crossing zone came first.
bool TrafficSpawner::State::zoneFree(size_t i, int zone) const {
    const traffic::Zone& z = junctions.zones[static_cast<size_t>(zone)];
    const AiCar& car = cars[i];
    const int me = static_cast<int>(i);
    const int wide = wideHolder[static_cast<size_t>(z.junction)];
    if (wide >= 0 && wide != me) return false;
    const int claim = claimer[static_cast<size_t>(z.junction)];
    if (claim >= 0 && claim != me) return false;
    if (car.detouring)
        for (int m : junctions.members[static_cast<size_t>(z.junction)])
            for (int h : holders[static_cast<size_t>(m)])
                if (h != me) return false;
    for (int c : z.conflicts)
        for (int h : holders[static_cast<size_t>(c)])
            if (h != me) return false;
    const long mine = car.waitZone == zone && car.waitingSince >= 0 ? car.waitingSince : frame;
    for (int c : z.conflicts) {
        const auto& w = firstWaiter[static_cast<size_t>(c)];
        if (w.second >= 0 && w.second != me && (w.first < mine || (w.first == mine && w.second < me))) return false;
    }
    return true;
}

// Beyond the zone there is room for the car behind every car ahead of it in the zone, so that
// it never has to stop inside.
bool TrafficSpawner::State::roomBeyond(size_t i, int zone) const {
    const AiCar& car = cars[i];
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    const traffic::Zone& z = junctions.zones[static_cast<size_t>(zone)];
    const float toExit = lane.ahead(car.s, z.exit);
    float queued = 0.0f, rear = 1e30f;
    for (size_t j = 0; j < cars.size(); ++j) {
        const AiCar& o = cars[j];
        if (j == i || o.lane != car.lane) continue;
        const float a = lane.ahead(car.s, o.s);
        if (a <= 0.0f || a > toExit + 60.0f) continue;
        if (a <= toExit) queued += 2.0f * o.halfLength + 1.0f;
        else rear = std::min(rear, a - o.halfLength - toExit);
    }
    if (!lane.closed() && z.exit >= lane.length() - 0.05f && car.nextLink >= 0 &&
        car.nextLink < static_cast<int>(lane.next.size())) {
        // The zone runs to the lane's end: the room is on the lane the car joins.
        const traffic::LaneLink link = lane.next[static_cast<size_t>(car.nextLink)];
        const LanePath& next = lanes[static_cast<size_t>(link.lane)];
        for (const AiCar& o : cars) {
            if (o.lane != link.lane) continue;
            float a = next.ahead(link.s, o.s);
            if (next.closed() && a > 0.5f * next.length()) a -= next.length();
            if (a < -(o.halfLength + car.halfLength + 1.0f) || a > 60.0f) continue;
            rear = std::min(rear, a - o.halfLength);
        }
    }
    return rear >= car.halfLength + 1.0f + queued;
}

// Where p lies seen from the car's lane: arc position relative to the car (from -back to span)
// and the signed distance to the right of the lane centre. False when p is off that stretch
// or farther than maxSide from the centre.
bool TrafficSpawner::State::lanePlace(const AiCar& car, Vec3 p, float back, float span, float& rel, float& side) const {
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    float lateral = 0.0f;
    if (!lane.projectAhead(car.s, car.seg, back, span, p, rel, lateral)) return false;
    int seg = car.seg;
    const Vec3 at = lane.pointAt(car.s + rel, seg);
    side = dot(flat(p - at), rightOf(lane.directionAt(car.s + rel, seg)));
    return true;
}

// The player's middle is behind the car's tail: it can touch the car only from behind.
bool TrafficSpawner::State::playerBehind(const AiCar& car) const {
    return dot(flat(player.position - car.position), car.direction) < -car.halfLength;
}

// The player, now or on its course over the next seconds, stands in the car's way within span metres.
// A player behind the car, following it, reaches its tail before anything ahead of it.
bool TrafficSpawner::State::playerOnPath(const AiCar& car, float span) const {
    if (playerBehind(car) && dot(player.velocity, car.direction) >= 0.0f) return false;
    const float ca = std::fabs(dot(player.direction, car.direction));
    const float sa = std::fabs(dot(player.direction, rightOf(car.direction)));
    const float lateralExtent = sa * player.halfLength + ca * player.halfWidth;
    const float alongExtent = ca * player.halfLength + sa * player.halfWidth;
    for (int k = 0; k <= 4; ++k) {
        const Vec3 p = player.position + player.velocity * (kPlayerForesight * 0.25f * static_cast<float>(k));
        float rel = 0.0f, side = 0.0f;
        if (!lanePlace(car, p, car.halfLength, span, rel, side)) continue;
        if (rel + alongExtent > car.halfLength + 0.2f &&
            std::fabs(side - car.offset) < car.halfWidth + lateralExtent + 0.5f)
            return true;
    }
    return false;
}

// The next junction zone: a car is let in when it is first in line, has room beyond, no
// crossing car holds the junction or came first, and the player is not in the way; else it
// stops at the zone's edge.
void TrafficSpawner::State::atJunction(size_t i, float& gap, float& closing, bool& forPlayer) {
    AiCar& car = cars[i];
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    const float approach = 8.5f + car.speed * car.speed / 7.0f;
    if (car.zone >= 0) {
        const traffic::Zone& held = junctions.zones[static_cast<size_t>(car.zone)];
        if (traffic::inZone(lane, held, car.s)) {
            car.entered = true;
        } else if (car.entered || lane.ahead(car.s, held.enter) > approach + 20.0f) {
            car.zone = -1;   // passed, or backed away from
            car.entered = false;
        }
    }
    int best = -1;
    float dist = 1e30f;
    const int z0 = junctions.firstZone[static_cast<size_t>(car.lane)];
    for (int z = z0; z < z0 + junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
        const traffic::Zone& zone = junctions.zones[static_cast<size_t>(z)];
        if (traffic::inZone(lane, zone, car.s)) continue;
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
    for (size_t j = 0; j < cars.size() && first; ++j)
        if (j != i && cars[j].lane == car.lane) {
            const float a = lane.ahead(car.s, cars[j].s);
            if (a > 0.0f && a < dist) first = false;
        }
    const bool ready = first && roomBeyond(i, best);
    const bool playerWait =
        first && playerOnPath(car, lane.ahead(car.s, junctions.zones[static_cast<size_t>(best)].exit) + car.halfLength);
    const bool go = ready && !playerWait && zoneFree(i, best);
    if (!go && car.detouring && ready) claimJunction(i, junctions.zones[static_cast<size_t>(best)].junction);
    if (go) {
        car.zone = best;
        car.entered = false;
        car.claim = -1;
        holders[static_cast<size_t>(best)].push_back(static_cast<int>(i));
        if (car.detouring) wideHolder[static_cast<size_t>(junctions.zones[static_cast<size_t>(best)].junction)] = static_cast<int>(i);
        car.waitZone = -1;
        car.waitingSince = -1;
        return;
    }
    if (!ready || playerWait) {   // a car held up by the player does not keep the others waiting
        car.waitZone = -1;
        car.waitingSince = -1;
    } else if (car.waitZone != best) {
        car.waitZone = best;
        car.waitingSince = frame;
    }
    // While a car goes round the player in the junction, the others keep well back from it.
    const int wide = wideHolder[static_cast<size_t>(junctions.zones[static_cast<size_t>(best)].junction)];
    const float line = wide >= 0 && wide != static_cast<int>(i) ? std::max(0.0f, dist - 7.0f) : dist;
    if (gap < 0.0f || line < gap) {
        gap = line;
        closing = car.speed;
        forPlayer = playerWait;
    }
}

// Space to back off by metres: nothing there, and the lane goes on behind.
bool TrafficSpawner::State::roomBehind(size_t i, float metres) const {
    const AiCar& car = cars[i];
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    if (!lane.closed() && car.s - metres < car.halfLength) return false;
    const Vec3 back = car.position - car.direction * metres;
    for (const Obstacle& o : obstacles) {
        if (o.car == static_cast<int>(i)) continue;
        if (traffic::flatDistance(o.position, back) > car.halfLength + o.halfLength + 2.0f) continue;
        if (boxGap(back, car.direction, car.halfLength, car.halfWidth, o.position, o.direction, o.halfLength,
                   o.halfWidth) < 0.3f)
            return false;
    }
    return true;
}

// Plans a way round the player beside the lane, on the side that needs the shorter swerve,
// when no car is or will be in that corridor over the next seconds; a junction on the way is
// taken whole.
bool TrafficSpawner::State::tryGoRound(size_t i) {
    AiCar& car = cars[i];
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    float rel = 0.0f, side = 0.0f;
    if (!lanePlace(car, player.position, car.halfLength, 40.0f, rel, side)) return false;
    const float ca = std::fabs(dot(player.direction, car.direction));
    const float sa = std::fabs(dot(player.direction, rightOf(car.direction)));
    const float lateralExtent = sa * player.halfLength + ca * player.halfWidth;
    const float alongExtent = ca * player.halfLength + sa * player.halfWidth;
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
    std::vector<int>& taken = scratchJunctions;
    taken.clear();
    bool busy = false;          // cars are in a junction on the way: they leave, then the car goes
    int busyJunction = -1;
    std::vector<char>& inJunction = scratchInJunction;
    inJunction.assign(cars.size(), 0);
    const int z0 = junctions.firstZone[static_cast<size_t>(car.lane)];
    for (int z = z0; z < z0 + junctions.zoneCount[static_cast<size_t>(car.lane)]; ++z) {
        const traffic::Zone& zone = junctions.zones[static_cast<size_t>(z)];
        const bool inside = traffic::inZone(lane, zone, car.s);
        const float d = lane.ahead(car.s, zone.enter);
        if (!inside && (d < 0.0f || d > pass + car.halfLength)) continue;
        // A junction in use is claimed: nobody else goes in until this car has gone round.
        const int me = static_cast<int>(i);
        const int wide = wideHolder[static_cast<size_t>(zone.junction)];
        const int claim = claimer[static_cast<size_t>(zone.junction)];
        if ((wide >= 0 && wide != me) || (claim >= 0 && claim != me)) return false;
        for (int m : junctions.members[static_cast<size_t>(zone.junction)])
            for (int h : holders[static_cast<size_t>(m)])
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
    std::vector<float>& reachOf = scratchReach;
    reachOf.assign(cars.size(), 1e30f);
    if (!taken.empty())
        for (size_t j = 0; j < cars.size(); ++j) {
            const AiCar& other = cars[j];
            const LanePath& road = lanes[static_cast<size_t>(other.lane)];
            const int f = junctions.firstZone[static_cast<size_t>(other.lane)];
            for (int z = f; z < f + junctions.zoneCount[static_cast<size_t>(other.lane)]; ++z) {
                const traffic::Zone& zone = junctions.zones[static_cast<size_t>(z)];
                if (std::find(taken.begin(), taken.end(), zone.junction) == taken.end()) continue;
                const float d = road.ahead(other.s, zone.enter);
                if (d >= 0.0f) reachOf[j] = std::min(reachOf[j], d);
            }
        }
    for (int k = 0; k < n; ++k) {
        const float o = options[k];
        const float lo = std::min(0.0f, o) - car.halfWidth - 0.25f, hi = std::max(0.0f, o) + car.halfWidth + 0.25f;
        bool clear = true;
        for (size_t j = 0; j < cars.size() && clear; ++j) {
            // Cars of its own lane keep their distance along it anyway.
            if (j == i || cars[j].lane == car.lane || inJunction[j]) continue;
            const AiCar& other = cars[j];
            const LanePath& road = lanes[static_cast<size_t>(other.lane)];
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
                if (!lanePlace(car, p, car.halfLength + 1.0f + ra, pass + car.halfLength + ra, along, at)) continue;
                if (along > -car.halfLength - 1.0f - ra && along < pass + car.halfLength + ra && at + rs > lo && at - rs < hi)
                    clear = false;
            }
        }
        if (!clear) continue;
        if (busy) {   // the way round is free but for cars in the junction: keep others out until they have left
            claimJunction(i, busyJunction);
            return false;
        }
        car.detouring = true;
        car.claim = -1;
        car.offsetTarget = o;
        car.detourLeft = pass;
        if (take >= 0 && car.zone != take) {
            car.zone = take;
            car.entered = false;
            holders[static_cast<size_t>(take)].push_back(static_cast<int>(i));
        }
        if (car.zone >= 0)
            wideHolder[static_cast<size_t>(junctions.zones[static_cast<size_t>(car.zone)].junction)] = static_cast<int>(i);
        car.waitZone = -1;
        car.waitingSince = -1;
        return true;
    }
    car.claim = -1;
    return false;
}

// [SECTION] driving

void TrafficSpawner::State::decide(size_t i, float dt) {
    AiCar& car = cars[i];
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    const float look = 25.0f + car.speed * 3.0f;
    float gap = -1.0f, closing = 0.0f;
    bool forPlayer = false, forDetour = false;
    for (const Obstacle& o : obstacles) {
        if (o.car == static_cast<int>(i)) continue;
        const Vec3 d = flat(o.position - car.position);
        const float reach = look + car.halfLength + o.halfLength + 4.0f + std::fabs(car.offset);
        if (dot(d, d) > reach * reach) continue;
        float g = 0.0f, c = 0.0f;
        if (o.car >= 0 && o.lane == car.lane) {
            float along = lane.ahead(car.s, o.s);
            if (along == 0.0f && o.car < static_cast<int>(i)) along = 1e-3f;   // a tie: the older car leads
            if (along <= 0.0f || along > look + car.halfLength + o.halfLength) continue;
            g = along - car.halfLength - o.halfLength;
            c = car.speed - dot(o.velocity, car.direction);
        } else {
            const float ca = std::fabs(dot(o.direction, car.direction));
            const float sa = std::fabs(dot(o.direction, rightOf(car.direction)));
            const float lateralExtent = sa * o.halfLength + ca * o.halfWidth;
            const float alongExtent = ca * o.halfLength + sa * o.halfWidth;
            float rel = 0.0f, lateral = 0.0f;
            if (!lane.projectAhead(car.s, car.seg, car.halfLength, look + alongExtent, o.position, rel, lateral)) continue;
            const float wide = car.halfWidth + lateralExtent + 0.35f;
            if (rel <= 0.0f || lateral > wide + std::fabs(car.offset)) continue;
            if (car.offset != 0.0f) {
                float side = 0.0f;
                if (!lanePlace(car, o.position, car.halfLength, look + alongExtent, rel, side) ||
                    std::fabs(side - car.offset) > wide)
                    continue;
            }
            g = rel - car.halfLength - alongExtent;
            c = car.speed - dot(o.velocity, car.direction);
        }
        g = std::max(g, 0.0f);
        if (gap < 0.0f || g < gap) {
            gap = g;
            closing = c;
            forPlayer = o.car < 0;
            // A car going round the player, coming the other way, is let by.
            forDetour = o.car >= 0 && cars[static_cast<size_t>(o.car)].detouring &&
                        dot(o.direction, car.direction) < 0.0f;
        }
    }
    // The player touching the car makes it stop, but a push from behind never does: the car's
    // way ahead decides (the player stood against its tail would otherwise hold it for good).
    if (!playerBehind(car) && boxGap(car.position, car.direction, car.halfLength, car.halfWidth, player.position,
                                     player.direction, player.halfLength, player.halfWidth) < kTouchGap)
        car.startle = kStartleSeconds;
    atJunction(i, gap, closing, forPlayer);

    const float cruise = std::min(lane.speed(), car.topSpeed);
    const float desired = car.detouring ? std::min(cruise, kDetourSpeed) : cruise;
    float a = traffic::driverAcceleration(car.speed, desired, gap, closing, car.maxAccel);
    if (car.startle > 0.0f) {
        car.startle = std::max(0.0f, car.startle - dt);
        a = -kHardBrake;
        forPlayer = true;
    }
    float v = std::clamp(car.speed + a * dt, 0.0f, cruise * 1.05f);
    float step = v * dt;
    if (gap >= 0.0f && step > gap - kHardGap) {
        step = std::max(0.0f, gap - kHardGap);
        v = std::min(v, step / dt);
    }

    // Held up by the player: go round it, or else back off a little to let it by (and stay
    // back while it is there).
    if (car.backed > 0.0f && forPlayer && !car.detouring) {
        v = 0.0f;
        step = 0.0f;
    }
    if (car.backing > 0.0f) {
        const float back = kBackSpeed * dt;
        if (roomBehind(i, back + 0.3f)) {
            step = -back;
            v = 0.0f;
            car.backed += back;
            car.backing = std::max(0.0f, car.backing - dt);
        } else {
            car.backing = 0.0f;
        }
    } else if (forDetour && v < 0.3f && !car.detouring) {
        car.blocked += dt;
        if (car.blocked >= 1.0f && roomBehind(i, 0.5f)) car.backing = kBackSeconds;
    } else if (forPlayer && v < 0.3f) {
        car.blocked += dt;
        if (car.blocked >= kGoRoundAfter && tryGoRound(i)) {
            car.blocked = 0.0f;
        } else if (car.blocked >= kBackOffAfter && car.backed < kMaxBacked && roomBehind(i, 0.5f)) {
            car.backing = kBackSeconds;
            car.blocked = kGoRoundAfter - 0.5f;
        }
    } else {
        car.blocked = 0.0f;
        if (!car.detouring) car.claim = -1;
        if (v > 1.0f) car.backed = 0.0f;
    }
    if (car.detouring) {
        car.detourLeft -= std::max(step, 0.0f);
        if (car.detourLeft <= 0.0f) car.offsetTarget = 0.0f;
        const float ds = kSideSpeed * dt;
        car.offset += std::clamp(car.offsetTarget - car.offset, -ds, ds);
        if (car.offsetTarget == 0.0f && std::fabs(car.offset) < 1e-3f) {
            car.offset = 0.0f;
            car.detouring = false;
        }
    }
    car.speed = v;
    advance[i] = step;
}

void TrafficSpawner::State::drive(float dt) {
    ++frame;
    obstacles.clear();
    obstacles.push_back({player.position, player.direction, player.velocity, player.halfLength, player.halfWidth, -1,
                         0.0f, -1});
    for (size_t i = 0; i < cars.size(); ++i) {
        const AiCar& c = cars[i];
        obstacles.push_back({c.position, c.direction, c.direction * c.speed, c.halfLength, c.halfWidth, c.lane, c.s,
                             static_cast<int>(i)});
    }
    gatherHolders();
    // Every car decides from where the others were at the start of the frame, then all move.
    advance.assign(cars.size(), 0.0f);
    for (size_t i = 0; i < cars.size(); ++i) decide(i, dt);
    for (size_t i = cars.size(); i-- > 0;) {
        AiCar& car = cars[i];
        const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
        float s = car.s + advance[i];
        if (!lane.closed() && s < 0.0f) s = 0.0f;
        if (!lane.closed() && s >= lane.length()) {
            if (lane.next.empty()) {
                removeCar(i);
                continue;
            }
            // Carry on along the lane planned at the end; the drawn car eases over to it.
            int k = car.nextLink;
            if (k < 0 || k >= static_cast<int>(lane.next.size())) k = rng.below(static_cast<int>(lane.next.size()));
            const traffic::LaneLink link = lane.next[static_cast<size_t>(k)];
            Object* o = car.object.get();
            const Vec3 drawnAt = o ? o->local().position : car.position;
            car.blendFrom = o ? o->local().rotation : lookRotation(car.direction);
            const float over = s - lane.length();
            car.lane = link.lane;
            const LanePath& next = lanes[static_cast<size_t>(car.lane)];
            car.s = next.wrap(link.s + over);
            car.seg = next.segmentAt(car.s);
            car.position = next.pointAt(car.s, car.seg);
            car.blendOffset = drawnAt - car.position;
            car.blend = 1.0f;
            car.nextLink = pickLink(next);
            car.zone = -1;
            car.entered = false;
            car.waitZone = -1;
            car.waitingSince = -1;
            car.detouring = false;
            car.claim = -1;
            car.offset = car.offsetTarget = 0.0f;
        } else {
            car.s = lane.wrap(s);
        }
        place(car, dt);
    }
}

void TrafficSpawner::State::place(AiCar& car, float dt) {
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    car.direction = lane.directionAt(car.s, car.seg);
    car.position = lane.pointAt(car.s, car.seg) + rightOf(car.direction) * car.offset;
    Object* o = car.object.get();
    if (!o) return;
    const Quat onLane = lookRotation(car.direction);
    if (car.blend > 0.0f) {
        car.blend = std::max(0.0f, car.blend - dt / kBlendSeconds);
        o->local().position = car.position + car.blendOffset * car.blend;
        o->local().rotation = slerp(car.blendFrom, onLane, 1.0f - car.blend);
    } else {
        o->local().position = car.position;
        o->local().rotation = onLane;
    }
}

// [SECTION] component stages

int TrafficSpawner::liveCars() const { return state_ ? static_cast<int>(state_->cars.size()) : 0; }

void TrafficSpawner::onEnable() {
    if (!state_) state_ = new State();
    state_->gatherLanes();
    state_->havePlayer = false;
    state_->firstFill = true;
    state_->framesToRetry = 0;
}

void TrafficSpawner::onDisable() {
    if (state_) state_->destroyAll();
}

void TrafficSpawner::onUpdate() {
    if (!state_) return;
    State& st = *state_;
    if (st.lanes.empty()) {
        // Lanes may come with objects that are switched on later.
        if (--st.framesToRetry > 0) return;
        st.framesToRetry = 30;
        st.gatherLanes();
        if (st.lanes.empty()) {
            if (!st.warnedNoLanes) logLine("traffic: the scene has no lanes; no traffic");
            st.warnedNoLanes = true;
            return;
        }
    }
    for (const Ref<TrafficLane>& l : st.sources)
        if (!l) {   // a lane went away with its object: drive what is left
            st.destroyAll();
            st.gatherLanes();
            return;
        }

    Object& player = rootOf(object());
    const Vec3 pp = player.position();
    const float dt = deltaTime();
    Vec3 playerVel;
    if (st.havePlayer && dt > 0.0f) {
        playerVel = (pp - st.lastPlayer) * (1.0f / dt);
        if (length(playerVel) > 120.0f) playerVel = {};   // placed elsewhere, not driven
    }
    st.lastPlayer = pp;
    st.havePlayer = true;
    st.player.position = pp;
    st.player.velocity = playerVel;
    const Vec3 facing = flat(player.forward());
    st.player.direction = length(facing) > 1e-4f ? normalized(facing) : Vec3{0, 0, 1};
    st.player.halfLength = kPlayerHalfLength;
    st.player.halfWidth = kPlayerHalfWidth;
    if (!st.playerCollider || st.colliderOwner != &player) {
        st.playerCollider = player.getComponent<BoxCollider>();
        st.colliderOwner = &player;
    }
    if (const BoxCollider* c = st.playerCollider.get(); c && !c->isTrigger) {
        st.player.halfLength = std::max(0.5f * c->size.z, 0.5f);
        st.player.halfWidth = std::max(0.5f * c->size.x, 0.5f);
    }

    // Cars left far behind, or whose objects went away, are removed; extras over the cap too.
    const float removeAt = spawnRadius * 1.2f;
    for (size_t i = st.cars.size(); i-- > 0;)
        if (!st.cars[i].object || traffic::flatDistance(st.cars[i].position, pp) > removeAt) st.removeCar(i);
    while (static_cast<int>(st.cars.size()) > std::max(0, maxCars)) {
        size_t far = 0;
        for (size_t i = 1; i < st.cars.size(); ++i)
            if (traffic::flatDistance(st.cars[i].position, pp) > traffic::flatDistance(st.cars[far].position, pp))
                far = i;
        st.removeCar(far);
    }

    if (dt > 0.0f) st.drive(dt);

    const int missing = maxCars - static_cast<int>(st.cars.size());
    if (missing > 0 && spawnRadius > minSpawnDistance) {
        if (!st.stretchesValid || traffic::flatDistance(st.stretchesAround, pp) > 10.0f)
            st.buildStretches(pp, spawnRadius);
        const Vec3 fwd = normalized(flat(player.forward()));
        // The first frame fills the whole count; later frames top up a few at a time.
        const int attempts = st.firstFill ? missing * 40 : std::min(missing * 4, 24);
        int spawned = 0;
        for (int k = 0; k < attempts && spawned < missing; ++k) {
            // Ahead and behind in turn; late attempts take either side.
            const int side = k < attempts / 2 ? (st.spawnSide % 2 == 0 ? 1 : -1) : 0;
            if (st.trySpawn(*this, pp, fwd, side)) {
                ++spawned;
                ++st.spawnSide;
            }
        }
        st.firstFill = false;
    }
}

TrafficSpawner::~TrafficSpawner() { delete state_; }

} // namespace tv
