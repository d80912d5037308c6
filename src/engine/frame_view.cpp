/*
 * Keeps a list of active components for each kind and collects a frame's events for the outputs to
 * read. Notices of activation and deactivation end up in the lists, which put off the costly work:
 * removals wait for the next read or add, sorting for the next read. The first camera and light
 * are picked from these lists, passing over objects marked for destruction. Clock values come
 * straight from the engine, while events gather from one begin to the next.
 */
#include "engine/frame_view.h"

#include <algorithm>
#include <unordered_set>

#include "engine/engine.h"

namespace tv {

namespace {
// Where a component stands in the tree: its object's sibling indices from the root (each plus
// one), then 0 and its place among the object's components; compared in order these keys sort
// depth first with an object's components before its children.
std::vector<size_t> treeKey(const Component& c) {
    std::vector<size_t> key;
    // The plus one keeps each index above the 0 pushed below: the first root's second child gives
    // 1, 2, 0, i, and that child's own first child 1, 2, 1, 0, i, so the parent's components sort
    // first.
    for (const Object* o = &c.object(); o; o = o->parent()) key.push_back(Engine::siblingIndex(*o) + 1);
    std::reverse(key.begin(), key.end());
    key.push_back(0);
    const auto& all = c.object().components();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &c) key.push_back(i);
    return key;
}
} // namespace

template <class T>
void ActiveList<T>::compact() const {
    if (removed_.empty()) return;
    // Removed pointers are only compared by address, not followed, so the components may already
    // be gone.
    std::unordered_set<const T*> gone(removed_.begin(), removed_.end());
    removed_.clear();
    std::erase_if(items_, [&](T* c) { return gone.count(c) > 0; });
}

template <class T>
const std::vector<T*>& ActiveList<T>::items() const {
    compact();
    if (!sorted_) {
        sorted_ = true;
        // Each key walks up to the root, so it is built once per component and not inside the
        // comparison.
        std::vector<std::pair<std::vector<size_t>, T*>> keyed;
        keyed.reserve(items_.size());
        for (T* c : items_) keyed.emplace_back(treeKey(*c), c);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) items_[i] = keyed[i].second;
    }
    return items_;
}

template <class T>
void ActiveList<T>::add(T* c) {
    // Without this, a component removed and added again would be erased by its old entry at the
    // next read, and the last item looked at below could be a removed one.
    compact();
    // Most come in the tree's order (a scene's build, a new car at the end of the roots).
    if (sorted_ && !items_.empty() && !(treeKey(*items_.back()) < treeKey(*c))) sorted_ = false;
    items_.push_back(c);
}

template <class T>
void ActiveList<T>::remove(T* c) {
    removed_.push_back(c);
}

// The template bodies live in this source file, so a list of another kind needs its own line here
// to link.
template class ActiveList<Renderer>;
template class ActiveList<Camera>;
template class ActiveList<Light>;
template class ActiveList<Canvas>;
template class ActiveList<CarParts>;

void FrameView::activated(Component& c) {
    if (auto* r = dynamic_cast<Renderer*>(&c)) renderers_.add(r);
    else if (auto* cam = dynamic_cast<Camera*>(&c)) cameras_.add(cam);
    else if (auto* l = dynamic_cast<Light*>(&c)) lights_.add(l);
    else if (auto* cv = dynamic_cast<Canvas*>(&c)) canvases_.add(cv);
    else if (auto* car = dynamic_cast<CarParts*>(&c)) cars_.add(car);
}

void FrameView::deactivated(Component& c) {
    // The kinds are tested in the same order as in activated, so a component leaves the list it
    // joined.
    if (auto* r = dynamic_cast<Renderer*>(&c)) renderers_.remove(r);
    else if (auto* cam = dynamic_cast<Camera*>(&c)) cameras_.remove(cam);
    else if (auto* l = dynamic_cast<Light*>(&c)) lights_.remove(l);
    else if (auto* cv = dynamic_cast<Canvas*>(&c)) canvases_.remove(cv);
    else if (auto* car = dynamic_cast<CarParts*>(&c)) cars_.remove(car);
}

void FrameView::reorder() {
    renderers_.reorder();
    cameras_.reorder();
    lights_.reorder();
    canvases_.reorder();
    cars_.reorder();
}

namespace {
// Whether the object or one of its parents is to be destroyed at the end of the frame.
bool going(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->isDestroyed()) return true;
    return false;
}
template <class T> T* firstStaying(const std::vector<T*>& list) {
    for (T* c : list)
        if (!going(c->object())) return c;
    return nullptr;
}
} // namespace

Camera* FrameView::camera() const { return firstStaying(cameras()); }
Light* FrameView::light() const { return firstStaying(lights()); }

const std::vector<Ref<AudioSource>>& FrameView::audioSources() const { return engine_->audioSources(); }
long FrameView::frame() const { return engine_->frameCount(); }
const std::string& FrameView::sceneName() const { return engine_->sceneName(); }
float FrameView::deltaTime() const { return engine_->deltaTime(); }
float FrameView::unscaledDeltaTime() const { return engine_->unscaledDeltaTime(); }
float FrameView::timeScale() const { return engine_->timeScale(); }
double FrameView::realTime() const { return engine_->realTime(); }
bool FrameView::audioPaused() const { return engine_->audioPaused; }

void FrameView::begin() {
    contacts_.clear();
    triggers_.clear();
    pickups_.clear();
}

void FrameView::addContacts(const std::vector<ContactEvent>& events) {
    for (const ContactEvent& e : events)
        if (e.a && e.b) (e.trigger ? triggers_ : contacts_).push_back(e);
}

void reportPickup(const Object& pickup, PickupKind kind) {
    // The event holds its own copy of the name and position and does not depend on the pickup
    // object afterwards.
    Engine::of(pickup).frameView_.pickups_.push_back({kind, pickup.name(), pickup.position()});
}

} // namespace tv
