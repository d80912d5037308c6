// The two city maps: roads with lane markings, blocks of buildings, the traffic lanes.
#pragma once
#include <vector>

#include "platform/object.h"

namespace scenes {

/// Places along the roads that the driving scenes use for their own objects.
struct CityLayout {
    tv::Vec3 spawnPoint;                 ///< where the player car starts (on a road)
    tv::Quat spawnRotation;              ///< facing along the road
    std::vector<tv::Vec3> roadPoints;    ///< points on road centres, spread over the map
                                         ///< (pickups, packages, checkpoints go there)
};

/// Builds map 1 ("City") or 2 ("City2"): ground, roads, buildings (solid), street props and
/// the TrafficLane objects the traffic package drives on. Returns its layout.
CityLayout buildCityMap(int which);

} // namespace scenes
