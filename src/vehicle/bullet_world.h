// The physics world the engine steps: BoxColliders of the scene and the cars in one Bullet
// world, contacts turned into ContactEvents after each step.
#pragma once
#include <memory>
#include <unordered_map>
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
        long order = 0;              // when it was added: colliders are stepped in this order
        int box = 0;
        Vec3 size{}, center{};       // as the box was made: a change rebuilds it
        bool trigger = false, kinematic = false;
        float mass = 0, breakImpulse = 0;
        bool prop = false;           // a loose prop: its object follows the body
    };
    void follow(Entry& e);
    void build(Entry& e);
    void place(Entry& e, std::vector<Entry*>& list);
    VehicleWorld core_;
    std::unordered_map<const BoxCollider*, std::unique_ptr<Entry>> colliders_;
    std::unordered_map<int, Entry*> props_;   // by box id
    // Only these are looked at in a step, each in the order of adding: the kinematic boxes
    // (moved to their objects), and the colliders added since the last step (their fields are
    // often written just after the component was added, and enabled: they are compared once
    // more and rebuilt if they changed).
    std::vector<Entry*> kinematic_;
    std::vector<Entry*> fresh_;
    std::vector<Entry*> due_;
    long added_ = 0;
    std::vector<RawContact> raw_;
    std::vector<ContactEvent> events_;
};

} // namespace tv
