// Colliders and trigger volumes, and the interface of the physics world behind them.
#pragma once
#include <vector>

#include "platform/object.h"

namespace tv {

/// A solid box (static scenery) or, with isTrigger, a volume that reports cars entering it.
/// With a mass it is a loose prop: the physics moves its object once something knocks it.
/// The fields are read when it is enabled and once more at the next physics step (so they
/// may be written just after adding it); to change them later, disable and enable it.
class BoxCollider : public Component {
public:
    Vec3 size{1, 1, 1};       ///< full extent in metres, object space
    Vec3 center;              ///< offset from the object
    bool isTrigger = false;   ///< true: no contact response, Trigger events instead
    bool kinematic = false;   ///< follows its object's transform every step (AI traffic, moving scenery)
    float mass = 0;           ///< kilograms; above zero a loose prop (a cone, a barrel), else fixed
    /// For a prop: held at its foot until one hit of this many newton-seconds breaks it off
    /// (a lamp post, a tree); zero: loose from the start.
    float breakImpulse = 0;
    void onEnable() override;
    void onDisable() override;
};

/// A contact found during a physics step, delivered after the step.
struct ContactEvent {
    Ref<Object> a, b;         ///< the two objects (for triggers: a is the trigger)
    bool trigger = false;     ///< a trigger entered rather than a collision
    Vec3 point;
    float impulse = 0;
};

/// The physics world of the running scene. The engine steps it at the fixed step and
/// dispatches the events it gathered to the components of both objects.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    virtual void addCollider(BoxCollider& c) = 0;
    virtual void removeCollider(BoxCollider& c) = 0;
    virtual void step(float dt) = 0;                                ///< one fixed step
    virtual void takeEvents(std::vector<ContactEvent>& out) = 0;    ///< events since the last call
    virtual void clear() = 0;                                       ///< a scene load empties the world
};

PhysicsWorld* physicsWorld();        ///< the running game's, or nullptr when it has none

} // namespace tv
