// [SECTION] index: contact rules and the exact ray · Bullet's world, the box record, the pair
// filter · construction, boxes and props · props: in the simulation or standing · moving and
// removing boxes · cars, clearing, rays · stepping and contacts
#include "vehicle/vehicle_world.h"

#include <algorithm>
#include <cmath>

#include "vehicle/vehicle_body.h"

namespace tv {

// [SECTION] contact rules and the exact ray

namespace {
// A contact that has not been seen for this many steps has ended; touching again starts a
// new one. Keeps a car scraping along a wall or jittering in a trigger from repeating events.
constexpr long kCollisionGapSteps = 60;   // half a second: a crash and its bounces are one hit
constexpr long kTriggerGapSteps = 3;
// Points closer than this count as touching (Bullet keeps points within its margin).
constexpr float kTouchDistance = 0.01f;
// A standing prop is out of the simulation (Bullet integrates even sleeping bodies, and loops
// over every object it holds, every step): a stand-in, a bare broadphase entry this much
// larger than the prop's bounds, stays in the broadphase, and something
// moving that reaches it brings the prop in after the step. The broadphase sees the mover's
// sweep over the coming step, so the prop is in before anything faster than this margin in
// one step (180 m/s) can touch it.
constexpr float kStandInMargin = 1.5f;
// A prop in the simulation that has come to rest is looked at this often, and leaves once
// nothing moving is near its stand-in.
constexpr long kSettleCheckSteps = 8;

BodyTag* tagOf(const btCollisionObject* o) { return static_cast<BodyTag*>(o->getUserPointer()); }

// The pair's order in events: trigger first, otherwise the car first (body order for two cars).
bool swapPair(const BodyTag* t0, const BodyTag* t1, bool trigger) {
    return trigger ? t1->kind == BodyTag::Kind::Trigger : t0->kind != BodyTag::Kind::Car;
}

// Exact ray against the world's boxes (Bullet's convex ray casts lose centimetres on large
// boxes such as a ground slab): the broadphase finds candidates, a slab test each box.
struct BoxRayCallback : btBroadphaseRayCallback {
    BoxRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* skip)
        : from_(from), to_(to), skip_(skip) {
        btVector3 dir = to - from;
        const float len = dir.length();
        dir = len > 0.0f ? dir / len : btVector3(0, -1, 0);
        m_rayDirectionInverse = btVector3(dir.x() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.x(),
                                          dir.y() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.y(),
                                          dir.z() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.z());
        m_signs[0] = m_rayDirectionInverse.x() < 0.0f;
        m_signs[1] = m_rayDirectionInverse.y() < 0.0f;
        m_signs[2] = m_rayDirectionInverse.z() < 0.0f;
        m_lambda_max = len;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (!(proxy->m_collisionFilterGroup & (kGroupStatic | kGroupCar))) return true;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == skip_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            test(o, o->getWorldTransform(), static_cast<const btBoxShape*>(shape));
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                if (compound->getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE)
                    test(o, o->getWorldTransform() * compound->getChildTransform(i),
                         static_cast<const btBoxShape*>(compound->getChildShape(i)));
        }
        return true;
    }
    void test(const btCollisionObject* o, const btTransform& t, const btBoxShape* box) {
        const btVector3 half = box->getHalfExtentsWithMargin();
        const btTransform inv = t.inverse();
        const btVector3 p = inv * from_, d = inv * to_ - p;
        float enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
        int axis = -1;
        float sign = 1.0f;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-9f) {
                if (std::fabs(p[i]) > half[i]) return;
                continue;
            }
            float t1 = (-half[i] - p[i]) / d[i], t2 = (half[i] - p[i]) / d[i];
            float s = -1.0f;   // entering through the face at -half
            if (t1 > t2) {
                std::swap(t1, t2);
                s = 1.0f;
            }
            if (t1 > enter) {
                enter = t1;
                axis = i;
                sign = s;
            }
            exit = std::min(exit, t2);
        }
        if (enter > exit || exit < 0.0f || enter > 1.0f) return;
        const float fraction = std::max(0.0f, enter);
        if (fraction >= best) return;
        best = fraction;
        btVector3 local(0, 0, 0);
        if (axis >= 0) local[axis] = sign;
        else local = -d.normalized();   // started inside on every axis
        normal = t.getBasis() * local;
        object = o;
    }
    btVector3 from_, to_;
    const btCollisionObject* skip_;
    float best = 2.0f;
    btVector3 normal{0, 1, 0};
    const btCollisionObject* object = nullptr;
};
} // namespace

