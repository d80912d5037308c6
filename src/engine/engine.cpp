// [SECTION] index: current engine · objects and components · lifecycle · scenes ·
// timed calls and sequences · frame loop · end of frame · platform entry points
#include "engine/engine.h"
#include "engine/world.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/time.h"

namespace tv {

namespace {
// addLog holds this across both the stderr write and the append, so the two outputs keep the same
// order of lines when several threads log.
std::mutex g_logMutex;
// The standard heap functions put the greatest entry in front, so comparing by "later" puts the
// earliest call there. Equal due times fall back to seq, so calls due together run in the order
// they were scheduled.
bool heapLater(const auto& a, const auto& b) { return a.due > b.due || (a.due == b.due && a.seq > b.seq); }
} // namespace

// [SECTION] current engine

Engine::Engine(EngineOptions options, World* world)
    : options_(std::move(options)) {
    screenWidth = options_.screenWidth;
    screenHeight = options_.screenHeight;
    display.width = options_.screenWidth;
    display.height = options_.screenHeight;
    display.pixelRatio = options_.pixelRatio > 0.0f ? options_.pixelRatio : 1.0f;
    // The engine of the current world; one started inside it (a test's second engine)
    // stands in until it ends.
    world_ = world ? world : &currentWorld();
    // Kept so that the destructor can hand the world back to the engine that held it before.
    previous_ = world_->engine;
    world_->engine = this;
}

Engine::~Engine() {
    // Tear the scene down without running game steps: components see only destruction.
    for (auto& s : sequences_) s.handle.destroy();
    // A sequence handle does not free its coroutine frame by going out of scope, so the ones that
    // have not reached sequences_ yet are destroyed by hand too, before the objects they may refer
    // to go.
    for (auto& s : newSequences_) s.handle.destroy();
    sequences_.clear();
    newSequences_.clear();
    roots_.clear();
    if (world_->engine == this) world_->engine = previous_;
}

Engine& Engine::current() {
    Engine* e = currentWorld().engine;
    if (!e) throw std::logic_error("engine: no engine is running");
    return *e;
}
Engine* Engine::currentOrNull() { return currentWorld().engine; }
Engine& Engine::of(const Object& object) { return *object.engine_; }

// Works on bytes and copies what it does not escape, so ordinary UTF-8 text passes through whole.
// The control byte 0x1b becomes \x1b: its high half 1 and low half 11 each pick a digit from hex.
std::string escapeLogText(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') out += "\\n";
        else if (b == '\r') out += "\\r";
        else if (b == '\t') out += "\\t";
        else if (b < 0x20 || b == 0x7f) out.append("\\x").append(1, hex[b >> 4]).append(1, hex[b & 15]);
        else if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // The C1 controls U+0080..U+009F (a terminal takes U+009B for an escape sequence).
            const auto c = static_cast<unsigned char>(text[++i]);
            out.append("\\u00").append(1, hex[c >> 4]).append(1, hex[c & 15]);
        } else if (b == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            // The line and paragraph separators U+2028 and U+2029.
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            // Skips the two bytes already read; the loop's own step then passes the lead byte.
            i += 2;
        } else out += static_cast<char>(b);
    }
    return out;
}

void Engine::addLog(std::string_view line) {
    // One call is one line: a text from outside cannot start a line of its own.
    std::string text = escapeLogText(line);
    // The text is escaped before the lock is taken, so the lock covers just the output and the
    // append.
    std::lock_guard lock(g_logMutex);
    if (options_.echoLog) std::fprintf(stderr, "%s\n", text.c_str());
    log.push_back(std::move(text));
}

// [SECTION] objects and components

Object& Engine::createObject(std::string name, Object* parent) {
    auto obj = std::make_shared<Object>();
    obj->name_ = std::move(name);
    obj->engine_ = this;
    Object& ref = *obj;
    // Linking comes before activation because activateTree reads parent_, and a creation step must
    // be able to find the object in the tree. The reference taken above stays good, since moving
    // the shared pointer does not move the object.
    link(std::move(obj), parent);
    // Outside a scene build the object joins the running scene at once.
    if (constructing_ == 0 && (!parent || parent->live_)) activateTree(ref);
    return ref;
}

