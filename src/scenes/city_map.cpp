// The two city maps. Map 1 ("City"): a downtown grid of blocks inside a ring road, two
// avenues through its middle, parkland outside the ring. Map 2 ("City2"): a river-side town:
// a sweeping riverside avenue and a boulevard joined into one big loop, long straight
// streets across, a crescent and a curved lane between them.
//
// Each map is a plan (roads as centre polylines, ground kept free, what grows on free
// lots); one builder turns a plan into the scene: ground, road surfaces and markings, the
// traffic lanes of both directions of every road (right-hand traffic), buildings, trees,
// lamps, barriers and the fall-safety ground.
//
// [SECTION] geometry
// [SECTION] the road grid (clearance queries)
// [SECTION] map plans
// [SECTION] building the scene
// [SECTION] entry point
#include "scenes/city_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/traffic.h"
#include "scenes/props.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

using tv::Vec3;

constexpr float kPi = 3.14159265f;
constexpr float kLaneWidth = 3.5f;     // metres
constexpr float kShoulder = 0.75f;     // road surface beyond the outer lane
constexpr float kSidewalk = 3.0f;      // buildings stand this far from a road's edge
constexpr float kRoadTop = 0.012f;     // road surfaces lie just above the ground (y = 0)

// [SECTION] geometry

// The right-hand side of a direction in the ground plane (x is right of +z).
Vec3 rightOf(Vec3 d) { return tv::normalized(Vec3{d.z, 0.0f, -d.x}); }

void append(std::vector<Vec3>& pts, Vec3 p) {
    if (pts.empty() || tv::distance(pts.back(), p) > 0.01f) pts.push_back(p);
}

// An arc round c in the ground plane from angle a0 to a1 (radians, x towards z), about step metres a piece.
void appendArc(std::vector<Vec3>& pts, Vec3 c, float r, float a0, float a1, float step = 8.0f) {
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) * r / step)));
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
        append(pts, {c.x + r * std::cos(a), c.y, c.z + r * std::sin(a)});
    }
}

// The polyline moved sideways by offset metres (positive: to the right of travel), mitred.
std::vector<Vec3> offsetLine(const std::vector<Vec3>& pts, bool closed, float offset) {
    const size_t n = pts.size();
    std::vector<Vec3> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        const Vec3 prev = hasPrev ? pts[(i + n - 1) % n] : pts[i];
        const Vec3 next = hasNext ? pts[(i + 1) % n] : pts[i];
        const Vec3 dIn = tv::normalized(pts[i] - prev), dOut = tv::normalized(next - pts[i]);
        const Vec3 rIn = hasPrev ? rightOf(dIn) : rightOf(dOut);
        const Vec3 rOut = hasNext ? rightOf(dOut) : rIn;
        const Vec3 miter = tv::normalized(rIn + rOut);
        const float scale = 1.0f / std::max(0.3f, tv::dot(miter, rOut));
        out.push_back(pts[i] + miter * (offset * scale));
    }
    return out;
}

float segmentDistance(Vec3 p, Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t));
}

// A 32-bit permuted congruential generator: the same maps on every machine.
struct MapRng {
    std::uint64_t state;
    explicit MapRng(std::uint64_t seed) : state(seed * 2u + 1u) {}
    std::uint32_t bits() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ull + 1442695040888963407ull;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    float unit() { return static_cast<float>(bits() >> 8) / 16777216.0f; }       // 0..1
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    int pick(int n) { return static_cast<int>(bits() % static_cast<std::uint32_t>(n)); }
};

struct Road {
    std::string name;
    std::vector<Vec3> pts;    // centre line
    bool closed = false;
    int lanesEachWay = 1;
    float speedKmh = 50.0f;
    float halfWidth() const { return static_cast<float>(lanesEachWay) * kLaneWidth + kShoulder; }
};

// Calls fn(index, a, b, arc) for each segment a-b of the road's centre line; arc is the
// distance along the road to a.
template <class Fn> void forEachSegment(const Road& road, Fn fn) {
    const size_t n = road.pts.size();
    const size_t segs = road.closed ? n : n - 1;
    float arc = 0.0f;
    for (size_t i = 0; i < segs; ++i) {
        const Vec3 a = road.pts[i], b = road.pts[(i + 1) % n];
        fn(i, a, b, arc);
        arc += tv::distance(a, b);
    }
}

// Ground that is not road but stays free of buildings (the river and its banks).
struct Keepout {
    std::vector<Vec3> pts;
    float halfWidth = 0.0f;
};

// [SECTION] the road grid (clearance queries)

// Road and keep-out segments bucketed in square cells, for "how far is the nearest road".
class RoadGrid {
public:
    static constexpr int kKeepout = -1;   // owner of keep-out segments

