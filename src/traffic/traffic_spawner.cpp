// The traffic spawner: keeps AI cars driving the scene's lanes around the player car.
//
// [SECTION] state and helpers
// [SECTION] lanes
// [SECTION] spawning and removal
// [SECTION] driving
// [SECTION] component stages
#include "platform/traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/app.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "traffic/ai_car.h"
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
constexpr float kStuckSeconds = 4.0f;        // waiting behind crossing traffic before going on
constexpr float kIgnoreSeconds = 2.5f;
constexpr float kPlayerHalfLength = 2.3f, kPlayerHalfWidth = 1.0f;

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
    long nextId = 1;
    int spawnSide = 0;        // alternates ahead / behind the player
    int framesToRetry = 0;
    bool firstFill = true;
    bool warnedNoLanes = false;

    void gatherLanes();
    void destroyAll();
    void removeCar(size_t i);
    void buildStretches(Vec3 around, float radius);
    bool trySpawn(TrafficSpawner& owner, Vec3 player, Vec3 forward, int side);
    void drive(float dt, Vec3 player, Vec3 playerDir, Vec3 playerVel, float playerHalfLength,
               float playerHalfWidth);
    void place(AiCar& car, float dt);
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
    cars.push_back(car);
    return true;
}

// [SECTION] driving

void TrafficSpawner::State::drive(float dt, Vec3 player, Vec3 playerDir, Vec3 playerVel, float playerHalfLength,
                                  float playerHalfWidth) {
    obstacles.clear();
    obstacles.push_back({player, playerDir, playerVel, playerHalfLength, playerHalfWidth, -1, 0.0f, -1});
    for (size_t i = 0; i < cars.size(); ++i) {
        const AiCar& c = cars[i];
        obstacles.push_back({c.position, c.direction, c.direction * c.speed, c.halfLength, c.halfWidth, c.lane, c.s,
                             static_cast<int>(i)});
    }
    // Every car decides from where the others were at the start of the frame, then all move.
    advance.assign(cars.size(), 0.0f);
    for (size_t i = 0; i < cars.size(); ++i) {
        AiCar& car = cars[i];
        const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
        const float look = 25.0f + car.speed * 3.0f;
        const Vec3 right{car.direction.z, 0.0f, -car.direction.x};
        float gap = -1.0f, closing = 0.0f;
        bool crossing = false;
        for (const Obstacle& o : obstacles) {
            if (o.car == static_cast<int>(i)) continue;
            const Vec3 d = flat(o.position - car.position);
            const float reach = look + car.halfLength + o.halfLength + 4.0f;
            if (dot(d, d) > reach * reach) continue;
            float g = 0.0f, c = 0.0f;
            bool cross = false;
            if (o.car >= 0 && o.lane == car.lane) {
                float along = lane.ahead(car.s, o.s);
                if (along == 0.0f && o.car < static_cast<int>(i)) along = 1e-3f;   // a tie: the older car leads
                if (along <= 0.0f || along > look + car.halfLength + o.halfLength) continue;
                g = along - car.halfLength - o.halfLength;
                c = car.speed - dot(o.velocity, car.direction);
            } else {
                if (o.car >= 0 && car.ignoreCrossing > 0.0f) continue;
                const float ca = std::fabs(dot(o.direction, car.direction));
                const float sa = std::fabs(dot(o.direction, right));
                const float lateralExtent = sa * o.halfLength + ca * o.halfWidth;
                const float alongExtent = ca * o.halfLength + sa * o.halfWidth;
                float rel = 0.0f, lateral = 0.0f;
                if (!lane.projectAhead(car.s, car.seg, car.halfLength, look + alongExtent, o.position, rel, lateral))
                    continue;
                if (rel <= 0.0f || lateral > car.halfWidth + lateralExtent + 0.35f) continue;
                g = rel - car.halfLength - alongExtent;
                c = car.speed - dot(o.velocity, car.direction);
                cross = o.car >= 0;
            }
            g = std::max(g, 0.0f);
            if (gap < 0.0f || g < gap) {
                gap = g;
                closing = c;
                crossing = cross;
            }
        }
        const float desired = std::min(lane.speed(), car.topSpeed);
        const float a = traffic::driverAcceleration(car.speed, desired, gap, closing, car.maxAccel);
        float v = std::clamp(car.speed + a * dt, 0.0f, desired * 1.05f);
        float step = v * dt;
        if (gap >= 0.0f && step > gap - kHardGap) {
            step = std::max(0.0f, gap - kHardGap);
            v = std::min(v, step / dt);
        }
        car.speed = v;
        advance[i] = step;
        // Two cars at a crossing that wait for each other: after a while one goes on.
        car.ignoreCrossing = std::max(0.0f, car.ignoreCrossing - dt);
        if (crossing && v < 0.3f) {
            car.stuck += dt;
            if (car.stuck > kStuckSeconds) {
                car.stuck = 0.0f;
                car.ignoreCrossing = kIgnoreSeconds;
            }
        } else {
            car.stuck = 0.0f;
        }
    }
    for (size_t i = cars.size(); i-- > 0;) {
        AiCar& car = cars[i];
        const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
        float s = car.s + advance[i];
        if (!lane.closed() && s >= lane.length()) {
            if (lane.next.empty()) {
                removeCar(i);
                continue;
            }
            // Carry on along a lane that joins the end; the drawn car eases over to it.
            const traffic::LaneLink link = lane.next[static_cast<size_t>(rng.below(static_cast<int>(lane.next.size())))];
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
        } else {
            car.s = lane.wrap(s);
        }
        place(car, dt);
    }
}

void TrafficSpawner::State::place(AiCar& car, float dt) {
    const LanePath& lane = lanes[static_cast<size_t>(car.lane)];
    car.position = lane.pointAt(car.s, car.seg);
    car.direction = lane.directionAt(car.s, car.seg);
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
    float playerHalfLength = kPlayerHalfLength, playerHalfWidth = kPlayerHalfWidth;
    if (const BoxCollider* c = player.getComponent<BoxCollider>(); c && !c->isTrigger) {
        playerHalfLength = std::max(0.5f * c->size.z, 0.5f);
        playerHalfWidth = std::max(0.5f * c->size.x, 0.5f);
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

    if (dt > 0.0f) st.drive(dt, pp, player.forward(), playerVel, playerHalfLength, playerHalfWidth);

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