Object& Engine::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object* parent) {
    Object* root = nullptr;
    // While buildTree runs, constructing_ is above zero, so the objects and components the prefab
    // adds stay inactive. The finished clone is then activated as a whole below, or left to the
    // outer build if this call is itself inside one.
    buildTree([&] {
        root = &createObject(prefab.name + "(Clone)", parent);
        root->local_.position = position;
        root->local_.rotation = rotation;
        if (parent) {
            root->setPosition(position);
            root->setRotation(rotation);
        }
        if (prefab.build) prefab.build(*root);
    });
    if (constructing_ == 0 && (!parent || parent->live_)) activateTree(*root);
    return *root;
}

void Engine::destroyObject(Object& object) {
    if (object.destroyPending_) return;
    // The object stays in the tree and keeps its memory until endFrame. The flag already stops
    // further updates in traverse and keeps a second request from queuing it twice.
    object.destroyPending_ = true;
    pendingDestroy_.emplace_back(&object);
}

void Engine::setParent(Object& obj, Object* parent) {
    // runSteps walks the child lists by index, and moving an object then could skip or repeat
    // siblings. The move waits for endFrame, so until then the object still has its old parent.
    if (traversing_ > 0) {
        pendingParents_.emplace_back(&obj, parent);
        return;
    }
    // Holds the object alive while it stands in no list. unlink leaves parent_ as it was, which
    // the step counts below need to take the subtree off the old parent before link overwrites it.
    std::shared_ptr<Object> keep = unlink(obj);
    if (!keep) return;
    // The per-frame steps of the subtree move with it.
    if (obj.parent_) obj.parent_->addTreeSteps(-obj.treeSteps_[0], -obj.treeSteps_[1]);
    else rootsChanged_ = true;
    link(std::move(keep), parent);
    if (parent) parent->addTreeSteps(obj.treeSteps_[0], obj.treeSteps_[1]);
    else rootsChanged_ = true;
    frameView_.reorder();   // its components now stand elsewhere in the tree's order
    // The new parent may be hidden where the old one was shown, or the reverse, so enable and
    // disable steps may run here.
    if (obj.live_) refreshShown(obj);
}

void Engine::link(std::shared_ptr<Object> obj, Object* parent) {
    auto& list = parent ? parent->children_ : roots_;
    obj->parent_ = parent;
    // Kept rule: an object's siblingIndex_ is its position in its parent's list or in roots_.
    // unlink finds the object by it without a search, and treeBefore compares siblings with it.
    obj->siblingIndex_ = list.size();
    list.push_back(std::move(obj));
}

