#include "engine/world.h"

#include <atomic>

namespace tv {

namespace {
// The world of a tool or a test that made none current: its parts are empty, an engine
// started without a world joins it.
World g_emptyWorld;
std::atomic<World*> g_current{nullptr};
} // namespace

World& currentWorld() {
    World* w = g_current.load(std::memory_order_acquire);
    return w ? *w : g_emptyWorld;
}

CurrentWorld::CurrentWorld(World& world) : previous_(g_current.load(std::memory_order_acquire)) {
    g_current.store(&world, std::memory_order_release);
}

CurrentWorld::~CurrentWorld() { g_current.store(previous_, std::memory_order_release); }

} // namespace tv