// [SECTION] Bullet's world, the box record, the pair filter

// Bullet's world with two of its per-step passes over every object it holds (bounds, the
// kinematic bodies' motion) narrowed to the bodies that can move: a scene's fixed boxes are
// most of its objects, and neither pass changes them.
class VehicleWorld::Dynamics : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Bullet's pass updates the awake objects in the world's order; so does this one (the
    // broadphase finds new pairs in that order).
    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
        awake_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) awake_.push_back(m_nonStaticRigidBodies[i]);
        std::sort(awake_.begin(), awake_.end(),
                  [](const btRigidBody* a, const btRigidBody* b) { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); });
        for (btRigidBody* body : awake_) updateSingleAabb(body);
    }

    // Our kinematic bodies are kinematic when added, so they are among the moving ones.
    void saveKinematicState(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(dt);
        }
    }

private:
    std::vector<btRigidBody*> awake_;
};

struct VehicleWorld::Box {
    btBoxShape shape;
    std::unique_ptr<btCollisionObject> object;   // a btRigidBody of no mass when kinematic, of some as a prop
    std::unique_ptr<btTypedConstraint> foot;     // what holds a held prop in place until it breaks
    BodyTag tag;
    // A prop: its stand-in in the broadphase while it stands out of the simulation (the object
    // is never in the world; it carries the tag that names the prop).
    btBroadphaseProxy* standProxy = nullptr;
    std::unique_ptr<btCollisionObject> stand;
    BodyTag standTag;
    bool inWorld = true;                         // a prop: its body is simulated (else its stand-in stands)
    long restingSince = -1;                      // a simulated prop: the step it was first seen asleep
    explicit Box(const btVector3& half) : shape(half) {}
};

// The broadphase's pair test (Bullet's group and mask rule) that also notices a stand-in
// being reached by something awake: no pair is made for a stand-in, its prop is woken instead.
struct VehicleWorld::NearFilter : btOverlapFilterCallback {
    std::vector<int>* woken = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const bool stand0 = p0->m_collisionFilterGroup & kGroupStanding;
        if (!stand0 && !(p1->m_collisionFilterGroup & kGroupStanding)) return true;
        const auto* stand = static_cast<const btCollisionObject*>((stand0 ? p0 : p1)->m_clientObject);
        const auto* other = static_cast<const btCollisionObject*>((stand0 ? p1 : p0)->m_clientObject);
        if (other->isActive()) woken->push_back(tagOf(stand)->box);
        return false;
    }
};

// [SECTION] construction, boxes and props

namespace {
/// Bullet's pools, made and threaded through at construction, hold 4,096 contact manifolds and
/// as many collision algorithms by default (several megabytes touched at every scene load, a
/// fifth of a headless start). A scene of the game keeps far fewer pairs in contact; past the
/// pool Bullet takes each one from the heap, with the same results.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
} // namespace

VehicleWorld::VehicleWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>(collisionPools())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<Dynamics>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())),
      nearFilter_(std::make_unique<NearFilter>()) {
    nearFilter_->woken = &woken_;
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(nearFilter_.get());
    world_->setGravity(btVector3(0, -9.81f, 0));
    // Boxes that do not move keep the bounds they were added with; moved ones update their own.
    world_->setForceUpdateAllAabbs(false);
}

VehicleWorld::~VehicleWorld() {
    clear();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

int VehicleWorld::addBox(const btTransform& transform, const btVector3& halfExtents, bool trigger,
                         void* owner, bool kinematic) {
    auto box = std::make_unique<Box>(halfExtents.absolute());
    if (kinematic && !trigger) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &box->shape);
        info.m_startWorldTransform = transform;
        box->object = std::make_unique<btRigidBody>(info);
    } else {
        box->object = std::make_unique<btCollisionObject>();
        box->object->setCollisionShape(&box->shape);
        box->object->setWorldTransform(transform);
    }
    btCollisionObject& o = *box->object;
    o.setFriction(0.8f);
    o.setRestitution(0.1f);
    box->tag.kind = trigger ? BodyTag::Kind::Trigger : BodyTag::Kind::Static;
    box->tag.owner = owner;
    o.setUserPointer(&box->tag);
    int flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Fixed boxes count as asleep, so nothing asleep on them (a standing prop) is tested
    // against them each step; a moving car still is.
    o.setActivationState(kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    const int id = nextBoxId_++;
    box->tag.box = id;
    if (auto* body = btRigidBody::upcast(&o))
        world_->addRigidBody(body, kGroupStatic | kGroupMover, kGroupCar | kGroupProp | kGroupStanding);
    else if (trigger)
        world_->addCollisionObject(&o, kGroupTrigger, kGroupCar);
    else
        world_->addCollisionObject(&o, kGroupStatic, kGroupCar | kGroupProp);
    boxes_.emplace(id, std::move(box));
    return id;
}