std::shared_ptr<Object> Engine::unlink(Object& obj) {
    auto& list = obj.parent_ ? obj.parent_->children_ : roots_;
    const size_t at = obj.siblingIndex_;
    if (at >= list.size() || list[at].get() != &obj) return nullptr;
    std::shared_ptr<Object> keep = std::move(list[at]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing keeps the siblings' order and shifts the later ones down: with index 1 of four
    // removed, the old 2 and 3 become 1 and 2.
    for (size_t i = at; i < list.size(); ++i) list[i]->siblingIndex_ = i;
    return keep;
}

void Engine::onTagChanged(Object& obj, std::string tag) {
    // The old entry has to go before the tag changes, because untag finds the list by the current
    // tag. An object that is not live just takes the new tag; markLive indexes it later.
    if (obj.live_) untag(obj);
    obj.tag_ = std::move(tag);
    if (obj.live_) indexTag(obj);
}

void Engine::indexTag(Object& obj) {
    if (obj.tag_ == "Untagged") return;
    auto& list = tagged_.try_emplace(obj.tag_).first->second;
    obj.tagSlot_ = list.size();
    list.push_back(&obj);
}

void Engine::untag(Object& obj) {
    auto it = tagged_.find(obj.tag_);
    if (it == tagged_.end()) return;
    auto& list = it->second;
    const size_t at = obj.tagSlot_;
    if (at >= list.size() || list[at] != &obj) return;
    // The last entry fills the gap, so removal needs no shifting but loses the order. Removing
    // slot 0 of three puts the old slot 2 there and updates its tagSlot_. If the object is itself
    // last, it is copied onto itself and popped.
    list[at] = list.back();
    list[at]->tagSlot_ = at;
    list.pop_back();
}

const std::vector<Object*>* Engine::tagged(std::string_view tag) const {
    // An empty list tells the caller that no live object has the tag; nullptr tells it to walk the
    // tree instead.
    static const std::vector<Object*> none;
    if (tag == "Untagged") return nullptr;   // not kept: looked up by walking the tree
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

// Whether a comes before b in the tree's order (depth first, an object before its children).
bool Engine::treeBefore(const Object* a, const Object* b) {
    if (a == b) return false;
    auto depth = [](const Object* o) {
        int d = 0;
        for (; o->parent_; o = o->parent_) ++d;
        return d;
    };
    // The deeper object is lifted to the other's depth first. With a at depth 3 and b at depth 1,
    // x climbs two parents and y stays.
    int da = depth(a), db = depth(b);
    const Object* x = a;
    const Object* y = b;
    for (; da > db; --da) x = x->parent_;
    for (; db > da; --db) y = y->parent_;
    // If the two meet here, one is an ancestor of the other. x is still a just when a was not
    // lifted, so a is the ancestor and comes first.
    if (x == y) return x == a;   // one holds the other
    // Climbs both sides together until they are siblings, whose indices then decide. Two roots
    // count as siblings, both having a null parent.
    while (x->parent_ != y->parent_) {
        x = x->parent_;
        y = y->parent_;
    }
    return x->siblingIndex_ < y->siblingIndex_;
}

namespace {
template <class Pred>
Object* findIn(Object& o, bool shownOnly, const Pred& pred) {
    // A hidden object ends the search of its whole subtree. One that is being destroyed is passed
    // over as a match, but its children are still searched.
    if (shownOnly && !o.isShown()) return nullptr;
    if (!o.isDestroyed() && pred(o)) return &o;
    for (int c = 0; c < o.childCount(); ++c)
        if (Object* hit = findIn(o.child(c), shownOnly, pred)) return hit;
    return nullptr;
}
template <class Pred>
Object* findIn(const std::vector<std::shared_ptr<Object>>& roots, bool shownOnly, const Pred& pred) {
    for (size_t i = 0; i < roots.size(); ++i)
        if (Object* hit = findIn(*roots[i], shownOnly, pred)) return hit;
    return nullptr;
}
} // namespace

Object* Engine::findShownByName(std::string_view name) const {
    return findIn(roots_, true, [&](const Object& o) { return o.name() == name; });
}
Object* Engine::findAnyByName(std::string_view name) const {
    return findIn(roots_, false, [&](const Object& o) { return o.name() == name; });
}
// By tag: the tag's own list, in the tree's order, as a walk of the tree would find them.
Object* Engine::findShownWithTag(std::string_view tag) const {
    const std::vector<Object*>* list = tagged(tag);
    if (!list) return findIn(roots_, true, [&](const Object& o) { return o.tag() == tag; });
    // The tag list has no order, so one pass keeps the earliest match in tree order instead of
    // sorting the list.
    Object* first = nullptr;
    for (Object* o : *list)
        if (o->shown_ && !o->destroyPending_ && (!first || treeBefore(o, first))) first = o;
    return first;
}
void Engine::findAllShownWithTag(std::string_view tag, std::vector<Object*>& out) const {
    const std::vector<Object*>* list = tagged(tag);
    if (!list) {
        std::function<void(Object&)> walk = [&](Object& o) {
            if (!o.isShown() || o.isDestroyed()) return;
            if (o.tag() == tag) out.push_back(&o);
            for (int c = 0; c < o.childCount(); ++c) walk(o.child(c));
        };
        for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
        return;
    }
    // Results are appended to what the caller already has in out, and just the new part is sorted.
    const size_t from = out.size();
    for (Object* o : *list) {
        bool seen = o->shown_;   // a walk does not enter an object that is to be destroyed
        for (const Object* p = o; seen && p; p = p->parent_) seen = !p->destroyPending_;
        if (seen) out.push_back(o);
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), treeBefore);
}

// [SECTION] lifecycle

void Engine::buildTree(const std::function<void()>& build) {
    // A counter and not a flag, since a build can instantiate a prefab and so start another. It is
    // lowered on an exception too; otherwise later objects would never be activated.
    ++constructing_;
    try {
        build();
    } catch (...) {
        --constructing_;
        throw;
    }
    --constructing_;
}

void Engine::markLive(Object& obj, Object* parent) {
    if (!obj.live_) {
        obj.live_ = true;
        indexTag(obj);
    }
    // Reads the parent's shown_, so a parent has to be marked before its children; the recursion
    // keeps that order.
    obj.shown_ = obj.activeSelf_ && (!parent || parent->shown_);
    for (size_t i = 0; i < obj.children_.size(); ++i) markLive(*obj.children_[i], &obj);
}

void Engine::activateTree(Object& root) {
    if (root.live_) return;
    // First every object knows whether it is shown, then the steps run: a creation step
    // can find any shown object of the new tree.
    markLive(root, root.parent_);
    runLifecycle(root);
}

void Engine::runLifecycle(Object& obj) {
    if (!obj.shown_) return;
    // Creation and enable steps can add components or hide the object, so the size and shown_ are
    // read again on each turn. A component added meanwhile may be activated twice, which the flags
    // in activateComponent turn into a no-op.
    for (size_t i = 0; i < obj.components_.size() && obj.shown_; ++i) activateComponent(*obj.components_[i]);
    for (size_t i = 0; i < obj.children_.size() && obj.shown_; ++i) runLifecycle(*obj.children_[i]);
}

void Engine::activateComponent(Component& c) {
    Object& obj = *c.object_;
    if (!obj.shown_ || obj.destroyPending_) return;
    if (!c.created_) {
        // Set before the call, so that a step which leads back here does not create the component
        // twice. Each of the three flags in this method is set ahead of its effect for the same
        // reason.
        c.created_ = true;
        c.onCreate();
        if (!obj.shown_) return;
    }
    // enabled_ is read after onCreate, so a component that disables itself there gets no enable
    // step. enableSent_ pairs each onEnable with one onDisable in deactivateComponent.
    if (c.enabled_ && !c.enableSent_) {
        c.enableSent_ = true;
        frameView_.activated(c);
        c.onEnable();
    }
    if (c.enabled_ && !c.started_ && !c.startQueued_) {
        // Keeps the component from standing in pendingStart_ twice when it is hidden and shown
        // again before its start step runs.
        c.startQueued_ = true;
        pendingStart_.emplace_back(&c);
    }
}

void Engine::deactivateComponent(Component& c) {
    if (c.enableSent_) {
        c.enableSent_ = false;
        frameView_.deactivated(c);
        c.onDisable();
    }
}

void Engine::refreshShown(Object& obj) {
    bool shown = obj.activeSelf_ && (!obj.parent_ || obj.parent_->shown_);
    // What is shown below depends on this object's state, so if that has not changed the subtree
    // needs no visit.
    if (shown == obj.shown_) return;
    obj.shown_ = shown;
    // If a step flips the object back, the nested refreshShown has already dealt with its
    // components, and this loop stops.
    for (size_t i = 0; i < obj.components_.size() && obj.shown_ == shown; ++i) {
        if (shown)
            activateComponent(*obj.components_[i]);
        else
            deactivateComponent(*obj.components_[i]);
    }
    for (size_t i = 0; i < obj.children_.size(); ++i) refreshShown(*obj.children_[i]);
}

void Engine::onComponentAttached(Object& obj, Component& c) {
    if (auto* source = dynamic_cast<AudioSource*>(&c)) audioSources_.emplace_back(source);
    // During a build, or on a hidden object, the component waits: runLifecycle or refreshShown
    // activates it later.
    if (obj.live_ && obj.shown_ && constructing_ == 0) activateComponent(c);
}
const std::vector<Ref<AudioSource>>& Engine::audioSources() const {
    std::erase_if(audioSources_, [](const Ref<AudioSource>& s) { return !s; });
    return audioSources_;
}
void Engine::onActiveChanged(Object& obj) {
    if (obj.live_) refreshShown(obj);
}
void Engine::onEnabledChanged(Component& c) {
    Object& obj = *c.object_;
    if (!obj.live_ || !obj.shown_) return;
    if (c.enabled_)
        activateComponent(c);
    else
        deactivateComponent(c);
}

void Engine::runPendingStarts() {
    // A start step may create components that need starting as well. They collect in the emptied
    // queue and run in the next round; after 16 rounds the rest wait for the next call, so an
    // endless chain cannot hang the frame.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared before the checks, so a component that is hidden or disabled now can be
            // queued again when it next becomes active.
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->onStart();
        }
    }
}