    void add(int owner, const std::vector<Vec3>& pts, bool closed, float halfWidth) {
        const size_t n = pts.size();
        const size_t segs = closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const Vec3 a = pts[i], b = pts[(i + 1) % n];
            const int id = static_cast<int>(segs_.size());
            segs_.push_back({a, b, halfWidth, owner});
            const int x0 = cell(std::min(a.x, b.x) - halfWidth), x1 = cell(std::max(a.x, b.x) + halfWidth);
            const int z0 = cell(std::min(a.z, b.z) - halfWidth), z1 = cell(std::max(a.z, b.z) + halfWidth);
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) cells_[key(x, z)].push_back(id);
        }
    }

    // Distance from p to the edge of the nearest surface (negative: on it), leaving out the
    // road `skip`; at most `reach` (nothing nearer). owner receives the nearest surface's owner.
    float clearance(Vec3 p, float reach, int skip = INT_MIN, int* owner = nullptr) const {
        float best = reach;
        const int x0 = cell(p.x - reach), x1 = cell(p.x + reach), z0 = cell(p.z - reach), z1 = cell(p.z + reach);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                auto it = cells_.find(key(x, z));
                if (it == cells_.end()) continue;
                for (int id : it->second) {
                    const Seg& s = segs_[static_cast<size_t>(id)];
                    if (s.owner == skip) continue;
                    const float d = segmentDistance(p, s.a, s.b) - s.halfWidth;
                    if (d < best) {
                        best = d;
                        if (owner) *owner = s.owner;
                    }
                }
            }
        return best;
    }

private:
    struct Seg {
        Vec3 a, b;
        float halfWidth;
        int owner;
    };
    static constexpr float kCell = 32.0f;
    static int cell(float v) { return static_cast<int>(std::floor(v / kCell)); }
    static std::int64_t key(int x, int z) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z); }
    std::vector<Seg> segs_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

// [SECTION] map plans

enum class Lot { Nothing, Building, Tree };

// A building style: a facade texture (one repeat: a bay of tileW metres by a storey of tileH),
// its tint, and the heights it is built at.
struct Facade {
    const char* texture;
    float tileW, tileH;
    tv::Color tint;
    float minHeight, maxHeight;
};

struct MapPlan {
    std::string name;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;   // inside the boundary barrier
    std::vector<Road> roads;
    std::vector<Keepout> keepouts;
    Vec3 spawn, spawnFacing{0, 0, 1};
    std::uint64_t seed = 1;
    std::vector<Vec3> buildingLots;                 // centres of building lots
    float lotSize = 22.0f;                          // a building's footprint at most, metres
    std::vector<Vec3> treeLots;
    std::function<float(Vec3, MapRng&)> height;     // building height at a lot, metres
    std::vector<struct Facade> facades;             // the building styles of the map
    float shopShare = 0.5f;                         // share of buildings with shops at street level
    tv::Color groundColour, parkColour;
    std::vector<std::pair<Vec3, Vec3>> parks;       // grass rectangles (min, max corners)
};

// Lots on a regular grid over the rectangle, jittered a little.
void gridLots(std::vector<Vec3>& out, float x0, float x1, float z0, float z1, float pitch, MapRng& rng,
              float jitter, const std::function<bool(Vec3)>& keep) {
    for (float x = x0; x <= x1; x += pitch)
        for (float z = z0; z <= z1; z += pitch) {
            const Vec3 p{x + rng.range(-jitter, jitter), 0, z + rng.range(-jitter, jitter)};
            if (keep(p)) out.push_back(p);
        }
}

