/*
 * Finds where lanes come close enough for their cars to meet, and turns those places into zones
 * grouped by junction. Near pairs of segments get a contact number shared by the ranges on both
 * lanes; the ranges are then widened and merged lane by lane into zones. Zones of different lanes
 * that share a contact conflict, as do the end zones of lanes joining another lane close together,
 * and linked conflicts form one junction. Distances are measured in x and z only, so height plays
 * no part.
 */
#include "traffic/junctions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tv::traffic {

namespace {

constexpr float kSampleStep = 0.25f;   // metres between the points tested along a segment

struct Raw {
    float from = 0.0f, to = 0.0f;   // arc range of the lane centre that is near the other lane
    // Numbers of the segment pairs this range came from; the other lane's range carries the same
    // number, which later links the two zones.
    std::vector<int> contacts;
};

// Arc ranges of segment i of lane a whose points lie within reach of segment b0-b1.
void nearRanges(const LanePath& a, int i, Vec3 b0, Vec3 b1, float reach, std::vector<std::pair<float, float>>& out) {
    const Vec3 a0 = a.point(i), a1 = a.point(i + 1);
    const Vec3 d{a1.x - a0.x, 0.0f, a1.z - a0.z};
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    // A segment this short has no usable direction, and the division below needs a length above
    // zero.
    if (len <= 1e-4f) return;
    const Vec3 u = d * (1.0f / len);
    // Only the part of the segment level with b (give or take reach) can come that close.
    const float p0 = (b0.x - a0.x) * u.x + (b0.z - a0.z) * u.z, p1 = (b1.x - a0.x) * u.x + (b1.z - a0.z) * u.z;
    // For a 20 m segment crossed squarely at 8 m with a reach of 2 m, only 6 to 10 m is sampled.
    const float lo = std::max(0.0f, std::min(p0, p1) - reach), hi = std::min(len, std::max(p0, p1) + reach);
    if (hi < lo) return;
    const Vec3 fb0{b0.x, 0.0f, b0.z}, fb1{b1.x, 0.0f, b1.z};
    // A stretch of 1.1 m gives 5 steps of 0.22 m. At least one step keeps the division by n valid
    // when hi equals lo.
    const int n = std::max(1, static_cast<int>(std::ceil((hi - lo) / kSampleStep)));
    bool inside = false;
    float start = 0.0f, last = 0.0f;
    for (int k = 0; k <= n; ++k) {
        const float at = lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(n);
        const Vec3 p{a0.x + u.x * at, 0.0f, a0.z + u.z * at};
        float t = 0.0f;
        const bool near = distanceToSegment(p, fb0, fb1, t) < reach;
        if (near && !inside) start = at;
        if (near) last = at;
        if (!near && inside) out.emplace_back(a.arcAt(i) + start, a.arcAt(i) + last);
        inside = near;
    }
    // A range still open at the last sample is closed here; if it goes on in the next segment, the
    // merging in findJunctions joins the two.
    if (inside) out.emplace_back(a.arcAt(i) + start, a.arcAt(i) + last);
}

bool boxesNear(const LanePath& a, const LanePath& b, float reach) {
    // Boxes that stay apart by more than reach in x or z cannot hold a near pair, so the whole
    // segment-by-segment search is skipped.
    return a.boundsMin().x - reach <= b.boundsMax().x && b.boundsMin().x - reach <= a.boundsMax().x &&
           a.boundsMin().z - reach <= b.boundsMax().z && b.boundsMin().z - reach <= a.boundsMax().z;
}

bool segmentsNear(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float reach) {
    return std::min(a0.x, a1.x) - reach <= std::max(b0.x, b1.x) && std::min(b0.x, b1.x) - reach <= std::max(a0.x, a1.x) &&
           std::min(a0.z, a1.z) - reach <= std::max(b0.z, b1.z) && std::min(b0.z, b1.z) - reach <= std::max(a0.z, a1.z);
}

int findRoot(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i) {
        // Each step points i at its grandparent, which shortens later searches: with 3->2->1->0, a
        // search from 3 goes to 1, then 0.
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

} // namespace

bool inZone(const LanePath& lane, const Zone& z, float s) {
    (void)lane;
    // An exit below enter means the zone crosses the seam of a closed lane: with enter 95 and exit
    // 5 on a 100 m loop, 97 and 3 are inside, 50 is not. Both ends count as inside.
    if (z.exit >= z.enter) return s >= z.enter && s <= z.exit;
    return s >= z.enter || s <= z.exit;
}

// Returns the zones stored lane by lane, so firstZone and zoneCount mark out a lane's run in the
// zones array. Each pair of lanes is tested once, and a lane is not tested against itself.
JunctionMap findJunctions(const std::vector<LanePath>& lanes, float reach, float carHalfLength, float margin,
                          float mergeGap) {
    const size_t n = lanes.size();
    std::vector<std::vector<Raw>> raw(n);
    int contacts = 0;
    std::vector<std::pair<float, float>> onA, onB;
    for (size_t la = 0; la < n; ++la)
        for (size_t lb = la + 1; lb < n; ++lb) {
            const LanePath& a = lanes[la];
            const LanePath& b = lanes[lb];
            if (a.empty() || b.empty() || !boxesNear(a, b, reach)) continue;
            for (int i = 0; i < a.segmentCount(); ++i)
                for (int j = 0; j < b.segmentCount(); ++j) {
                    const Vec3 a0 = a.point(i), a1 = a.point(i + 1), b0 = b.point(j), b1 = b.point(j + 1);
                    if (!segmentsNear(a0, a1, b0, b1, reach)) continue;
                    onA.clear();
                    onB.clear();
                    nearRanges(a, i, b0, b1, reach, onA);
                    if (onA.empty()) continue;
                    nearRanges(b, j, a0, a1, reach, onB);
                    // Both lanes need a range before a number is used up, so every contact has a
                    // zone on each side.
                    if (onB.empty()) continue;
                    const int c = contacts++;
                    for (auto [f, t] : onA) raw[la].push_back({f, t, {c}});
                    for (auto [f, t] : onB) raw[lb].push_back({f, t, {c}});
                }
        }

    JunctionMap map;
    map.firstZone.assign(n, 0);
    map.zoneCount.assign(n, 0);
    for (size_t l = 0; l < n; ++l) {
        const LanePath& lane = lanes[l];
        std::vector<Raw> wide = raw[l];
        for (Raw& r : wide) {
            // Positions are those of a car's centre, so half a car is added at both ends: 40 to 44
            // with half length 2.15 and margin 1 becomes 36.85 to 47.15.
            r.from -= carHalfLength + margin;
            r.to += carHalfLength + margin;
            // Closed lanes keep values below 0 or past the length for now, so that merging can see
            // across the seam.
            if (!lane.closed()) {
                r.from = std::max(r.from, 0.0f);
                r.to = std::min(r.to, lane.length());
            }
        }
        std::sort(wide.begin(), wide.end(), [](const Raw& x, const Raw& y) { return x.from < y.from; });
        std::vector<Raw> merged;
        for (Raw& r : wide) {
            if (!merged.empty() && r.from <= merged.back().to + mergeGap) {
                // The larger end is kept because a later range may lie inside an earlier one: 10
                // to 20, then 12 to 15, stays 10 to 20.
                merged.back().to = std::max(merged.back().to, r.to);
                merged.back().contacts.insert(merged.back().contacts.end(), r.contacts.begin(), r.contacts.end());
            } else {
                merged.push_back(std::move(r));
            }
        }
        // On a closed lane the last zone may run on into the first across the seam.
        if (lane.closed() && merged.size() > 1 && merged.back().to + mergeGap >= merged.front().from + lane.length()) {
            Raw& first = merged.front();
            // On a 100 m loop, a last zone 90 to 103 and a first one 2 to 8 become -10 to 8, which
            // is stored as enter 90, exit 8.
            first.from = merged.back().from - lane.length();
            first.to = std::max(first.to, merged.back().to - lane.length());
            first.contacts.insert(first.contacts.end(), merged.back().contacts.begin(), merged.back().contacts.end());
            merged.pop_back();
        }
        map.firstZone[l] = static_cast<int>(map.zones.size());
        map.zoneCount[l] = static_cast<int>(merged.size());
        for (Raw& r : merged) {
            Zone z;
            z.lane = static_cast<int>(l);
            // Wrapping a range as long as the lane would leave only a piece of it: -10 to 95 on
            // 100 m would turn into 90 to 95.
            if (lane.closed() && r.to - r.from >= lane.length()) {
                z.enter = 0.0f;
                z.exit = lane.length();
            } else {
                z.enter = lane.closed() ? lane.wrap(r.from) : r.from;
                z.exit = lane.closed() ? lane.wrap(r.to) : r.to;
            }
            std::sort(r.contacts.begin(), r.contacts.end());
            // One segment pair can give several ranges on a lane with the same number; once
            // merged, the number must appear once, or the zone would be listed twice for that
            // contact.
            r.contacts.erase(std::unique(r.contacts.begin(), r.contacts.end()), r.contacts.end());
            z.conflicts = std::move(r.contacts);   // contact ids for now
            map.zones.push_back(std::move(z));
        }
    }

    // Contacts to zones: zones that share a contact conflict.
    std::vector<std::vector<int>> byContact(static_cast<size_t>(contacts));
    for (size_t zi = 0; zi < map.zones.size(); ++zi)
        for (int c : map.zones[zi].conflicts) byContact[static_cast<size_t>(c)].push_back(static_cast<int>(zi));
    // Kept apart from the zones, whose own conflicts field still holds the contact numbers these
    // loops read.
    std::vector<std::vector<int>> conflicts(map.zones.size());
    for (size_t zi = 0; zi < map.zones.size(); ++zi)
        for (int c : map.zones[zi].conflicts)
            for (int o : byContact[static_cast<size_t>(c)])
                if (map.zones[static_cast<size_t>(o)].lane != map.zones[zi].lane) conflicts[zi].push_back(o);
    // Lanes that end joining one lane close together: their cars merge into the same gap.
    auto endZone = [&](size_t lane) -> int {
        if (lanes[lane].closed() || lanes[lane].next.empty() || map.zoneCount[lane] == 0) return -1;
        const int last = map.firstZone[lane] + map.zoneCount[lane] - 1;
        // Ranges on open lanes were cut off at the lane's length, so a zone reaching the end has
        // its exit there; the 5 cm allows for rounding.
        return map.zones[static_cast<size_t>(last)].exit >= lanes[lane].length() - 0.05f ? last : -1;
    };
    // Two car lengths plus the merge gap: 13.6 m for a half length of 2.15 and a gap of 5.
    const float mergeReach = 4.0f * carHalfLength + mergeGap;
    for (size_t la = 0; la < n; ++la) {
        const int za = endZone(la);
        if (za < 0) continue;
        for (size_t lb = la + 1; lb < n; ++lb) {
            const int zb = endZone(lb);
            if (zb < 0) continue;
            bool near = false;
            for (const LaneLink& x : lanes[la].next)
                for (const LaneLink& y : lanes[lb].next) {
                    if (x.lane != y.lane) continue;
                    const LanePath& joined = lanes[static_cast<size_t>(x.lane)];
                    // The distance is asked both ways and the smaller size counts, so it does not
                    // matter which lane joins first.
                    const float d = std::min(std::fabs(joined.ahead(x.s, y.s)), std::fabs(joined.ahead(y.s, x.s)));
                    if (d < mergeReach) near = true;
                }
            if (!near) continue;
            // Entered on both zones, since each car has to find the other's zone from its own.
            conflicts[static_cast<size_t>(za)].push_back(zb);
            conflicts[static_cast<size_t>(zb)].push_back(za);
        }
    }
    // Zones that conflict belong to one junction.
    std::vector<int> parent(map.zones.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t zi = 0; zi < map.zones.size(); ++zi) {
        std::vector<int>& others = conflicts[zi];
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
        // Joining is transitive: if A conflicts with B and B with C, all three share a junction,
        // though A and C do not list each other.
        for (int o : others) parent[static_cast<size_t>(findRoot(parent, o))] = findRoot(parent, static_cast<int>(zi));
        // From here on the field holds zone indices, sorted and without repeats, in place of the
        // contact numbers.
        map.zones[zi].conflicts = others;
    }
    std::vector<int> junctionOf(map.zones.size(), -1);
    for (size_t zi = 0; zi < map.zones.size(); ++zi) {
        const int root = findRoot(parent, static_cast<int>(zi));
        // Junctions are numbered in the order their first zone appears, without gaps: roots 4, 4,
        // 7 give junctions 0, 0, 1.
        if (junctionOf[static_cast<size_t>(root)] < 0) {
            junctionOf[static_cast<size_t>(root)] = static_cast<int>(map.members.size());
            map.members.emplace_back();
        }
        map.zones[zi].junction = junctionOf[static_cast<size_t>(root)];
        map.members[static_cast<size_t>(map.zones[zi].junction)].push_back(static_cast<int>(zi));
    }
    return map;
}

} // namespace tv::traffic
