// Where the city's lanes cross or merge: the stretches of each lane on which a car could
// touch a car of another lane, grouped into junctions.
#pragma once
#include <vector>

#include "traffic/lane_path.h"

namespace tv::traffic {

/// A stretch of one lane on which a car's body may reach a crossing lane's cars.
struct Zone {
    int lane = 0;
    float enter = 0.0f;          ///< arc position of a car's centre where the stretch begins, metres
    float exit = 0.0f;           ///< where it ends; below enter when it wraps round a closed lane's seam
    int junction = 0;            ///< the junction it belongs to
    std::vector<int> conflicts;  ///< zones (indices) of other lanes whose cars may touch cars in this one
};

/// Every zone of a set of lanes.
struct JunctionMap {
    std::vector<Zone> zones;             ///< all zones, lane by lane, each lane's in arc order
    std::vector<int> firstZone;          ///< per lane: index of its first zone
    std::vector<int> zoneCount;          ///< per lane: how many
    std::vector<std::vector<int>> members; ///< per junction: its zones
};

/// Finds the zones: stretches where the centres of two lanes come closer than reach
/// (metres), widened by carHalfLength + margin on either side, merged on a lane when less
/// than mergeGap apart. Zones of two lanes conflict when they come from the same closeness.
JunctionMap findJunctions(const std::vector<LanePath>& lanes, float reach, float carHalfLength, float margin,
                          float mergeGap);

/// The arc position s lies in the zone.
bool inZone(const LanePath& lane, const Zone& z, float s);

} // namespace tv::traffic
