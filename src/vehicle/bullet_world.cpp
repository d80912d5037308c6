#include "vehicle/bullet_world.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/world.h"
#include "platform/app.h"
#include "platform/vehicle.h"
#include "vehicle/vehicle_math.h"

namespace tv {

namespace {

// Scale of an object in the world (the product of the scales up its parents).
Vec3 worldScale(const Object& o) {
    Vec3 s{1, 1, 1};
    for (const Object* p = &o; p; p = p->parent()) {
        const Vec3 l = p->local().scale;
        s = {s.x * l.x, s.y * l.y, s.z * l.z};
    }
    return s;
}

// The collider's box in the world: centre transform and half extents.
btTransform boxTransform(const BoxCollider& c, btVector3& half) {
    const Object& o = c.object();
    const Vec3 s = worldScale(o);
    half = btVector3(c.size.x * s.x, c.size.y * s.y, c.size.z * s.z).absolute() * 0.5f;
    const Quat r = o.rotation();
    const Vec3 centre = o.position() + rotate(r, Vec3{c.center.x * s.x, c.center.y * s.y, c.center.z * s.z});
    return btTransform(toBt(r), toBt(centre));
}

// A collider on a car (or on a part of one) is the car's own business: its chassis.
bool onACar(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->getComponent<VehicleController>()) return true;
    return false;
}


} // namespace

BulletWorld::BulletWorld() = default;
BulletWorld::~BulletWorld() = default;

void BulletWorld::build(Entry& e) {
    const BoxCollider& c = *e.collider;
    if (e.box) core_.removeBox(e.box);
    if (e.prop) props_.erase(e.box);
    btVector3 half;
    const btTransform t = boxTransform(c, half);
    e.prop = c.mass > 0.0f && !c.isTrigger && !c.kinematic;
    if (e.prop)
        e.box = core_.addProp(t, half, {c.mass, std::max(0.0f, c.breakImpulse)}, &c.object());
    else
        e.box = core_.addBox(t, half, c.isTrigger, &c.object(), c.kinematic);
    e.size = c.size;
    e.center = c.center;
    e.trigger = c.isTrigger;
    e.kinematic = c.kinematic;
    e.mass = c.mass;
    e.breakImpulse = c.breakImpulse;
    if (e.prop) props_[e.box] = &e;
    const bool listed = std::find(kinematic_.begin(), kinematic_.end(), &e) != kinematic_.end();
    if (e.kinematic && !listed) place(e, kinematic_);
    else if (!e.kinematic && listed) std::erase(kinematic_, &e);
}

// Into a list kept in the order of adding.
void BulletWorld::place(Entry& e, std::vector<Entry*>& list) {
    auto at = std::upper_bound(list.begin(), list.end(), e.order, [](long order, const Entry* x) { return order < x->order; });
    list.insert(at, &e);
}

// A prop that moved in the step carries its object (and what is drawn with it) along.
void BulletWorld::follow(Entry& e) {
    btTransform t;
    if (!core_.propTransform(e.box, t)) return;
    Object& o = e.collider->object();
    const Vec3 s = worldScale(o);
    const Quat r = fromBt(t.getRotation());
    o.setRotation(r);
    o.setPosition(fromBt(t.getOrigin()) - rotate(r, Vec3{e.center.x * s.x, e.center.y * s.y, e.center.z * s.z}));
}

void BulletWorld::addCollider(BoxCollider& c) {
    if (onACar(c.object())) return;
    auto [it, added] = colliders_.try_emplace(&c);
    if (added) {
        it->second = std::make_unique<Entry>();
        it->second->collider = &c;
        it->second->order = added_++;
    }
    Entry& e = *it->second;
    build(e);
    if (std::find(fresh_.begin(), fresh_.end(), &e) == fresh_.end()) place(e, fresh_);
}

void BulletWorld::removeCollider(BoxCollider& c) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    Entry* e = it->second.get();
    core_.removeBox(e->box);
    if (e->prop) props_.erase(e->box);
    std::erase(kinematic_, e);
    std::erase(fresh_, e);
    colliders_.erase(it);
}

void BulletWorld::step(float dt) {
    // The kinematic boxes and the fresh colliders, together in the order of adding.
    due_.clear();
    std::merge(kinematic_.begin(), kinematic_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(due_),
               [](const Entry* a, const Entry* b) { return a->order < b->order; });
    due_.erase(std::unique(due_.begin(), due_.end()), due_.end());
    fresh_.clear();
    for (Entry* e : due_) {
        const BoxCollider& c = *e->collider;
        // Set up after it was enabled (fields written right after addComponent): rebuild.
        if (!(c.size == e->size) || !(c.center == e->center) || c.isTrigger != e->trigger || c.kinematic != e->kinematic ||
            c.mass != e->mass || c.breakImpulse != e->breakImpulse)
            build(*e);
        else if (c.kinematic) {
            btVector3 half;
            core_.moveBox(e->box, boxTransform(c, half), dt);
        }
    }
    core_.step(dt);
    for (int box : core_.movedProps())
        if (auto it = props_.find(box); it != props_.end()) follow(*it->second);
    // The owners are alive now (a collider or car leaves the world when it is disabled), so
    // the handles are made here, before anything else can run.
    raw_.clear();
    core_.takeContacts(raw_);
    for (const RawContact& r : raw_) {
        if (!r.a || !r.b) continue;
        ContactEvent e;
        e.a = Ref<Object>(static_cast<Object*>(r.a));
        e.b = Ref<Object>(static_cast<Object*>(r.b));
        e.trigger = r.trigger;
        e.point = fromBt(r.point);
        e.impulse = r.impulse;
        events_.push_back(std::move(e));
    }
}

void BulletWorld::takeEvents(std::vector<ContactEvent>& out) {
    for (ContactEvent& e : events_) out.push_back(std::move(e));
    events_.clear();
}

void BulletWorld::clear() {
    core_.clear();
    colliders_.clear();
    props_.clear();
    kinematic_.clear();
    fresh_.clear();
    events_.clear();
}

// -- BoxCollider --

namespace {
// The physics world of the collider's own game.
PhysicsWorld* physicsOf(const Object& o) {
    const World* w = o.world();
    return w ? w->physics : nullptr;
}
} // namespace

void BoxCollider::onEnable() {
    if (PhysicsWorld* w = physicsOf(object())) w->addCollider(*this);
}

void BoxCollider::onDisable() {
    if (PhysicsWorld* w = physicsOf(object())) w->removeCollider(*this);
}

} // namespace tv
