// The stages in which the engine calls a component, in the order they first occur.
#pragma once

namespace tv {

/// Lifecycle stages of a component. Order within one scene load:
///  1. Create     once, when the object is first shown (build done, or first activation)
///  2. Enable     each time object and component become active and enabled
///  3. SceneLoaded after every creation/enable step of a scene load
///  4. Start      once, before the first frame in which the component is active
///  5. Update     every frame while active and enabled
///  6. LateUpdate every frame after timed calls (camera follow)
///  7. Disable    each time it stops being active and enabled
///  8. Destroy    once, when its object is destroyed (end of frame)
/// Trigger, Collision (from the fixed physics step) and ApplicationQuit arrive as events.
enum class Stage {
    Create,
    Enable,
    SceneLoaded,
    Start,
    Update,
    LateUpdate,
    Disable,
    Destroy,
    Trigger,
    Collision,
    ApplicationQuit,
};

} // namespace tv