int VehicleWorld::addProp(const btTransform& transform, const btVector3& halfExtents, const PropSpec& spec,
                          void* owner) {
    auto box = std::make_unique<Box>(halfExtents.absolute());
    const float mass = std::max(0.1f, spec.mass);
    btVector3 inertia(0, 0, 0);
    box->shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &box->shape, inertia);
    info.m_startWorldTransform = transform;
    info.m_friction = 0.7f;
    info.m_restitution = 0.15f;
    info.m_linearDamping = 0.05f;
    info.m_angularDamping = 0.3f;
    auto body = std::make_unique<btRigidBody>(info);
    box->tag.kind = BodyTag::Kind::Prop;
    box->tag.owner = owner;
    body->setUserPointer(&box->tag);
    if (spec.breakImpulse > 0.0f) {
        // One hit harder than the threshold breaks it off (each row of the hold gives at most that).
        // Held at its middle: the hold's turning rows then resist a low hit no more than its
        // straight ones, so the threshold reads as the hit that breaks it wherever it lands.
        const btTransform middle = btTransform::getIdentity();
        auto hold = std::make_unique<btFixedConstraint>(*body, btTypedConstraint::getFixedBody(), middle, transform);
        hold->setBreakingImpulseThreshold(spec.breakImpulse);
        box->foot = std::move(hold);
    }
    box->object = std::move(body);
    const int id = nextBoxId_++;
    box->tag.box = id;
    box->stand = std::make_unique<btCollisionObject>();
    box->stand->setCollisionShape(&box->shape);
    box->stand->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    box->stand->setActivationState(ISLAND_SLEEPING);
    box->standTag = box->tag;
    box->standTag.kind = BodyTag::Kind::Standing;
    box->stand->setUserPointer(&box->standTag);
    Box& b = *box;
    boxes_.emplace(id, std::move(box));
    // Standing from the start: out of the simulation until something moving comes near (which
    // may be at once, as its stand-in goes in).
    b.inWorld = false;
    standIn(b);
    return id;
}

// [SECTION] props: in the simulation or standing

void VehicleWorld::enterWorld(Box& b) {
    if (b.inWorld) return;
    standOut(b);
    auto* body = btRigidBody::upcast(b.object.get());
    world_->addRigidBody(body, kGroupProp, kGroupStatic | kGroupCar | kGroupProp | kGroupStanding);
    if (b.foot && b.foot->isEnabled()) world_->addConstraint(b.foot.get(), true);
    // Asleep, as it stood (it left at rest): a touch wakes it.
    body->setActivationState(ISLAND_SLEEPING);
    b.inWorld = true;
    b.restingSince = -1;
    loose_.push_back(&b);
}

void VehicleWorld::leaveWorld(Box& b) {
    if (!b.inWorld) return;
    if (b.foot) world_->removeConstraint(b.foot.get());
    world_->removeRigidBody(btRigidBody::upcast(b.object.get()));
    const btCollisionObject* o = b.object.get();
    std::erase_if(touching_, [o](const auto& kv) { return kv.first.first == o || kv.first.second == o; });
    std::erase(loose_, &b);
    b.inWorld = false;
}

void VehicleWorld::standBounds(const Box& b, btVector3& lo, btVector3& hi) {
    b.shape.getAabb(b.object->getWorldTransform(), lo, hi);
    const btVector3 margin(kStandInMargin, kStandInMargin, kStandInMargin);
    lo -= margin;
    hi += margin;
}

void VehicleWorld::standIn(Box& b) {
    b.stand->setWorldTransform(b.object->getWorldTransform());
    btVector3 lo, hi;
    standBounds(b, lo, hi);
    b.standProxy = broadphase_->createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, b.stand.get(), kGroupStanding,
                                            kGroupCar | kGroupProp | kGroupMover, dispatcher_.get());
}

void VehicleWorld::standOut(Box& b) {
    if (!b.standProxy) return;
    broadphase_->destroyProxy(b.standProxy, dispatcher_.get());
    b.standProxy = nullptr;
}

