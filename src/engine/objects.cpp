// Object, Component and Sequence members, and the scene, time and input entry points.
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/world.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace tv {

// -- Sequence --
void Sequence::promise_type::unhandled_exception() {
    // The coroutine machinery calls this inside a handler, so the bare throw raises the current
    // exception again just to learn its type. Nothing escapes: the failure is logged if an engine
    // is current, and the sequence goes on to its final suspend point.
    try {
        throw;
    } catch (const std::exception& e) {
        if (auto* e2 = Engine::currentOrNull()) e2->addLog(std::string("engine: a timed sequence failed: ") + e.what());
    } catch (...) {
        if (auto* e2 = Engine::currentOrNull()) e2->addLog("engine: a timed sequence failed");
    }
}
// The frame held so far is destroyed before the other one is taken over, and the source is emptied
// so that only one Sequence destroys each frame.
Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}
Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

// -- Component --
Component::~Component() = default;

// The base steps do nothing; being reached tells the engine that this kind has no such step.
void Component::onUpdate() { stepless_[0] = true; }
// An override must not call this base version, as that would set the same mark for a component
// that does have the step.
void Component::onLateUpdate() { stepless_[1] = true; }

// The engine of the object comes first; a component that is not attached, or whose object has no
// engine, falls back to the current one, which may be null.
Engine* Component::runningEngine() const {
    if (object_ && object_->engine_) return object_->engine_;
    return Engine::currentOrNull();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Set before the engine is told, so that isActiveAndEnabled already gives the new answer
    // during the call.
    enabled_ = on;
    if (auto* e = runningEngine(); e && object_) e->onEnabledChanged(*this);
}
bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->isShown(); }
void Component::scheduleCall(std::function<void()> fn, float delay, float period) {
    Engine* e = runningEngine();
    if (!e) throw std::logic_error("engine: no engine is running");
    e->scheduleCall(*this, std::move(fn), delay, period);
}
void Component::invokeLater(std::function<void()> fn, float delay) { scheduleCall(std::move(fn), delay, -1.0f); }
// No scheduled call is looked up or erased here; only the epoch moves on.
void Component::cancelInvokes() { ++invokeEpoch_; }
// Ownership of the coroutine passes to the engine through release. If there is no engine, the
// throw comes before that, and seq still destroys its frame.
void Component::startSequence(Sequence seq) {
    Engine* e = runningEngine();
    if (!e) throw std::logic_error("engine: no engine is running");
    e->startSequence(*this, seq.release());
}

// -- Object --
Object::~Object() {
    // Children go first, while this object's components still exist; the order is spelled out so
    // that it does not hang on how the members are declared.
    children_.clear();
    components_.clear();
}

void Object::setTag(std::string tag) {
    if (tag == tag_) return;
    // With an engine, tag_ is still the old value when the call starts, so the engine gets both
    // the old and the new tag.
    if (engine_) engine_->onTagChanged(*this, std::move(tag));
    else tag_ = std::move(tag);
}

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (engine_) engine_->onActiveChanged(*this);
}

