// The game's short recorded-style sounds, made by code at first use: the pickup and checkpoint
// chimes, a click, a reward fanfare, a crash and a light knock.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace tv::sound {

/// The sounds an audio source's clip can name, and the car sounds the scene makes itself.
enum class Sound { Music, Pickup, Checkpoint, Crash, Knock, Click, Reward, Engine, Squeal };

/// Which sound an audio source's clip name asks for (by the words in it, any case, split at
/// spaces, underscores and lower-to-upper changes), if any.
std::optional<Sound> soundForClip(std::string_view clipName);

/// A mono sound, samples in -1..1.
struct Clip {
    std::vector<float> samples;
    int rate = 48000;
    float peak = 0.0f;   ///< the largest sample's size
    double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

/// Makes one of the clip sounds (Pickup, Checkpoint, Crash, Knock, Click, Reward; the others
/// are live voices and give an empty clip).
Clip synthesizeClip(Sound sound, int rate);

} // namespace tv::sound
