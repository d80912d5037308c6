// The game's own sounds, made by code: the music loop, the pickup and checkpoint chimes, a
// crash, a click and a reward fanfare, and the live engine and tyre-squeal voices.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tv::front {

/// The sounds the window can make.
enum class Sound { Music, Pickup, Checkpoint, Crash, Click, Reward, Engine, Squeal };

/// Which sound an audio source's clip name asks for (by the words in it, any case, split at
/// spaces, underscores and lower-to-upper changes), if any.
std::optional<Sound> soundForClip(std::string_view clipName);

/// A mono sound, samples in -1..1.
struct Clip {
    std::vector<float> samples;
    int rate = 48000;
    double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

/// Makes one of the recorded sounds (not Engine or Squeal, which are live voices). The music
/// is a seamless loop: its end runs on into its start.
Clip synthesize(Sound sound, int rate);

/// A small deterministic noise source.
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    float next();   ///< -1..1
};

/// The engine of a car: a rough pulse at the firing rate of the revs, brighter under load.
class EngineVoice {
public:
    void set(float rpm, float load, float gain) { rpm_ = rpm, load_ = load, targetGain_ = gain; }
    void render(float* mono, int frames, int rate);   ///< adds into mono
private:
    float rpm_ = 800, load_ = 0, targetGain_ = 0, gain_ = 0, freq_ = 27;
    double phase_ = 0;
    float low_ = 0, low2_ = 0;
    Noise noise_;
};

/// Tyres sliding: a resonant hiss with a wavering tone.
class SquealVoice {
public:
    void set(float gain) { targetGain_ = gain; }
    void render(float* mono, int frames, int rate);
private:
    float targetGain_ = 0, gain_ = 0;
    double phase_ = 0, wobble_ = 0;
    float bp1_ = 0, bp2_ = 0;
    Noise noise_{0x1234567u};
};

} // namespace tv::front
