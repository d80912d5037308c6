// The traffic package: AI cars driving the city's lanes around the player car.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "traffic/traffic_sim.h"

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

private:
    void gatherLanes();
    void destroyAll();
    void makeCar(const traffic::SpawnOrder& order);
    traffic::TrafficSim sim_;                       // the traffic itself; this component feeds it and draws it
    std::vector<Ref<TrafficLane>> sources_;         // the lanes driven
    struct CarObject {
        long id = 0;
        Ref<Object> ref;
        Object* now = nullptr;                      // ref as it stands this frame
    };
    std::vector<CarObject> objects_;                // each car's object, in the order of sim_.cars()
    std::optional<traffic::CarLooks> looks_;        // the package's own cars' paints, made on first use
    Ref<BoxCollider> playerCollider_;               // the player's box, looked up again once gone or moved on
    const Object* colliderOwner_ = nullptr;
    int framesToRetry_ = 0;
    bool warnedNoLanes_ = false;
};

} // namespace tv
