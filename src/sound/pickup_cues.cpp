/*
 * Remembers the tagged objects shown at each call and, at the next, returns a sound for each one
 * that was near the player and has since gone.
 */
#include "sound/pickup_cues.h"

#include "engine/engine.h"

namespace tv::sound {

std::vector<Sound> PickupCues::update(const Engine& engine) {
    std::vector<Sound> cues;
    Object* player = engine.findShownWithTag("Player");
    for (const Watched& w : watched_) {
        Object* o = w.object.get();
        if (w.near && player && (!o || !o->isShown() || o->isDestroyed())) cues.push_back(w.sound);
    }
    // Cleared before the early return, so a frame without a player leaves nothing to chime later.
    watched_.clear();
    if (!player) return cues;
    const Vec3 at = player->position();
    static constexpr std::pair<const char*, Sound> kinds[] = {
        {"MoneyBonus", Sound::Pickup}, {"Package", Sound::Reward}, {"Check Point", Sound::Checkpoint}};
    std::vector<Object*> found;
    for (auto [tag, sound] : kinds) {
        found.clear();
        engine.findAllShownWithTag(tag, found);
        for (Object* o : found) watched_.push_back({o, sound, distance(o->position(), at) < kReach});
    }
    return cues;
}

} // namespace tv::sound
