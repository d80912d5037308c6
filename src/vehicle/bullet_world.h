// The physics world the engine steps: BoxColliders of the scene and the cars in one Bullet
// world, contacts turned into ContactEvents after each step.
#pragma once
#include <vector>

#include "platform/physics.h"
#include "vehicle/vehicle_world.h"

namespace tv {

class BulletWorld final : public PhysicsWorld {
public:
    BulletWorld();
    ~BulletWorld() override;
    void addCollider(BoxCollider& c) override;      ///< again for a known collider: moves it
    void removeCollider(BoxCollider& c) override;
    void step(float dt) override;
    void takeEvents(std::vector<ContactEvent>& out) override;
    void clear() override;

    VehicleWorld& core() { return core_; }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }

private:
    struct Entry {
        BoxCollider* collider = nullptr;
        int box = 0;
        Vec3 size, center;          // as the box was made: a change rebuilds it
        bool trigger = false, kinematic = false;
        float mass = 0, breakImpulse = 0;
        bool prop = false;           // a loose prop: its object follows the body
    };
    void follow(Entry& e);
    void build(Entry& e);
    VehicleWorld core_;
    std::vector<Entry> colliders_;   // in the order they were added
    std::vector<RawContact> raw_;
    std::vector<ContactEvent> events_;
};

} // namespace tv
