// The traffic package: AI cars driving the city's lanes around the player car.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

namespace tv {

/// One lane of the city: a closed or open polyline driven in its point order.
class TrafficLane : public Component {
public:
    std::vector<Vec3> points;         ///< world points of the lane centre
    bool closed = true;               ///< the last point joins the first
    float speedLimitKmh = 50;
};

/// While its object is active, keeps AI cars driving the lanes around the player car:
/// spawned ahead and behind out of sight, removed when far, keeping lane and distance.
class TrafficSpawner : public Component {
public:
    int maxCars = 20;
    float spawnRadius = 180;          ///< metres from the player car
    float minSpawnDistance = 60;      ///< never closer (out of sight)
    std::vector<Prefab> carTemplates; ///< AI car looks; empty uses the package's own
    /// Handling of the body models the package's own cars show, by model file ("sedan.glb"):
    /// a car paces itself by its model's numbers (a template's car by its own CarModel).
    std::vector<std::pair<std::string, CarHandling>> modelHandling;
    int liveCars() const;             ///< AI cars now driving
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;
    ~TrafficSpawner() override;
private:
    struct State;
    State* state_ = nullptr;
};

} // namespace tv
