// What the traffic package knows of one AI car, its driver model and its default look.
#pragma once
#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tv::traffic {

/// Size of the package's own AI car, metres.
inline constexpr float kCarHalfLength = 2.15f;
inline constexpr float kCarHalfWidth = 0.9f;

/// One AI car: where it is on its lane and how fast it goes.
struct AiCar {
    long id = 0;                 ///< 1 for the first car made, counting up
    int lane = 0;
    int seg = 0;                 ///< segment hint on the lane
    float s = 0.0f;              ///< arc position of the car's centre, metres
    float speed = 0.0f;          ///< m/s along the lane
    float halfLength = kCarHalfLength, halfWidth = kCarHalfWidth;
    Vec3 position, direction{0, 0, 1};
    Vec3 drawnPosition;          ///< where the car is drawn: on its lane, or easing onto it
    Quat drawnRotation;
    bool lost = false;           ///< its object went away: the car goes at the next step
    // After joining another lane the drawn car eases from where it was onto the new lane.
    Vec3 blendOffset;
    Quat blendFrom;
    float blend = 0.0f;          ///< 1 just after the join, falls to 0
    float maxAccel = 2.0f;       ///< m/s^2 the driver pulls away with (by the car's model)
    float topSpeed = 1e9f;       ///< m/s the car can do at most (by the car's model)
    int nextLink = -1;           ///< open lanes: the link (index in the lane's next) taken at the end
    // Junctions: the zone the car may drive through, and its wait for a zone while it is ready to go.
    int zone = -1;               ///< zone (index in the junction map) the car was let into, -1 none
    bool entered = false;        ///< it has reached that zone
    int waitZone = -1;           ///< zone it waits at, ready to go, -1 none
    long waitingSince = -1;      ///< frame the wait began
    // Going round the player: the car drives beside its lane for a while.
    float offset = 0.0f;         ///< metres right of the lane centre (negative: left)
    float offsetTarget = 0.0f;
    float detourLeft = 0.0f;     ///< metres to drive beside the lane before heading back
    bool detouring = false;
    int claim = -1;              ///< junction kept free for the car to go round the player in it, -1 none
    long claimSince = -1;        ///< frame of that claim (the first claim holds)
    float blocked = 0.0f;        ///< seconds stood still for the player
    float backing = 0.0f;        ///< seconds of backing off left
    float backed = 0.0f;         ///< metres backed off while the player has blocked it
    float startle = 0.0f;        ///< seconds of standing still after the player touched it
};

/// How a driver paces a car of these handling numbers: pull-away and top speed.
void paceByModel(AiCar& car, const CarHandling& handling);

/// The driver: Intelligent Driver Model acceleration (m/s^2) at speed v towards the desired
/// speed, with a gap (bumper to bumper, metres) to the thing in front closing at closingSpeed
/// (m/s, positive when approaching); gap < 0 means nothing in front.
float driverAcceleration(float v, float desired, float gap, float closingSpeed, float maxAccel = 2.0f);

/// The shared paints of the package's own cars.
struct CarLooks {
    std::vector<std::shared_ptr<Material>> paints;
    std::shared_ptr<Material> glass, tyre, lights;
    CarLooks();
};

/// Builds the package's own AI car under root: body, cabin, four wheels, lights, and a
/// kinematic collider (the physics world moves it with the object).
void buildAiCar(Object& root, const CarLooks& looks, int paint);

} // namespace tv::traffic
