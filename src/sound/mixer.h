// The mix: every voice rendered into one stereo bus, the quietest dropped (with a fade) when
// more sound than the voice budget allows, a look-ahead limiter so that nothing ever clips,
// and the global pause. It runs on the thread that calls render() (the game's main thread).
#pragma once
#include <memory>
#include <vector>

#include "sound/voice.h"

namespace tv::sound {

/// Holds the bus under a ceiling: the gain falls ahead of a peak (a short look-ahead) and
/// recovers slowly, so loud moments duck smoothly instead of cracking.
class Limiter {
public:
    explicit Limiter(int rate, float ceiling = 0.89f);
    void process(float* stereo, int frames);   ///< in place
    float ceiling() const { return ceiling_; }
    float gain() const { return gain_; }       ///< the gain applied now (1: untouched)

private:
    float ceiling_;
    int lookahead_;
    std::vector<float> delay_;      // interleaved stereo, lookahead_ frames
    std::vector<float> need_;       // the gain each delayed frame needs
    int head_ = 0;
    int ducking_ = 0;               // frames in the window that need less than 1
    float gain_ = 1.0f, release_ = 0.0f;
};

class Mixer {
public:
    explicit Mixer(int rate, int budget = 24);
    int rate() const { return rate_; }
    /// Adds a voice; the mixer keeps it until it finishes or is removed.
    Voice* add(std::unique_ptr<Voice> voice);
    /// Lets a voice go after a short fade.
    void remove(Voice* voice);
    /// Fills frames of interleaved stereo (overwrites).
    void render(float* stereo, int frames);
    void setPaused(bool paused) { paused_ = paused; }   ///< everything holds (after a short fade)
    void setVolume(float volume) { volume_ = volume; }  ///< of the whole mix
    int budget() const { return budget_; }
    void setBudget(int voices) { budget_ = voices; }
    size_t voiceCount() const { return slots_.size(); }
    int renderedLastBlock() const { return rendered_; } ///< voices heard in the last block
    const Limiter& limiter() const { return limiter_; }

private:
    struct Slot {
        std::unique_ptr<Voice> voice;
        float fade = 1.0f;      // 0..1, the budget's and removal's fade
        bool heard = true;      // within the budget
        bool leaving = false;   // removed: fades, then goes
    };
    int rate_;
    int budget_;
    std::vector<Slot> slots_;
    std::vector<float> scratch_, bus_;
    Limiter limiter_;
    bool paused_ = false;
    float pauseFade_ = 1.0f, volume_ = 1.0f;
    int rendered_ = 0;
};

} // namespace tv::sound