void Engine::sendDestroy(Object& obj) {
    // Children go before their parent, and each component is disabled before it is destroyed. One
    // that was never created gets no onDestroy.
    for (size_t i = 0; i < obj.children_.size(); ++i) sendDestroy(*obj.children_[i]);
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        deactivateComponent(c);
        if (c.created_) c.onDestroy();
    }
    if (obj.live_) untag(obj);
    obj.shown_ = false;
    obj.live_ = false;
}

void Engine::destroyNow(Object& obj) {
    // The destruction steps run while the object is still linked, so they can still reach its
    // parent. The step counts also come off before unlink.
    sendDestroy(obj);
    if (obj.parent_) obj.parent_->addTreeSteps(-obj.treeSteps_[0], -obj.treeSteps_[1]);
    else rootsChanged_ = true;
    std::shared_ptr<Object> last = unlink(obj);
    last.reset(); // the tree and its components go; handles now read empty
}

// [SECTION] scenes

void Engine::registerScene(std::string name, SceneBuilder build) { scenes_[std::move(name)] = std::move(build); }
bool Engine::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void Engine::requestSceneLoad(std::string_view name) {
    if (!hasScene(name)) {
        addLog("engine: no scene named \"" + std::string(name) + "\"");
        return;
    }
    // A later request in the same frame replaces an earlier one; an unknown name leaves the
    // earlier one standing.
    pendingScene_ = std::string(name);
}

