// Scene objects, components, handles, timed calls and timed sequences.
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace tv {

class Object;
class Component;
class Engine;
struct World;

/// Base of everything the engine owns; lets handles notice destruction.
class EngineObject : public std::enable_shared_from_this<EngineObject> {
public:
    virtual ~EngineObject() = default;
};

/// Non-owning handle to an engine-owned object or component; reads as empty once destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); } // NOLINT: implicit from a live engine pointer
    template <class U>
    Ref(const Ref<U>& other) : life_(other.life_), raw_(other.raw_) {} // NOLINT: upcast

    /// The target, or nullptr once it has been destroyed (or was never set).
    T* get() const { return life_.expired() ? nullptr : raw_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset(T* p = nullptr) {
        raw_ = p;
        life_ = p ? std::weak_ptr<EngineObject>(static_cast<EngineObject*>(p)->shared_from_this())
                  : std::weak_ptr<EngineObject>();
    }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    template <class U> friend class Ref;
    std::weak_ptr<EngineObject> life_;
    T* raw_ = nullptr;
};

/// A timed sequence: a coroutine that waits in game time (`co_await wait(s)`) or for a condition.
class Sequence {
public:
    struct promise_type {
        double resumeAt = 0.0;                 ///< scaled time at which to resume
        std::function<bool()> until;           ///< or: resume once this returns true
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;
    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();
    /// Hands the coroutine over to the engine (used by Component::startSequence).
    Handle release() { auto h = handle_; handle_ = {}; return h; }

private:
    Handle handle_{};
};

/// Awaitable: resumes the sequence after this many seconds of scaled game time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
/// Awaitable: resumes the sequence in the first frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::Handle h) const { h.promise().until = condition; }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(float seconds) { return {seconds}; }            ///< `co_await wait(0.5f)`
inline WaitUntil until(std::function<bool()> c) { return {std::move(c)}; } ///< `co_await until(...)`

/// What a component learns about a collision of its object.
struct Collision {
    Ref<Object> other;      ///< the object hit
    Vec3 point;             ///< contact point, world space
    float impulse = 0.0f;   ///< strength of the contact, newton-seconds
};

/// A behaviour attached to an object. Override the stages you need (see lifecycle.h).
class Component : public EngineObject {
public:
    ~Component() override;
    Object& object() const { return *object_; }            ///< the object that carries this component
    bool enabled() const { return enabled_; }              ///< the component's own enabled flag
    void setEnabled(bool on);                              ///< runs Enable/Disable when that changes activity
    bool isActiveAndEnabled() const;                       ///< enabled and its object shown

    /// Calls fn on this component after delay seconds of game time.
    template <class T> void invoke(void (T::*fn)(), float delay) {
        scheduleCall([this, fn] { (static_cast<T*>(this)->*fn)(); }, delay, -1.0f);
    }
    /// Calls fn after firstDelay, then every period seconds of game time, until cancelled.
    template <class T> void invokeRepeating(void (T::*fn)(), float firstDelay, float period) {
        scheduleCall([this, fn] { (static_cast<T*>(this)->*fn)(); }, firstDelay, period);
    }
    void invokeLater(std::function<void()> fn, float delay);   ///< a one-off call of any function
    void cancelInvokes();                                      ///< drops every pending timed call of this component
    void startSequence(Sequence seq);                          ///< runs seq until its first wait; it dies with this component

    // Lifecycle stages (see Stage); the engine calls them, game code overrides them.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onUpdate();       ///< not overridden: the engine stops calling it after the first frame
    virtual void onLateUpdate();   ///< not overridden: the engine stops calling it after the first frame
    virtual void onTriggerEnter(Object& /*other*/) {}
    virtual void onCollision(const Collision& /*hit*/) {}
    virtual void onSceneLoaded(std::string_view /*sceneName*/) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}

protected:
    Engine* runningEngine() const;   ///< the engine that runs its object (else the current one, or nullptr)

private:
    friend class Object;
    friend class Engine;
    void scheduleCall(std::function<void()> fn, float delay, float period);
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enableSent_ = false;     // onEnable delivered and not yet matched by onDisable
    bool startQueued_ = false;
    // Per-frame steps (update, late update) the engine still counts this component for; the
    // base steps clear theirs when first called, so only overridden ones keep being walked to.
    bool steps_[2] = {true, true};
    bool stepless_[2] = {false, false};
    std::uint32_t invokeEpoch_ = 0;
};

/// Position, rotation and scale relative to the parent.
struct Transform {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

/// A scene object: name, tag, active flag, transform, children and components.
class Object : public EngineObject {
public:
    ~Object() override;
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);

    bool activeSelf() const { return activeSelf_; }   ///< the object's own flag
    bool isShown() const { return shown_; }           ///< active together with all its parents
    void setActive(bool active);                      ///< show or hide; runs Enable/Disable steps at once
    bool isDestroyed() const { return destroyPending_; } ///< destroy requested (it goes at end of frame)

    Object* parent() const { return parent_; }
    World* world() const;   ///< the world of the engine that made it
    int childCount() const { return static_cast<int>(children_.size()); }
    Object& child(int index) const { return *children_.at(static_cast<size_t>(index)); }
    Object* findChild(std::string_view name) const;   ///< direct child by name, shown or not
    void setParent(Object* parent);                   ///< keeps the local transform

    Transform& local() { return local_; }             ///< transform relative to the parent
    const Transform& local() const { return local_; }
    Vec3 position() const;                            ///< world position
    void setPosition(Vec3 world);                     ///< move to a world position
    Quat rotation() const;                            ///< world rotation
    void setRotation(Quat world);                     ///< turn to a world rotation
    Vec3 forward() const { return rotate(rotation(), {0, 0, 1}); } ///< world +z of the object
    void lookAt(Vec3 worldTarget);                    ///< turn +z towards a point

    /// Adds a component; on a shown live object its Create/Enable steps run at once.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// First component of kind T on this object, or nullptr.
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// First component of kind T on this object or its descendants (shown objects only unless asked).
    template <class T> T* getComponentInChildren(bool includeHidden = false) const {
        if (includeHidden || shown_)
            if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    /// Every component of kind T on this object and its descendants.
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeHidden = false) const {
        if (!includeHidden && !shown_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeHidden);
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    void keepAcrossSceneLoads();                      ///< the object (a root) survives scene loads
    bool survivesSceneLoads() const { return survives_; }

private:
    friend class Engine;
    void attach(std::shared_ptr<Component> c);
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool shown_ = false;
    bool destroyPending_ = false;
    bool survives_ = false;
    bool live_ = false;           // part of the running scene (lifecycle runs)
    // Components of this object, and of it with all its descendants, that may have an update
    // (0) or late update (1) step: the frame's walk skips a subtree with none.
    int ownSteps_[2] = {0, 0};
    int treeSteps_[2] = {0, 0};
    void addTreeSteps(int update, int late);   // here and up through every parent
    Object* parent_ = nullptr;
    std::size_t siblingIndex_ = 0;  // where it stands among its parent's children (or the roots)
    std::size_t tagSlot_ = 0;       // where it stands in the engine's list of its tag (when tagged)
    Transform local_;
    std::vector<std::shared_ptr<Object>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    friend class Component;
    Engine* engine_ = nullptr;
};

} // namespace tv