// Looks at direct children only and returns the first match in sibling order, or null.
Object* Object::findChild(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Object::setParent(Object* parent) {
    if (parent == parent_) return;
    if (engine_) engine_->setParent(*this, parent);
}

// Adds the two changes to this object and each ancestor, so a node's counts cover its whole
// subtree. The engine hears of it only when the root's sum passes between zero and above zero: a
// first component takes it from 0 to 2 and is reported, a second from 2 to 4 is not.
void Object::addTreeSteps(int update, int late) {
    Object* o = this;
    for (;; o = o->parent_) {
        const bool had = o->treeSteps_[0] + o->treeSteps_[1] > 0;
        o->treeSteps_[0] += update;
        o->treeSteps_[1] += late;
        if (!o->parent_) {
            if (had != (o->treeSteps_[0] + o->treeSteps_[1] > 0) && o->engine_) o->engine_->onRootStepsChanged();
            return;
        }
    }
}

void Object::attach(std::shared_ptr<Component> c) {
    // Taken before the move below empties c.
    Component& ref = *c;
    ref.object_ = this;
    components_.push_back(std::move(c));
    // A new component counts for both steps at first, whichever it overrides. The engine is told
    // last, when the links and counts are complete.
    ++ownSteps_[0];
    ++ownSteps_[1];
    addTreeSteps(1, 1);
    if (engine_) engine_->onComponentAttached(*this, ref);
}

void Object::keepAcrossSceneLoads() {
    Object* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root carries the mark, so calling this on a child keeps the whole tree it belongs
    // to.
    root->survives_ = true;
}

// The local offset is scaled by the parent, turned by its world rotation, then moved to its world
// position. With an unturned parent at x 10 and scale 2, a local x of 1 gives 12.
Vec3 Object::position() const {
    if (!parent_) return local_.position;
    Vec3 scaled{local_.position.x * parent_->local_.scale.x, local_.position.y * parent_->local_.scale.y,
                local_.position.z * parent_->local_.scale.z};
    return parent_->position() + rotate(parent_->rotation(), scaled);
}
Quat Object::rotation() const { return parent_ ? parent_->rotation() * local_.rotation : local_.rotation; }

void Object::setPosition(Vec3 world) {
    if (!parent_) {
        local_.position = world;
        return;
    }
    // Undoes position() in reverse order: subtract, turn back, divide by scale. World x 12 under
    // that parent gives 2, then 1. An axis with scale 0 cannot be divided and gets 0.
    Vec3 rel = rotate(inverse(parent_->rotation()), world - parent_->position());
    const Vec3& s = parent_->local_.scale;
    local_.position = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}
void Object::setRotation(Quat world) {
    // The parent's inverse stands on the left because rotation() multiplies the parent on the
    // left.
    local_.rotation = parent_ ? inverse(parent_->rotation()) * world : world;
}
void Object::lookAt(Vec3 worldTarget) {
    Vec3 dir = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (length(dir) < 1e-6f) return;
    setRotation(lookRotation(dir));
}

// -- scene.h --
void registerScene(std::string name, SceneBuilder build) { Engine::current().registerScene(std::move(name), std::move(build)); }
void loadScene(std::string_view name) { Engine::current().requestSceneLoad(name); }
const std::string& loadedSceneName() { return Engine::current().sceneName(); }
Object& createObject(std::string name, Object* parent) { return Engine::current().createObject(std::move(name), parent); }
Object& instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object* parent) {
    return Engine::current().instantiate(prefab, position, rotation, parent);
}
void destroy(Object& object) { Engine::current().destroyObject(object); }
Object* findWithTag(std::string_view tag) { return Engine::current().findShownWithTag(tag); }
std::vector<Object*> findAllWithTag(std::string_view tag) {
    std::vector<Object*> out;
    Engine::current().findAllShownWithTag(tag, out);
    return out;
}
Object* findByName(std::string_view name) { return Engine::current().findShownByName(name); }
// The list is a snapshot of plain pointers; the engine's roots keep the ownership.
std::vector<Object*> sceneRoots() {
    std::vector<Object*> out;
    for (auto& r : Engine::current().roots()) out.push_back(r.get());
    return out;
}

// -- time.h --
float deltaTime() { return Engine::current().deltaTime(); }
float unscaledDeltaTime() { return Engine::current().unscaledDeltaTime(); }
double gameTime() { return Engine::current().gameTime(); }
double realTime() { return Engine::current().realTime(); }
float timeScale() { return Engine::current().timeScale(); }
void setTimeScale(float scale) { Engine::current().setTimeScale(scale); }
float fixedStep() { return Engine::current().options().fixedStep; }
long frameCount() { return Engine::current().frameCount(); }

// -- input.h --
bool keyDown(Key key) { return Engine::current().keyDown(key); }
bool keyHeld(Key key) { return Engine::current().keyHeld(key); }
float deviceTilt() { return Engine::current().tilt; }

World* Object::world() const { return engine_ ? &engine_->world() : nullptr; }

// -- physics.h --
PhysicsWorld* physicsWorld() { return currentWorld().physics; }

} // namespace tv