void Engine::loadSceneNow(std::string_view name) {
    if (!hasScene(name)) throw std::runtime_error("engine: no scene named \"" + std::string(name) + "\"");
    performSceneLoad(std::string(name));
}

void Engine::performSceneLoad(const std::string& name) {
    // 1. Everything that does not survive goes.
    std::vector<Object*> leaving;
    // Collected first, because destroyNow erases from roots_ and would upset this loop.
    for (auto& r : roots_)
        if (!r->survives_) leaving.push_back(r.get());
    for (Object* o : leaving) destroyNow(*o);
    pendingDestroy_.clear();
    // 2. The new scene is built, then every creation and enable step runs.
    sceneName_ = name;
    // Survivors keep the front of roots_, so the roots the builder adds start at this index.
    size_t firstNew = roots_.size();
    buildTree(scenes_.find(name)->second);
    std::vector<Object*> fresh;
    for (size_t i = firstNew; i < roots_.size(); ++i) fresh.push_back(roots_[i].get());
    // The whole scene is marked before any step runs, so a creation step in the first root can
    // find an object under the last one. The roots are copied into fresh because those steps may
    // add more.
    for (Object* o : fresh) markLive(*o, nullptr);
    for (Object* o : fresh) runLifecycle(*o);
    // 3. The scene-loaded notification reaches every running component, survivors included.
    std::function<void(Object&)> notify = [&](Object& o) {
        if (!o.shown_) return;
        for (size_t i = 0; i < o.components_.size(); ++i)
            if (o.components_[i]->enableSent_) o.components_[i]->onSceneLoaded(name);
        for (size_t i = 0; i < o.children_.size(); ++i) notify(*o.children_[i]);
    };
    for (size_t i = 0; i < roots_.size(); ++i) notify(*roots_[i]);
    // 4. Then the before-first-frame steps.
    runPendingStarts();
}

// [SECTION] timed calls and sequences

void Engine::pushCall(double due, std::uint32_t slot) {
    heap_.push_back({due, nextSeq_++, slot});
    std::push_heap(heap_.begin(), heap_.end(), [](auto& a, auto& b) { return heapLater(a, b); });
}