// Whether anything awake (a car, a kinematic box, a moving prop) reaches the prop's stand-in.
bool VehicleWorld::moverNear(const Box& b) const {
    struct Probe : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        bool found = false;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o != self && (proxy->m_collisionFilterGroup & (kGroupCar | kGroupProp | kGroupMover)) && o->isActive())
                found = true;
            return !found;
        }
    } probe;
    probe.self = b.object.get();
    btVector3 lo, hi;
    standBounds(b, lo, hi);
    broadphase_->aabbTest(lo, hi, probe);
    return probe.found;
}

// After a step: the props something neared come in, the moving ones are listed, and the ones
// long at rest with nothing moving near go back to standing.
void VehicleWorld::settleProps() {
    for (size_t i = 0; i < woken_.size(); ++i)
        if (auto it = boxes_.find(woken_[i]); it != boxes_.end()) enterWorld(*it->second);
    woken_.clear();
    moved_.clear();
    for (size_t i = 0; i < loose_.size();) {
        Box& b = *loose_[i];
        if (b.object->isActive()) {
            b.restingSince = -1;
            moved_.push_back(b.tag.box);
        } else {
            if (b.restingSince < 0) b.restingSince = steps_;
            if ((steps_ - b.restingSince) % kSettleCheckSteps == 0 && !moverNear(b)) {
                leaveWorld(b);   // takes it off loose_
                standIn(b);
                continue;
            }
        }
        ++i;
    }
}

bool VehicleWorld::propTransform(int id, btTransform& out) const {
    auto it = boxes_.find(id);
    if (it == boxes_.end() || it->second->tag.kind != BodyTag::Kind::Prop) return false;
    out = it->second->object->getWorldTransform();
    return true;
}

bool VehicleWorld::propAwake(int id) const {
    auto it = boxes_.find(id);
    return it != boxes_.end() && it->second->tag.kind == BodyTag::Kind::Prop && it->second->inWorld &&
           it->second->object->isActive();
}

bool VehicleWorld::propBroken(int id) const {
    auto it = boxes_.find(id);
    return it != boxes_.end() && it->second->foot && !it->second->foot->isEnabled();
}

// [SECTION] moving and removing boxes

void VehicleWorld::moveBox(int id, const btTransform& transform, float dt) {
    auto it = boxes_.find(id);
    if (it == boxes_.end()) return;
    btCollisionObject& o = *it->second->object;
    if (auto* body = btRigidBody::upcast(&o); body && dt > 0.0f) {
        // The solver sees a kinematic body's velocity: the motion over the step.
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(o.getWorldTransform(), transform, dt, linear, angular);
        body->setLinearVelocity(linear);
        body->setAngularVelocity(angular);
        body->setInterpolationWorldTransform(o.getWorldTransform());
    }
    o.setWorldTransform(transform);
    world_->updateSingleAabb(&o);
}

void VehicleWorld::removeBox(int id) {
    auto it = boxes_.find(id);
    if (it == boxes_.end()) return;
    btCollisionObject* o = it->second->object.get();
    if (it->second->tag.kind == BodyTag::Kind::Prop) {
        Box& b = *it->second;
        if (b.inWorld) leaveWorld(b);
        else standOut(b);
        std::erase(woken_, id);
        std::erase(moved_, id);
        boxes_.erase(it);
        return;
    }
    if (auto* body = btRigidBody::upcast(o)) world_->removeRigidBody(body);
    else world_->removeCollisionObject(o);
    std::erase_if(touching_, [o](const auto& kv) { return kv.first.first == o || kv.first.second == o; });
    boxes_.erase(it);
}

// [SECTION] cars, clearing, rays

void VehicleWorld::attach(VehicleBody& car) {
    if (std::find(cars_.begin(), cars_.end(), &car) != cars_.end()) return;
    cars_.push_back(&car);
    world_->addRigidBody(car.chassis_.get(), kGroupCar, kGroupStatic | kGroupCar | kGroupTrigger | kGroupProp | kGroupStanding);
    car.world_ = this;
}

void VehicleWorld::detach(VehicleBody& car) {
    auto it = std::find(cars_.begin(), cars_.end(), &car);
    if (it == cars_.end()) return;
    cars_.erase(it);
    const btCollisionObject* o = car.chassis_.get();
    world_->removeRigidBody(car.chassis_.get());
    std::erase_if(touching_, [o](const auto& kv) { return kv.first.first == o || kv.first.second == o; });
    car.onDetached();
}