MapPlan planCity1() {
    MapPlan m;
    m.name = "City";
    m.minX = m.minZ = -400.0f;
    m.maxX = m.maxZ = 400.0f;
    m.seed = 0xC17A1;
    // The ring: a rounded square of half size 320 with corners of radius 60, driven
    // counter-clockwise seen from above in its point order.
    Road ring{"Ring", {}, true, 2, 70.0f};
    const float h = 320.0f, r = 60.0f, c = h - r;
    append(ring.pts, {-c, 0, -h});
    append(ring.pts, {c, 0, -h});
    appendArc(ring.pts, {c, 0, -c}, r, -kPi / 2, 0);
    append(ring.pts, {h, 0, c});
    appendArc(ring.pts, {c, 0, c}, r, 0, kPi / 2);
    append(ring.pts, {-c, 0, h});
    appendArc(ring.pts, {-c, 0, c}, r, kPi / 2, kPi);
    append(ring.pts, {-h, 0, -c});
    appendArc(ring.pts, {-c, 0, -c}, r, kPi, 1.5f * kPi);
    ring.pts.pop_back();   // the arc ends where the ring began
    m.roads.push_back(ring);
    // The grid: streets every 80 m from ring to ring; the middle ones are avenues.
    const char* names[] = {"West3", "West2", "West1", "Centre", "East1", "East2", "East3"};
    const char* crossNames[] = {"South3", "South2", "South1", "Middle", "North1", "North2", "North3"};
    for (int i = 0; i < 7; ++i) {
        const float at = -240.0f + 80.0f * static_cast<float>(i);
        const bool avenue = i == 3;
        m.roads.push_back({std::string(names[i]) + "Street", {{at, 0, -h}, {at, 0, h}}, false, avenue ? 2 : 1,
                           avenue ? 60.0f : 50.0f});
        m.roads.push_back({std::string(crossNames[i]) + "Street", {{-h, 0, at}, {h, 0, at}}, false, avenue ? 2 : 1,
                           avenue ? 60.0f : 50.0f});
    }
    // On East1 Street, mid-block, in the northbound lane.
    m.spawn = {80.0f + 0.5f * kLaneWidth, 0, -40.0f};
    m.spawnFacing = {0, 0, 1};
    // Blocks are built round their edges with a courtyard in the middle.
    for (int bx = 0; bx < 8; ++bx)
        for (int bz = 0; bz < 8; ++bz)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    if (i == 1 && j == 1) continue;
                    m.buildingLots.push_back({-h + 80.0f * static_cast<float>(bx) + 18.0f + 22.0f * static_cast<float>(i), 0,
                                              -h + 80.0f * static_cast<float>(bz) + 18.0f + 22.0f * static_cast<float>(j)});
                }
    m.lotSize = 19.0f;
    // Parkland between the ring and the barrier.
    MapRng lots(m.seed ^ 0x7EE5);
    gridLots(m.treeLots, -392, 392, -392, 392, 28.0f, lots, 6.0f,
             [&](Vec3 p) { return std::max(std::fabs(p.x), std::fabs(p.z)) > h + 12.0f; });
    m.height = [h](Vec3 p, MapRng& rng) {
        // Downtown rises towards the middle.
        const float centre = 1.0f - std::max(std::fabs(p.x), std::fabs(p.z)) / h;
        return 10.0f + rng.range(0.0f, 10.0f) + 70.0f * centre * centre * rng.unit();
    };
    m.facades = {{"facade_office.png", 3.5f, 3.5f, {0.92f, 0.97f, 1.0f, 1}, 24, 999},
                 {"facade_office.png", 3.5f, 3.5f, {1.0f, 0.9f, 0.78f, 1}, 24, 999},
                 {"facade_office.png", 3.5f, 3.5f, {0.82f, 0.95f, 0.9f, 1}, 30, 999},
                 {"facade_panel.png", 3.6f, 3.0f, {1.0f, 1.0f, 1.0f, 1}, 10, 45},
                 {"facade_panel.png", 3.6f, 3.0f, {1.0f, 0.93f, 0.82f, 1}, 10, 45},
                 {"facade_brick.png", 3.0f, 3.0f, {1.0f, 1.0f, 1.0f, 1}, 0, 32},
                 {"facade_brick.png", 3.0f, 3.0f, {0.8f, 0.72f, 0.7f, 1}, 0, 32},
                 {"facade_render.png", 3.2f, 3.2f, {1.0f, 1.0f, 1.0f, 1}, 0, 22},
                 {"facade_render.png", 3.2f, 3.2f, {0.9f, 0.95f, 1.0f, 1}, 0, 22}};
    m.shopShare = 0.65f;
    m.groundColour = tv::color255(255, 255, 250);
    m.parkColour = tv::color255(255, 255, 255);
    m.parks = {{{-400, 0, -400}, {400, 0, -330}}, {{-400, 0, 330}, {400, 0, 400}},
               {{-400, 0, -330}, {-330, 0, 330}}, {{330, 0, -330}, {400, 0, 330}}};
    return m;
}

// Map 2's riverside avenue: x of its centre line at z (a gentle S, level at both ends).
float riversideX(float z) { return -278.0f + 30.0f * std::sin(z * kPi / 240.0f); }