void Engine::scheduleCall(Component& owner, std::function<void()> fn, float delay, float period) {
    std::uint32_t slot;
    // Heap entries refer to calls by slot number, so calls_ never shrinks and finished slots are
    // reused.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(calls_.size());
        calls_.emplace_back();
    }
    TimedCall& call = calls_[slot];
    call.life = owner.weak_from_this();
    call.owner = &owner;
    call.epoch = owner.invokeEpoch_;
    call.period = period;
    call.fn = std::move(fn);
    // A negative delay counts as zero. The due time is in game time, so calls stand still while
    // the time scale is 0.
    pushCall(gameTime_ + std::max(0.0f, delay), slot);
}

void Engine::runTimedCalls() {
    const std::uint64_t seqLimit = nextSeq_; // calls made while running wait for the next frame
    auto later = [](auto& a, auto& b) { return heapLater(a, b); };
    while (!heap_.empty() && heap_.front().due <= gameTime_ && heap_.front().seq < seqLimit) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        HeapEntry entry = heap_.back();
        heap_.pop_back();
        TimedCall& call = calls_[entry.slot];
        // The weak pointer is tested first, as owner is a plain pointer that may be used just
        // while the component lives. A call whose epoch no longer matches its owner's is dropped
        // too.
        bool alive = !call.life.expired() && call.owner->invokeEpoch_ == call.epoch;
        if (!alive) {
            call.fn = nullptr;
            call.life.reset();
            freeSlots_.push_back(entry.slot);
            continue;
        }
        if (call.period > 0) {
            // The next time counts from the due time and not from now, so lateness does not add
            // up: a call due at 1.0 with period 0.5 that runs at 1.02 is next due at 1.5. Its new
            // seq keeps it to one run per frame.
            pushCall(entry.due + call.period, entry.slot);
            auto fn = call.fn; // the call may schedule more calls and move calls_
            fn();
        } else {
            // The function is moved out and the slot freed before the call, since the function may
            // schedule another call that takes this slot or makes calls_ grow.
            auto fn = std::move(call.fn);
            call.fn = nullptr;
            call.life.reset();
            freeSlots_.push_back(entry.slot);
            fn();
        }
    }
}

void Engine::startSequence(Component& owner, Sequence::Handle h) {
    if (!h) return;
    h.resume(); // runs until its first wait, as a start does
    if (h.done()) {
        h.destroy();
        return;
    }
    // Kept apart from sequences_ because a sequence can start another while resumeSequences is
    // walking that list. The new one joins at the next resumeSequences.
    newSequences_.push_back({owner.weak_from_this(), h});
}

void Engine::resumeSequences() {
    for (auto& s : newSequences_) sequences_.push_back(s);
    newSequences_.clear();
    for (size_t i = 0; i < sequences_.size();) {
        // A copy, so that it stays valid whatever the resumed sequence does to the lists.
        RunningSequence s = sequences_[i];
        bool finished = false;
        if (s.life.expired()) {
            finished = true;
        } else {
            auto& p = s.handle.promise();
            // A condition, if set, decides alone; otherwise the game time does. The condition is
            // cleared before resuming, so it cannot carry over into the next wait.
            bool ready = p.until ? p.until() : p.resumeAt <= gameTime_;
            if (ready) {
                p.until = nullptr;
                s.handle.resume();
                finished = s.handle.done();
            }
        }
        if (finished) {
            s.handle.destroy();
            // The last sequence fills the gap and i stays put, so the moved one is still looked at
            // in this pass. Sequences therefore keep no fixed order.
            sequences_[i] = sequences_.back();
            sequences_.pop_back();
        } else {
            ++i;
        }
    }
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    Engine& e = Engine::current();
    h.promise().until = nullptr;
    // With the game time at 2.0 and a wait of 0.5, the sequence resumes in the first frame whose
    // game time reaches 2.5.
    h.promise().resumeAt = e.gameTime() + seconds;
}

// [SECTION] frame loop

void Engine::pressKey(Key key) { queued_[static_cast<size_t>(key)] = true; }
void Engine::setKeyHeld(Key key, bool held) {
    auto k = static_cast<size_t>(key);
    // Just the change from up to held counts as a press, so repeated held reports give one
    // keyDown.
    if (held && !held_[k]) queued_[k] = true;
    held_[k] = held;
}

