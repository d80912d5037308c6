// The Bullet world the cars drive in: static boxes, trigger boxes, car bodies, and the
// contacts between them gathered after each step.
#pragma once
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace tv {

struct VehicleBody;

/// Collision groups of the world (Bullet filter bits).
enum CollisionGroup : int {
    kGroupStatic = 1 << 0,   ///< scenery boxes
    kGroupCar = 1 << 1,      ///< car chassis
    kGroupTrigger = 1 << 2,  ///< trigger volumes (no response, report entering cars)
    kGroupProp = 1 << 3,     ///< loose props (cones, barrels, broken-off posts); wheel rays pass them
    kGroupMover = 1 << 4,    ///< with kGroupStatic: a kinematic box (it wakes the props it nears)
    kGroupStanding = 1 << 5, ///< the stand-in of a prop that stands still out of the simulation
};

/// A loose prop: a box of some mass standing on the ground until something knocks it.
struct PropSpec {
    float mass = 1.0f;            ///< kilograms
    /// Above zero: held at its foot until one hit of this many newton-seconds breaks it off
    /// (a lamp post, a tree); zero: free from the start (a cone).
    float breakImpulse = 0.0f;
};

/// A contact found in a step: two owners (opaque, given when the body was added).
/// For a trigger, a is the trigger's owner and b the car's.
struct RawContact {
    void* a = nullptr;
    void* b = nullptr;
    bool trigger = false;
    btVector3 point{0, 0, 0};
    float impulse = 0.0f;   ///< newton-seconds, summed over the contact's points
};

/// What a wheel ray found.
struct RayHit {
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
    float fraction = 1.0f;              ///< 0 at the start of the ray, 1 at its end
    const btRigidBody* body = nullptr;  ///< the body hit when it is dynamic, else nullptr
};

/// The physics core: plain Bullet, no engine objects. Deterministic: the same calls in the
/// same order give bit-identical results.
class VehicleWorld {
public:
    VehicleWorld();
    ~VehicleWorld();
    VehicleWorld(const VehicleWorld&) = delete;
    VehicleWorld& operator=(const VehicleWorld&) = delete;

    /// Adds a box (world transform of its centre, half extents in metres); returns its id.
    /// A kinematic box is moved by moveBox and pushes cars with its motion.
    int addBox(const btTransform& transform, const btVector3& halfExtents, bool trigger, void* owner,
               bool kinematic = false);
    void removeBox(int id);                  ///< no effect for an unknown id
    /// Moves a box to a new transform over the coming step of dt seconds.
    void moveBox(int id, const btTransform& transform, float dt);
    int boxCount() const { return static_cast<int>(boxes_.size()); }
    /// Adds a loose prop box (removed with removeBox). It stands still out of the simulation
    /// (a stand-in a little larger than its box marks its place) until a car, a kinematic box
    /// or a moving prop comes near; then it joins it asleep, wakes when touched, and leaves it
    /// again once it has come to rest with nothing moving near.
    int addProp(const btTransform& transform, const btVector3& halfExtents, const PropSpec& spec, void* owner);
    /// Where a prop box is now; false for an unknown id or a box that is not a prop.
    bool propTransform(int id, btTransform& out) const;
    bool propAwake(int id) const;            ///< moving this step (its object needs the new place)
    bool propBroken(int id) const;           ///< a held prop whose foot has given way
    /// The props that moved in the last step, in the order they joined the simulation.
    const std::vector<int>& movedProps() const { return moved_; }
    int simulatedProps() const { return static_cast<int>(loose_.size()); } ///< props in the simulation now

    /// One fixed step of dt seconds: every car's controls, one Bullet substep, contacts.
    void step(float dt);
    /// Contacts that started since the last call (collisions once per contact start,
    /// triggers once per entry), in the order they were found.
    void takeContacts(std::vector<RawContact>& out);
    /// Removes every box and lets go of every car (the cars keep their own state).
    void clear();

    // Cars register themselves; the world never owns them.
    void attach(VehicleBody& car);
    void detach(VehicleBody& car);
    const std::vector<VehicleBody*>& cars() const { return cars_; }

    /// Closest solid hit along a ray, ignoring triggers and the given object.
    bool raycast(const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
                 RayHit& hit) const;
    btDiscreteDynamicsWorld& dynamics() { return *world_; }
    long stepCount() const { return steps_; }

private:
    struct Box;
    struct NearFilter;
    class Dynamics;
    using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
    void gatherContacts();
    void settleProps();
    bool moverNear(const Box& b) const;
    void enterWorld(Box& b);   // a standing prop: stand-in out, body in
    void leaveWorld(Box& b);   // a simulated prop: body out
    void standIn(Box& b);      // its stand-in in, where the body is
    void standOut(Box& b);
    static void standBounds(const Box& b, btVector3& lo, btVector3& hi);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unordered_map<int, std::unique_ptr<Box>> boxes_;
    int nextBoxId_ = 1;
    std::vector<VehicleBody*> cars_;
    // Pairs in contact, with the step in which they were last seen touching; a pair that
    // stays apart for a few steps counts as a new contact when it touches again.
    std::map<Pair, long> touching_;
    std::vector<RawContact> pending_;
    long steps_ = 0;
    std::unique_ptr<NearFilter> nearFilter_;
    std::vector<int> woken_;     // props whose stand-ins something moving neared in this step
    std::vector<Box*> loose_;    // props in the simulation, in the order they joined it
    std::vector<int> moved_;     // of those, the ones awake after the last step
};

/// What the world knows of each of its collision objects (kept in the user pointer).
struct BodyTag {
    enum class Kind { Static, Trigger, Car, Prop, Standing } kind = Kind::Static;
    void* owner = nullptr;
    VehicleBody* car = nullptr;
    int box = 0;   ///< the world's id of the box (0 for a car)
};

} // namespace tv
