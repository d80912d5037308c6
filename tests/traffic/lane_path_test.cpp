// Lane geometry the AI cars rely on: arc positions round the seam of a closed lane, the
// look ahead along the lane, and which lanes an open lane's end joins.
#include <gtest/gtest.h>

#include <algorithm>

#include "traffic/junctions.h"
#include "traffic/lane_path.h"

using tv::Vec3;
using tv::traffic::LanePath;

namespace {

// A 100 x 50 rectangle driven from the origin along +x: 300 m round.
LanePath rectangle(bool closed) { return LanePath({{0, 0, 0}, {100, 0, 0}, {100, 0, 50}, {0, 0, 50}}, closed, 36.0f); }

struct AheadCase {
    bool closed;
    float from, to, expected;
};

class LaneAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(LaneAhead, MeasuresForwardRoundTheSeamOfClosedLanesOnly) {
    const AheadCase c = GetParam();
    EXPECT_FLOAT_EQ(rectangle(c.closed).ahead(c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneAhead,
                         ::testing::Values(AheadCase{true, 10, 30, 20}, AheadCase{true, 290, 5, 15},
                                           AheadCase{true, 30, 10, 280}, AheadCase{false, 30, 10, -20},
                                           AheadCase{false, 10, 240, 230}));

TEST(LanePath, LengthWrapAndPointsIncludeTheClosingSegment) {
    const LanePath closed = rectangle(true), open = rectangle(false);
    EXPECT_FLOAT_EQ(closed.length(), 300.0f);
    EXPECT_FLOAT_EQ(open.length(), 250.0f);
    EXPECT_FLOAT_EQ(closed.speed(), 10.0f);
    EXPECT_FLOAT_EQ(closed.wrap(310.0f), 10.0f);
    EXPECT_FLOAT_EQ(closed.wrap(-10.0f), 290.0f);
    EXPECT_FLOAT_EQ(open.wrap(260.0f), 250.0f);
    int seg = 0;
    const Vec3 p = closed.pointAt(275.0f, seg);   // on the closing side, halfway down
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 25.0f, 1e-4f);
    EXPECT_EQ(seg, 3);
    EXPECT_TRUE(LanePath({{1, 0, 1}, {1, 0, 1}}, false, 50).empty());
}

struct LookCase {
    float s;          // car's place
    Vec3 obstacle;
    bool found;
    float rel;        // where the obstacle is along the lane from the car
};

class LaneLookAhead : public ::testing::TestWithParam<LookCase> {};

TEST_P(LaneLookAhead, FindsWhatIsOnTheStretchAheadAcrossTheSeam) {
    const LookCase c = GetParam();
    const LanePath lane = rectangle(true);
    float rel = 0, lateral = 0;
    const bool found = lane.projectAhead(c.s, lane.segmentAt(c.s), 3.0f, 40.0f, c.obstacle, rel, lateral) &&
                       lateral < 2.0f;
    EXPECT_EQ(found, c.found);
    if (c.found) {
        EXPECT_NEAR(rel, c.rel, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneLookAhead,
                         ::testing::Values(LookCase{10, {30, 0, 1}, true, 20},      // straight ahead, a bit aside
                                           LookCase{290, {15, 0, 0}, true, 25},     // past the seam
                                           LookCase{95, {100, 0, 20}, true, 25},    // round the corner
                                           LookCase{10, {80, 0, 0}, false, 0},      // beyond the look
                                           LookCase{10, {0, 0, 25}, false, 0}));    // on the lane, but behind

TEST(LanePath, AnOpenLaneEndJoinsLanesPassingNearbyButNotOnesHeadingBack) {
    std::vector<LanePath> lanes;
    lanes.emplace_back(std::vector<Vec3>{{50, 0, -80}, {50, 0, 1.75f}}, false, 50.0f);         // ends between the next two
    lanes.emplace_back(std::vector<Vec3>{{-100, 0, 0}, {200, 0, 0}}, false, 50.0f);            // crossing, eastwards
    lanes.emplace_back(std::vector<Vec3>{{200, 0, 3.5f}, {-100, 0, 3.5f}}, false, 50.0f);      // crossing, westwards
    lanes.emplace_back(std::vector<Vec3>{{50, 0, 10}, {50, 0, -100}}, false, 50.0f);           // heading back
    lanes.emplace_back(std::vector<Vec3>{{-100, 0, 30}, {200, 0, 30}}, false, 50.0f);          // too far
    tv::traffic::linkLanes(lanes, 4.5f);
    ASSERT_EQ(lanes[0].next.size(), 2u);
    EXPECT_EQ(lanes[0].next[0].lane, 1);
    EXPECT_NEAR(lanes[0].next[0].s, 150.0f, 1e-3f);
    EXPECT_EQ(lanes[0].next[1].lane, 2);
    EXPECT_NEAR(lanes[0].next[1].s, 150.0f, 1e-3f);
}

TEST(Junctions, ACrossingOfTwoTwoWayRoadsIsOneJunctionWhereOnlyCrossingLanesConflict) {
    // East, west, north and south lanes 3.5 m apart, crossing at the origin, and a lane far away.
    std::vector<LanePath> lanes{LanePath({{-100, 0, -1.75f}, {100, 0, -1.75f}}, false, 50),
                                LanePath({{100, 0, 1.75f}, {-100, 0, 1.75f}}, false, 50),
                                LanePath({{1.75f, 0, -100}, {1.75f, 0, 100}}, false, 50),
                                LanePath({{-1.75f, 0, 100}, {-1.75f, 0, -100}}, false, 50),
                                LanePath({{300, 0, 0}, {400, 0, 0}}, false, 50)};
    const auto map = tv::traffic::findJunctions(lanes, 2.4f, 2.4f, 0.6f, 7.8f);
    ASSERT_EQ(map.zones.size(), 4u);
    EXPECT_EQ(map.members.size(), 1u);
    EXPECT_EQ(map.zoneCount[4], 0);
    for (int l = 0; l < 4; ++l) {
        ASSERT_EQ(map.zoneCount[static_cast<size_t>(l)], 1);
        const auto& z = map.zones[static_cast<size_t>(map.firstZone[static_cast<size_t>(l)])];
        // The zone covers where a car of 2.4 m half length can reach the crossing lanes' cars.
        EXPECT_NEAR(z.enter, 100.0f - 1.75f - 2.4f - 3.0f, 0.3f);
        EXPECT_NEAR(z.exit, 100.0f + 1.75f + 2.4f + 3.0f, 0.3f);
        EXPECT_TRUE(tv::traffic::inZone(lanes[static_cast<size_t>(l)], z, 100.0f));
        EXPECT_FALSE(tv::traffic::inZone(lanes[static_cast<size_t>(l)], z, 90.0f));
        // Each lane conflicts with the two lanes of the other road, not with its own oncoming lane.
        std::vector<int> otherLanes;
        for (int c : z.conflicts) otherLanes.push_back(map.zones[static_cast<size_t>(c)].lane);
        std::sort(otherLanes.begin(), otherLanes.end());
        EXPECT_EQ(otherLanes, (l < 2 ? std::vector<int>{2, 3} : std::vector<int>{0, 1})) << "lane " << l;
    }
}

} // namespace