MapPlan planCity2() {
    MapPlan m;
    m.name = "City2";
    m.minX = -460.0f;
    m.maxX = 400.0f;
    m.minZ = -480.0f;
    m.maxZ = 480.0f;
    m.seed = 0xC17A2;
    // The big loop: riverside avenue north, north road east, boulevard south, south road west.
    Road loop{"RiversideLoop", {}, true, 2, 60.0f};
    for (float z = -360.0f; z <= 360.0f; z += 10.0f) append(loop.pts, {riversideX(z), 0, z});
    const float north = 420.0f, south = -420.0f, east = 300.0f, r = 60.0f;
    appendArc(loop.pts, {riversideX(360.0f) + r, 0, north - r}, r, kPi, kPi / 2);
    append(loop.pts, {east - r, 0, north});
    appendArc(loop.pts, {east - r, 0, north - r}, r, kPi / 2, 0);
    append(loop.pts, {east, 0, south + r});
    appendArc(loop.pts, {east - r, 0, south + r}, r, 0, -kPi / 2);
    append(loop.pts, {riversideX(-360.0f) + r, 0, south});
    appendArc(loop.pts, {riversideX(-360.0f) + r, 0, south + r}, r, -kPi / 2, -kPi);
    loop.pts.pop_back();   // back where the avenue began
    m.roads.push_back(loop);
    // Long straights across and along the town.
    m.roads.push_back({"StationRoad", {{riversideX(0.0f), 0, 0}, {east, 0, 0}}, false, 2, 60.0f});
    m.roads.push_back({"MarketStreet", {{40, 0, south}, {40, 0, north}}, false, 1, 50.0f});
    m.roads.push_back({"NorthStreet", {{riversideX(180.0f), 0, 180}, {east, 0, 180}}, false, 1, 50.0f});
    m.roads.push_back({"SouthStreet", {{riversideX(-180.0f), 0, -180}, {east, 0, -180}}, false, 1, 50.0f});
    // The crescent bows west from the boulevard; the curved lane sweeps up from the south road.
    Road crescent{"Crescent", {}, false, 1, 40.0f};
    appendArc(crescent.pts, {east, 0, 0}, 130.0f, kPi / 2, 1.5f * kPi);
    m.roads.push_back(crescent);
    Road curve{"CanalCurve", {}, false, 1, 40.0f};
    appendArc(curve.pts, {40, 0, south}, 200.0f, kPi, kPi / 2);
    m.roads.push_back(curve);
    // The river west of the avenue, with its railed bank.
    Keepout river;
    for (float z = m.minZ - 20.0f; z <= m.maxZ + 20.0f; z += 20.0f) append(river.pts, {riversideX(z) - 60.0f, 0, z});
    river.halfWidth = 41.0f;
    m.keepouts.push_back(river);
    // On Station Road heading east, in the inner eastbound lane.
    m.spawn = {-120.0f, 0, -0.5f * kLaneWidth};
    m.spawnFacing = {1, 0, 0};
    MapRng lots(m.seed ^ 0x107);
    // Town lots; now and then one stays open (a square, a yard).
    gridLots(m.buildingLots, m.minX + 14, m.maxX - 14, m.minZ + 14, m.maxZ - 14, 29.0f, lots, 1.5f,
             [&](Vec3 p) { return p.x > riversideX(p.z) - 20.0f && lots.unit() > 0.08f; });
    gridLots(m.treeLots, m.minX + 6, m.maxX - 6, m.minZ + 6, m.maxZ - 6, 24.0f, lots, 6.0f,
             [](Vec3 p) { return p.x < riversideX(p.z) - 100.0f; });
    m.lotSize = 25.0f;
    m.height = [](Vec3 p, MapRng& rng) {
        // A low town; a few towers along Station Road and Market Street.
        const bool centre = std::fabs(p.z) < 70.0f || std::fabs(p.x - 40.0f) < 60.0f;
        if (centre && rng.unit() < 0.18f) return rng.range(26.0f, 44.0f);
        return rng.range(6.0f, 18.0f);
    };
    m.facades = {{"facade_brick.png", 3.0f, 3.0f, {1.0f, 1.0f, 1.0f, 1}, 0, 30},
                 {"facade_brick.png", 3.0f, 3.0f, {1.0f, 0.85f, 0.7f, 1}, 0, 30},
                 {"facade_brick.png", 3.0f, 3.0f, {0.75f, 0.7f, 0.72f, 1}, 0, 30},
                 {"facade_render.png", 3.2f, 3.2f, {1.0f, 1.0f, 1.0f, 1}, 0, 20},
                 {"facade_render.png", 3.2f, 3.2f, {1.0f, 0.88f, 0.8f, 1}, 0, 20},
                 {"facade_render.png", 3.2f, 3.2f, {0.95f, 1.0f, 0.88f, 1}, 0, 20},
                 {"facade_panel.png", 3.6f, 3.0f, {1.0f, 0.97f, 0.9f, 1}, 12, 50},
                 {"facade_office.png", 3.5f, 3.5f, {0.9f, 0.96f, 1.0f, 1}, 25, 999}};
    m.shopShare = 0.45f;
    m.groundColour = tv::color255(255, 246, 228);
    m.parkColour = tv::color255(240, 255, 225);
    m.parks = {{{-460, 0, -480}, {-405, 0, 480}}};
    return m;
}

// [SECTION] building the scene

struct Palette {
    std::shared_ptr<tv::Material> ground, park, asphalt, white, yellow, concrete, kerb, water, roof, shops, plant;
    std::vector<std::shared_ptr<tv::Material>> buildings;
};

std::shared_ptr<tv::Material> textured(std::string name, tv::Color c, const char* texture, float tileW, float tileH) {
    auto m = tv::makeMaterial(std::move(name), c);
    m->texture = texture;
    m->tileWidth = tileW;
    m->tileHeight = tileH;
    return m;
}