void Engine::holdDriving(InputOrigin origin, std::optional<DriverInput> input) {
    if (origin == InputOrigin::Pad) padDriving_ = input;
    else if (origin == InputOrigin::Console) consoleDriving_ = input;
    else addLog("engine: only the pad and the console hold driving input");
}

void Engine::addDrivingControl(DrivingControl& control) {
    // Taking it out first keeps a control from being listed, and so counted, twice.
    removeDrivingControl(control);
    drivingControls_.emplace_back(&control);
}

void Engine::removeDrivingControl(DrivingControl& control) {
    std::erase_if(drivingControls_, [&](const Ref<DrivingControl>& c) { return !c || c.get() == &control; });
}

// Every source writes the frame's record: keys, the on-screen controls, then the held sources.
void Engine::sampleDriving() {
    driving_ = {};
    auto held2 = [&](Key a, Key b) { return keyHeld(a) || keyHeld(b) ? 1.0f : 0.0f; };
    DriverInput keys;
    keys.throttle = held2(Key::Up, Key::W);
    keys.brake = held2(Key::Down, Key::S);
    // Opposite keys cancel: right alone gives 1, left alone -1, both 0.
    keys.steer = held2(Key::Right, Key::D) - held2(Key::Left, Key::A);
    keys.handbrake = keyHeld(Key::Space) ? 1.0f : 0.0f;
    addDrivingInput(driving_, InputOrigin::Keys, keys);
    DriverInput touch;
    // All active on-screen controls write into one input, which is then added to the record once
    // under the Touch origin.
    for (size_t i = 0; i < drivingControls_.size(); ++i)
        if (DrivingControl* c = drivingControls_[i].get(); c && c->isActiveAndEnabled()) c->addInput(touch);
    addDrivingInput(driving_, InputOrigin::Touch, touch);
    if (padDriving_) addDrivingInput(driving_, InputOrigin::Pad, *padDriving_);
    if (consoleDriving_) addDrivingInput(driving_, InputOrigin::Console, *consoleDriving_);
}

void Engine::runFrame() { runFrame(options_.frameTime); }

void Engine::runFrame(float unscaledDt) {
    ++frame_;
    frameView_.begin();
    unscaledDt_ = unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    realTime_ += unscaledDt;
    gameTime_ += deltaTime_;
    // Input sampled.
    down_ = queued_;
    // A press is seen as down for exactly one frame. The queue is taken before the hooks run, so a
    // key a hook presses goes down in the next frame, though a hold it sets is already visible in
    // this one.
    queued_ = {};
    for (auto& hook : beforeFrame) hook(unscaledDt);
    sampleDriving();
    // Fixed physics steps, their events dispatched after each step.
    physicsStepsLastFrame_ = 0;
    if (PhysicsWorld* world = world_->physics) {
        physicsAccumulator_ += deltaTime_;
        // The small tolerance keeps rounding from putting off a step that is due. With the default
        // options, a frame of 1/30 s runs four steps of 1/120 s.
        while (physicsAccumulator_ >= options_.fixedStep - 1e-9) {
            // With the default cap of 8, a frame of 0.1 s owes 12 steps, runs 8 and forgets the
            // rest. Without the cap, slow frames would each owe more steps than the last.
            if (physicsStepsLastFrame_ == options_.maxPhysicsSteps) {
                physicsAccumulator_ = 0; // too far behind: drop the backlog
                break;
            }
            world->step(options_.fixedStep);
            physicsAccumulator_ -= options_.fixedStep;
            ++physicsStepsLastFrame_;
            dispatchPhysics();
        }
    }
    // Starts run before the updates, so a component's onStart comes ahead of its first onUpdate.
    // Timed calls and sequences follow the updates, and late updates see the results of all of
    // them.
    runPendingStarts();
    runSteps(0);
    runTimedCalls();
    resumeSequences();
    runSteps(1);
    if (draw) draw();
    endFrame();
}

