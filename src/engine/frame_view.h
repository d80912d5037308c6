// What the outputs (sound, drawing, the interface) are handed of a frame: the scene's renderers,
// cameras, lights, canvases and cars as the engine keeps them while components are enabled and
// disabled, the frame's clock, and what happened in it (the contacts of its physics steps, the
// triggers entered, the pickups collected). The events are read during the frame's drawing and
// its end-of-frame steps and start empty with the next frame.
#pragma once
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/car_parts.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tv {

class Engine;

/// A pickup the game collected in the frame.
struct PickupCollected {
    PickupKind kind = PickupKind::Money;
    std::string name;   ///< the pickup object's name
    Vec3 position;      ///< where it stood, world
};

/// The components of one kind that are active (enabled on a shown object), in the tree's order
/// (depth first, an object's components before its children's). Kept as they come and go.
template <class T>
class ActiveList {
public:
    const std::vector<T*>& items() const;   ///< put in order first if anything changed
    void add(T* c);
    void remove(T* c);
    void reorder() { sorted_ = false; }     ///< an object moved in the tree
private:
    mutable std::vector<T*> items_;
    mutable std::vector<T*> removed_;       // taken out when next read (a scene load removes thousands)
    mutable bool sorted_ = true;
    void compact() const;
};

/// One frame of the running scene, read-only for the outputs.
class FrameView {
public:
    explicit FrameView(const Engine& engine) : engine_(&engine) {}
    const std::vector<Renderer*>& renderers() const { return renderers_.items(); }
    const std::vector<Camera*>& cameras() const { return cameras_.items(); }
    const std::vector<Light*>& lights() const { return lights_.items(); }
    const std::vector<Canvas*>& canvases() const { return canvases_.items(); }
    const std::vector<CarParts*>& cars() const { return cars_.items(); }
    /// Every audio source attached in the scene, in the order they were attached (the ones
    /// destroyed since are left out).
    const std::vector<Ref<AudioSource>>& audioSources() const;
    Camera* camera() const;   ///< the first camera not about to be destroyed: it draws the view
    Light* light() const;     ///< the first light, likewise: the sun

    long frame() const;                 ///< the frame (Engine::frameCount) the events belong to
    const std::string& sceneName() const;
    float deltaTime() const;            ///< seconds of game time this frame
    float unscaledDeltaTime() const;
    float timeScale() const;
    double realTime() const;
    bool audioPaused() const;
    /// Collisions of the frame's physics steps in the order they were found, each between two
    /// objects that were live when they touched (the hit objects' components heard them).
    const std::vector<ContactEvent>& contacts() const { return contacts_; }
    const std::vector<ContactEvent>& triggers() const { return triggers_; }   ///< triggers entered (a: the trigger)
    const std::vector<PickupCollected>& pickups() const { return pickups_; }  ///< pickups collected

private:
    friend class Engine;
    friend void reportPickup(const Object& pickup, PickupKind kind);
    void begin();
    void addContacts(const std::vector<ContactEvent>& events);
    void activated(Component& c);
    void deactivated(Component& c);
    void reorder();
    const Engine* engine_;
    ActiveList<Renderer> renderers_;
    ActiveList<Camera> cameras_;
    ActiveList<Light> lights_;
    ActiveList<Canvas> canvases_;
    ActiveList<CarParts> cars_;
    std::vector<ContactEvent> contacts_, triggers_;
    std::vector<PickupCollected> pickups_;
};

} // namespace tv