Palette makePalette(const MapPlan& m) {
    Palette p;
    p.ground = textured(m.name + "Ground", m.groundColour, "paving.png", 2.0f, 2.0f);
    p.park = textured(m.name + "Park", m.parkColour, "grass.png", 4.0f, 4.0f);
    p.asphalt = textured("Asphalt", {1, 1, 1, 1}, "asphalt.png", 4.0f, 4.0f);
    p.white = tv::makeMaterial("LineWhite", tv::color255(235, 235, 230));
    p.yellow = tv::makeMaterial("LineYellow", tv::color255(230, 185, 40));
    p.concrete = tv::makeMaterial("Concrete", tv::color255(175, 172, 165));
    p.kerb = tv::makeMaterial("Kerb", tv::color255(196, 194, 188));
    p.water = tv::makeMaterial("Water", tv::color255(50, 95, 140));
    p.water->smoothness = 0.9f;
    p.roof = textured("Roof", {1, 1, 1, 1}, "roof.png", 6.0f, 6.0f);
    p.shops = textured("Shopfronts", {1, 1, 1, 1}, "shopfront.png", 5.0f, 4.5f);
    p.plant = tv::makeMaterial("RoofPlant", tv::color255(150, 152, 156));
    int i = 0;
    for (const Facade& f : m.facades)
        p.buildings.push_back(textured("Facade" + std::to_string(i++), f.tint, f.texture, f.tileW, f.tileH));
    return p;
}

// A drawn shape on an object; detail that lies flat or inside a bigger shape's shadow casts none.
void addShape(tv::Object& o, tv::Shape shape, Vec3 size, Vec3 offset, const std::shared_ptr<tv::Material>& m,
              bool castShadows = false) {
    tv::Renderer& r = o.addComponent<tv::Renderer>();
    r.shape = shape;
    r.size = size;
    r.offset = offset;
    r.material = m;
    r.castShadows = castShadows;
}

// A drawn (not solid) box lying along the segment a-b, top at `top`.
tv::Object& flatStrip(std::string name, tv::Object* parent, Vec3 a, Vec3 b, float width, float top, float extend,
                      const std::shared_ptr<tv::Material>& m) {
    const Vec3 d = b - a;
    const float len = std::hypot(d.x, d.z);
    const Vec3 mid = (a + b) * 0.5f;
    tv::Object& o = kit::box(std::move(name), parent, {mid.x, top - 0.01f, mid.z}, {width, 0.02f, len + 2.0f * extend}, m,
                             false);
    o.getComponent<tv::Renderer>()->castShadows = false;   // flat on the ground
    o.local().rotation = tv::lookRotation({d.x, 0, d.z});
    return o;
}

class MapBuilder {
public:
    MapBuilder(const MapPlan& plan) : m_(plan), pal_(makePalette(plan)), rng_(plan.seed) {
        for (size_t i = 0; i < m_.roads.size(); ++i)
            grid_.add(static_cast<int>(i), m_.roads[i].pts, m_.roads[i].closed, m_.roads[i].halfWidth());
        for (const Keepout& k : m_.keepouts) grid_.add(RoadGrid::kKeepout, k.pts, false, k.halfWidth);
    }