void VehicleWorld::clear() {
    while (!cars_.empty()) detach(*cars_.back());
    while (!boxes_.empty()) removeBox(boxes_.begin()->first);
    touching_.clear();
    pending_.clear();
}

bool VehicleWorld::raycast(const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
                           RayHit& hit) const {
    BoxRayCallback cb(from, to, ignore);
    broadphase_->rayTest(from, to, cb);
    if (!cb.object) return false;
    hit.point = from.lerp(to, cb.best);
    hit.normal = cb.normal;
    hit.fraction = cb.best;
    hit.body = btRigidBody::upcast(cb.object);
    if (hit.body && hit.body->getInvMass() == 0.0f) hit.body = nullptr;
    return true;
}

// [SECTION] stepping and contacts

void VehicleWorld::step(float dt) {
    // Copy: a hook may add or remove cars; the new set takes effect next step.
    const std::vector<VehicleBody*> cars = cars_;
    for (VehicleBody* car : cars)
        if (car->beforeStep) car->beforeStep(*car);
    for (VehicleBody* car : cars_) car->preStep(dt);
    world_->stepSimulation(dt, 1, dt);
    ++steps_;
    for (VehicleBody* car : cars_) car->scrapeSpeed_ = 0.0f;
    gatherContacts();
    settleProps();
    for (VehicleBody* car : cars_) car->postStep(dt);
    const std::vector<VehicleBody*> after = cars_;
    for (VehicleBody* car : after)
        if (car->afterStep) car->afterStep(*car);
}

void VehicleWorld::gatherContacts() {
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        BodyTag* t0 = tagOf(o0);
        BodyTag* t1 = tagOf(o1);
        if (!t0 || !t1) continue;
        if (t0->kind != BodyTag::Kind::Car && t1->kind != BodyTag::Kind::Car) continue;
        const bool trigger = t0->kind == BodyTag::Kind::Trigger || t1->kind == BodyTag::Kind::Trigger;
        // Touching: a penetrating point (triggers) or a point within the touch distance.
        float impulse = 0.0f, best = -1.0f;
        bool touch = false;
        btVector3 point(0, 0, 0), normal(0, 1, 0);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            const bool in = trigger ? cp.getDistance() < 0.0f : cp.getDistance() <= kTouchDistance;
            if (!in) continue;
            touch = true;
            impulse += cp.getAppliedImpulse();
            if (cp.getAppliedImpulse() > best) {
                best = cp.getAppliedImpulse();
                point = cp.getPositionWorldOnB();
                normal = cp.m_normalWorldOnB;
            }
        }
        if (touch && !trigger)
            for (BodyTag* t : {t0, t1})
                if (t->car) {
                    // How fast the body slides along what it touches (a scrape), not into it.
                    VehicleBody& c = *t->car;
                    const btVector3 v = c.chassis_->getVelocityInLocalPoint(point - c.chassis_->getCenterOfMassPosition());
                    c.scrapeSpeed_ = std::max(c.scrapeSpeed_, (v - normal * v.dot(normal)).length());
                }
        const bool swap = swapPair(t0, t1, trigger);
        BodyTag* ta = swap ? t1 : t0;
        BodyTag* tb = swap ? t0 : t1;
        const Pair key{swap ? o1 : o0, swap ? o0 : o1};
        auto it = touching_.find(key);
        const long gap = trigger ? kTriggerGapSteps : kCollisionGapSteps;
        if (!touch) {
            // Still in the manifold (within Bullet's breaking distance): an ongoing contact
            // stays alive, but only a touching point starts one.
            if (!trigger && m->getNumContacts() > 0 && it != touching_.end() && steps_ - it->second <= gap)
                it->second = steps_;
            continue;
        }
        const bool fresh = it == touching_.end() || steps_ - it->second > gap;
        touching_[key] = steps_;
        if (!fresh) continue;
        pending_.push_back({ta->owner, tb->owner, trigger, point, trigger ? 0.0f : impulse});
        if (!trigger) {
            if (ta->car) ta->car->addDamage(impulse);
            if (tb->car) tb->car->addDamage(impulse);
        }
    }
    // Forget pairs long apart.
    std::erase_if(touching_, [this](const auto& kv) { return steps_ - kv.second > kCollisionGapSteps; });
}

void VehicleWorld::takeContacts(std::vector<RawContact>& out) {
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

} // namespace tv