// The tree in its order, through the subtrees that hold a component with the pass's step
// (0 update, 1 late update). Objects made during the pass join it next frame; they have not
// had their before-first-frame step yet, so a full walk would skip them too.
void Engine::runSteps(int pass) {
    if (rootsChanged_) {
        // Cleared before the rebuild; creating, moving or destroying roots, or a change in their
        // step counts, sets it again.
        rootsChanged_ = false;
        steppingRoots_.clear();
        for (auto& r : roots_)
            if (r->treeSteps_[0] + r->treeSteps_[1] > 0) steppingRoots_.push_back(r.get());
    }
    // While this is above zero, setParent queues its moves instead of changing the lists being
    // walked.
    ++traversing_;
    for (size_t i = 0; i < steppingRoots_.size(); ++i) traverse(*steppingRoots_[i], pass);
    --traversing_;
}

void Engine::traverse(Object& obj, int pass) {
    if (!obj.shown_ || obj.destroyPending_ || obj.treeSteps_[pass] == 0) return;
    for (size_t i = 0; i < obj.components_.size() && obj.ownSteps_[pass] > 0; ++i) {
        Component& c = *obj.components_[i];
        // onUpdate waits for both the enable and the start step. The check is made per component,
        // as an earlier one may have disabled this one in the same pass.
        if (!c.steps_[pass] || !c.enableSent_ || !c.started_) continue;
        if (pass == 0)
            c.onUpdate();
        else
            c.onLateUpdate();
        if (c.stepless_[pass]) {
            // Its kind has no such step: it is walked to no more.
            c.steps_[pass] = false;
            --obj.ownSteps_[pass];
            // Lowers the count for this pass here and up the tree; once it reaches 0, traverse
            // turns back at the top of the subtree.
            obj.addTreeSteps(pass == 0 ? -1 : 0, pass == 1 ? -1 : 0);
        }
    }
    for (size_t i = 0; i < obj.children_.size(); ++i) traverse(*obj.children_[i], pass);
}

void Engine::dispatchPhysics() {
    contactEvents_.clear();
    world_->physics->takeEvents(contactEvents_);
    frameView_.addContacts(contactEvents_);
    auto deliver = [](Object* to, Object* other, const ContactEvent& e) {
        // Checked for each delivery, because the first object's handler may have hidden the second
        // before its turn comes.
        if (!to || !other || !to->isShown()) return;
        for (size_t i = 0; i < to->components().size(); ++i) {
            Component& c = *to->components()[i];
            if (!c.isActiveAndEnabled()) continue;
            if (e.trigger)
                c.onTriggerEnter(*other);
            else
                c.onCollision(Collision{other, e.point, e.impulse});
        }
    };
    for (const ContactEvent& e : contactEvents_) {
        Object* a = e.a.get();
        Object* b = e.b.get();
        deliver(a, b, e);
        deliver(b, a, e);
    }
}

// [SECTION] end of frame

void Engine::endFrame() {
    // Moves come before destructions: an object taken out of a doomed tree this frame survives,
    // and one moved into it goes with it.
    for (auto& [obj, parent] : pendingParents_)
        if (obj) setParent(*obj, parent.get());
    pendingParents_.clear();
    // The queue is taken whole, so destructions requested by destruction steps wait for the next
    // frame's end, unless a scene load clears them first. An object already gone with its parent
    // reads empty below.
    auto destroying = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& ref : destroying)
        if (Object* o = ref.get()) destroyNow(*o);
    for (auto& hook : endOfFrame) hook();
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        // Cleared before the load, so a scene requested by the new scene's own steps is kept for
        // the end of the next frame.
        pendingScene_.clear();
        performSceneLoad(name);
        // The hooks run again after a load, so what the new scene's creation and start steps did
        // is handled in this same frame.
        for (auto& hook : endOfFrame) hook();
    }
}

void Engine::runQuitSteps() {
    if (quitStepsRan_) return;
    quitStepsRan_ = true;
    std::function<void(Object&)> walk = [&](Object& o) {
        // Hidden and disabled components get the quit step too, as long as they were created.
        for (size_t i = 0; i < o.components_.size(); ++i)
            if (o.components_[i]->created_) o.components_[i]->onApplicationQuit();
        for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
    // The hooks come last, so a store flush includes what the components wrote in their quit
    // steps.
    for (auto& hook : atQuit) hook();
}

} // namespace tv