    CityLayout build() {
        root_ = &kit::node(m_.name + "Map");
        ground();
        tv::Object& roads = kit::node("Roads", root_);
        tv::Object& markings = kit::node("Markings", root_);
        tv::Object& lanes = kit::node("TrafficLanes", root_);
        props_ = &kit::node("Props", root_);
        for (size_t i = 0; i < m_.roads.size(); ++i) {
            roadSurface(static_cast<int>(i), roads);
            roadMarkings(static_cast<int>(i), markings);
            trafficLanes(m_.roads[i], lanes);
            streetLamps(static_cast<int>(i));
        }
        buildings();
        trees();
        CityLayout out;
        out.spawnPoint = m_.spawn;
        out.spawnRotation = tv::lookRotation(m_.spawnFacing);
        out.roadPoints = roadPoints();
        return out;
    }

private:
    void ground() {
        const float cx = 0.5f * (m_.minX + m_.maxX), cz = 0.5f * (m_.minZ + m_.maxZ);
        const float w = m_.maxX - m_.minX, d = m_.maxZ - m_.minZ;
        kit::box("Ground", root_, {cx, -0.5f, cz}, {w + 80.0f, 1.0f, d + 80.0f}, pal_.ground, true)
            .getComponent<tv::Renderer>()
            ->castShadows = false;
        // Far below the map: whatever falls off is caught (and lifted back by the game).
        tv::Object& safety = kit::node("FallSafetyGround", root_, {cx, -41.0f, cz});
        safety.addComponent<tv::BoxCollider>().size = {6000.0f, 2.0f, 6000.0f};
        // A low concrete barrier round the map.
        const float t = 1.0f, hgt = 1.2f;
        kit::box("Barrier_South", root_, {cx, hgt / 2, m_.minZ - t / 2}, {w + 2 * t, hgt, t}, pal_.concrete, true);
        kit::box("Barrier_North", root_, {cx, hgt / 2, m_.maxZ + t / 2}, {w + 2 * t, hgt, t}, pal_.concrete, true);
        kit::box("Barrier_West", root_, {m_.minX - t / 2, hgt / 2, cz}, {t, hgt, d}, pal_.concrete, true);
        kit::box("Barrier_East", root_, {m_.maxX + t / 2, hgt / 2, cz}, {t, hgt, d}, pal_.concrete, true);
        int i = 0;
        for (auto& [lo, hi] : m_.parks)
            kit::box("Park" + std::to_string(i++), root_, {0.5f * (lo.x + hi.x), 0.003f, 0.5f * (lo.z + hi.z)},
                     {hi.x - lo.x, 0.006f, hi.z - lo.z}, pal_.park, false)
                .getComponent<tv::Renderer>()
                ->castShadows = false;
        for (const Keepout& k : m_.keepouts) {
            // The river: water in pieces along its course, a railing along the town's bank.
            tv::Object& river = kit::node("River", root_);
            for (size_t s = 0; s + 1 < k.pts.size(); ++s) {
                flatStrip("Water", &river, k.pts[s], k.pts[s + 1], 70.0f, 0.006f, 1.0f, pal_.water);
                const Vec3 a = k.pts[s] + Vec3{40.0f, 0, 0}, b = k.pts[s + 1] + Vec3{40.0f, 0, 0};
                const Vec3 mid = (a + b) * 0.5f;
                const Vec3 dir = b - a;
                tv::Object& rail = kit::box("Railing", &river, {mid.x, 0.5f, mid.z},
                                            {0.3f, 1.0f, std::hypot(dir.x, dir.z) + 0.3f}, pal_.concrete, true);
                rail.local().rotation = tv::lookRotation({dir.x, 0, dir.z});
            }
        }
    }

    void roadSurface(int index, tv::Object& parent) {
        const Road& road = m_.roads[static_cast<size_t>(index)];
        const size_t n = road.pts.size();
        const float hw = road.halfWidth();
        // Crossing roads lie at slightly different heights so their surfaces never fight.
        const float top = kRoadTop + 0.002f * static_cast<float>(index % 3);
        forEachSegment(road, [&](size_t i, Vec3 a, Vec3 b, float) {
            // Pieces overlap at their joints by enough to close the outside of a bend.
            auto joint = [&](size_t v) {
                if (!road.closed && (v == 0 || v == n - 1)) return 0.0f;
                const Vec3 p = road.pts[(v + n - 1) % n], c = road.pts[v], q = road.pts[(v + 1) % n];
                const float turn = std::acos(std::clamp(tv::dot(tv::normalized(c - p), tv::normalized(q - c)), -1.0f, 1.0f));
                return std::min(hw, hw * std::tan(0.5f * turn) + 0.1f);
            };
            const float e0 = joint(i), e1 = joint((i + 1) % n);
            const Vec3 d = tv::normalized(b - a);
            const Vec3 a2 = a - d * e0, b2 = b + d * e1;
            flatStrip("Road_" + road.name, &parent, a2, b2, 2.0f * hw, top, 0.0f, pal_.asphalt);
        });
    }

    // True where p lies on another road's surface (a junction).
    bool inJunction(int self, Vec3 p, float margin) const { return grid_.clearance(p, 20.0f, self) < margin; }

    void roadMarkings(int index, tv::Object& parent) {
        const Road& road = m_.roads[static_cast<size_t>(index)];
        const float hw = road.halfWidth();
        const float top = kRoadTop + 0.002f * static_cast<float>(index % 3) + 0.008f;
        forEachSegment(road, [&](size_t, Vec3 a, Vec3 b, float) {
            const float len = tv::distance(a, b);
            const Vec3 d = tv::normalized(b - a);
            // Runs of the segment outside junctions, found by stepping along it.
            float runStart = -1.0f;
            const float step = 1.0f;
            for (float s = 0.0f;; s += step) {
                const bool last = s >= len;
                const float at = std::min(s, len);
                const bool free = !inJunction(index, a + d * at, 1.0f);
                if (free && runStart < 0.0f) runStart = at;
                if ((!free || last) && runStart >= 0.0f) {
                    const float runEnd = free ? at : std::max(runStart, at - step);
                    if (runEnd - runStart >= 1.0f) markingPiece(road, parent, a + d * runStart, a + d * runEnd, hw, top);
                    runStart = -1.0f;
                }
                if (last) break;
            }
        });
    }

