// The sounds of collecting: a money pickup, a colour package or a checkpoint that the player
// car reaches disappears from the scene; the scene's sound hears that and chimes.
#pragma once
#include <vector>

#include "sound/clips.h"
#include "platform/object.h"

namespace tv {
class Engine;
}

namespace tv::sound {

class PickupCues {
public:
    /// Sounds for the tagged objects ("MoneyBonus", "Package", "Check Point") that were shown
    /// near the player car last frame and are gone now.
    std::vector<Sound> update(const Engine& engine);
    static constexpr float kReach = 12.0f;   ///< metres from the car within which a vanishing counts

private:
    struct Watched {
        Ref<Object> object;
        Sound sound;
        bool near = false;
    };
    std::vector<Watched> watched_;
};

} // namespace tv::sound