    // One stretch of lines: the yellow centre pair, white edges, dashed lane dividers.
    void markingPiece(const Road& road, tv::Object& parent, Vec3 a, Vec3 b, float hw, float top) {
        const Vec3 d = b - a;
        const float len = std::hypot(d.x, d.z);
        const Vec3 mid = (a + b) * 0.5f;
        tv::Object& o = kit::node("Marking_" + road.name, &parent, {mid.x, top, mid.z}, tv::lookRotation({d.x, 0, d.z}));
        const float lineW = 0.14f;
        for (float x : {-0.12f, 0.12f}) addShape(o, tv::Shape::Box, {lineW, 0.01f, len}, {x, 0, 0}, pal_.yellow);
        for (float x : {-(hw - 0.45f), hw - 0.45f}) addShape(o, tv::Shape::Box, {lineW, 0.01f, len}, {x, 0, 0}, pal_.white);
        // Kerbs: the pavement's edge, a hand's height above the road.
        for (float x : {-(hw + 0.15f), hw + 0.15f}) addShape(o, tv::Shape::Box, {0.3f, 0.15f, len}, {x, 0.075f - top, 0}, pal_.kerb);
        for (int lane = 1; lane < road.lanesEachWay; ++lane) {
            const float x = kLaneWidth * static_cast<float>(lane);
            for (float z = -0.5f * len + 1.5f; z + 1.5f <= 0.5f * len; z += 9.0f)
                for (float side : {-1.0f, 1.0f})
                    addShape(o, tv::Shape::Box, {lineW, 0.01f, 3.0f}, {side * x, 0, z}, pal_.white);
        }
    }

    void trafficLanes(const Road& road, tv::Object& parent) {
        std::vector<Vec3> back(road.pts.rbegin(), road.pts.rend());
        for (int dir = 0; dir < 2; ++dir)
            for (int i = 0; i < road.lanesEachWay; ++i) {
                const float offset = (static_cast<float>(i) + 0.5f) * kLaneWidth;
                tv::Object& o = kit::node("Lane_" + road.name + (dir == 0 ? "_F" : "_B") + std::to_string(i), &parent);
                tv::TrafficLane& lane = o.addComponent<tv::TrafficLane>();
                lane.points = offsetLine(dir == 0 ? road.pts : back, road.closed, offset);
                lane.closed = road.closed;
                lane.speedLimitKmh = road.speedKmh;
            }
    }

    void streetLamps(int index) {
        const Road& road = m_.roads[static_cast<size_t>(index)];
        const float spacing = 50.0f, out = road.halfWidth() + 1.2f;
        float next = 20.0f;
        int side = 0;
        forEachSegment(road, [&](size_t, Vec3 a, Vec3 b, float travelled) {
            const float len = tv::distance(a, b);
            const Vec3 d = tv::normalized(b - a);
            while (next <= travelled + len) {
                const Vec3 c = a + d * (next - travelled);
                const float sign = (side++ % 2 == 0) ? 1.0f : -1.0f;
                const Vec3 p = c + rightOf(d) * (sign * out);
                next += spacing;
                if (p.x < m_.minX + 2 || p.x > m_.maxX - 2 || p.z < m_.minZ + 2 || p.z > m_.maxZ - 2) continue;
                if (grid_.clearance(p, 20.0f) < 0.8f) continue;   // not on any road or in the river
                const tv::Quat facing = tv::lookRotation(rightOf(d) * -sign);
                props::lampPost(looks_, "Lamp", props_, p, facing);
                // Now and then a bin beside the lamp, or a sign a little further on.
                const Vec3 along = d * (sign * 2.0f);
                const int kind = static_cast<int>(next / spacing) % 4;
                const Vec3 q = p + along;
                if (kind == 0 && grid_.clearance(q, 20.0f) >= 0.8f)
                    props::bin(looks_, "Bin", props_, q + rightOf(d) * (sign * 0.6f), facing);
                else if (kind == 2 && grid_.clearance(q, 20.0f) >= 0.5f)
                    props::sign(looks_, "Sign", props_, q, tv::lookRotation(d * -sign), index % 2 == 0);
            }
        });
    }

    // True when a footprint of half size (hx, hz) at c keeps the sidewalk free of every road.
    bool footprintFits(Vec3 c, float hx, float hz) const {
        if (c.x - hx < m_.minX + 2 || c.x + hx > m_.maxX - 2 || c.z - hz < m_.minZ + 2 || c.z + hz > m_.maxZ - 2)
            return false;
        const float reach = kSidewalk + 1.0f;
        for (float fx : {-1.0f, 0.0f, 1.0f})
            for (float fz : {-1.0f, 0.0f, 1.0f})
                if (grid_.clearance({c.x + fx * hx, 0, c.z + fz * hz}, reach) < kSidewalk) return false;
        // Samples at most 10.5 m apart: a road (half width 4.25 m or more) crossing between
        // them passes within 5.25 m of one and fails it.
        return true;
    }

    void buildings() {
        tv::Object& group = kit::node("Buildings", root_);
        int count = 0;
        for (const Vec3& lot : m_.buildingLots) {
            float half = 0.5f * m_.lotSize;
            const float ax = rng_.range(0.75f, 1.0f), az = rng_.range(0.75f, 1.0f);
            while (half >= 4.0f && !footprintFits(lot, half * ax, half * az)) half -= 1.5f;
            if (half < 4.0f) continue;
            const float hx = half * ax, hz = half * az;
            const float h = m_.height(lot, rng_);
            const size_t style = pickFacade(h);
            tv::Object& b = kit::box("Building" + std::to_string(count++), &group, {lot.x, h * 0.5f, lot.z},
                                     {2 * hx, h, 2 * hz}, pal_.buildings[style], true);
            // Shops along the street, a roof slab whose overhang is the cornice, plant on tall roofs.
            if (rng_.unit() < m_.shopShare)
                addShape(b, tv::Shape::Box, {2 * hx + 0.12f, 4.5f, 2 * hz + 0.12f}, {0, -h * 0.5f + 2.25f, 0}, pal_.shops);
            addShape(b, tv::Shape::Box, {2 * hx + 0.5f, 0.6f, 2 * hz + 0.5f}, {0, h * 0.5f + 0.3f, 0}, pal_.roof);
            if (h > 30.0f)
                addShape(b, tv::Shape::Box, {hx * 0.8f, 3.0f, hz * 0.6f},
                         {rng_.range(-0.3f, 0.3f) * hx, h * 0.5f + 2.1f, rng_.range(-0.3f, 0.3f) * hz}, pal_.plant);
        }
    }

    // A style built at this height (any of them when none is).
    size_t pickFacade(float h) {
        std::vector<size_t> fit;
        for (size_t i = 0; i < m_.facades.size(); ++i)
            if (h >= m_.facades[i].minHeight && h <= m_.facades[i].maxHeight) fit.push_back(i);
        if (fit.empty()) return static_cast<size_t>(rng_.pick(static_cast<int>(m_.facades.size())));
        return fit[static_cast<size_t>(rng_.pick(static_cast<int>(fit.size())))];
    }

    void trees() {
        for (const Vec3& lot : m_.treeLots) {
            if (lot.x < m_.minX + 3 || lot.x > m_.maxX - 3 || lot.z < m_.minZ + 3 || lot.z > m_.maxZ - 3) continue;
            if (grid_.clearance(lot, 10.0f) < 3.0f) continue;
            const float s = rng_.range(0.8f, 1.3f);
            props::tree(looks_, "Tree", props_, lot, s, rng_.unit() < 0.4f);
        }
    }

    // Points on road centres every 80 m away from junctions, ordered so that any first few
    // are spread over the whole map (each next point the farthest from those before it).
    std::vector<Vec3> roadPoints() const {
        std::vector<Vec3> found;
        for (size_t k = 0; k < m_.roads.size(); ++k) {
            float next = 40.0f;
            forEachSegment(m_.roads[k], [&](size_t, Vec3 a, Vec3 b, float travelled) {
                for (const float len = tv::distance(a, b); next <= travelled + len; next += 80.0f) {
                    const Vec3 p = a + tv::normalized(b - a) * (next - travelled);
                    if (!inJunction(static_cast<int>(k), p, 8.0f) && tv::distance(p, m_.spawn) > 30.0f) found.push_back(p);
                }
            });
        }
        std::vector<Vec3> ordered;
        std::vector<float> nearest(found.size(), 1e30f);
        std::vector<bool> taken(found.size(), false);
        Vec3 last = m_.spawn;
        for (size_t round = 0; round < found.size(); ++round) {
            size_t best = 0;
            float bestD = -1.0f;
            for (size_t i = 0; i < found.size(); ++i) {
                if (taken[i]) continue;
                nearest[i] = std::min(nearest[i], tv::distance(found[i], last));
                if (nearest[i] > bestD) {
                    bestD = nearest[i];
                    best = i;
                }
            }
            taken[best] = true;
            last = found[best];
            ordered.push_back(last);
        }
        return ordered;
    }

    const MapPlan& m_;
    Palette pal_;
    props::Looks looks_;
    MapRng rng_;
    RoadGrid grid_;
    tv::Object* root_ = nullptr;
    tv::Object* props_ = nullptr;
};

} // namespace

// [SECTION] entry point

CityLayout buildCityMap(int which) {
    if (which != 1 && which != 2) {
        tv::logLine("city: there is no map " + std::to_string(which) + "; building map 1");
        which = 1;
    }
    const MapPlan plan = which == 1 ? planCity1() : planCity2();
    return MapBuilder(plan).build();
}

} // namespace scenes
