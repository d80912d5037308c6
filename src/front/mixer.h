// The window's sound device: SDL2 audio fed from the game's main thread. Each frame the
// scene's sound renders what keeps the device's queue a little ahead, so no audio thread of
// ours runs (the same in a browser, where SDL drives the device from the main loop). Without an
// audio device the game runs silent.
#pragma once
#include <SDL.h>

#include <vector>

namespace tv::sound {
class SceneSound;
}

namespace tv::front {

class AudioOut {
public:
    AudioOut() = default;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;
    ~AudioOut();
    /// Opens the default device; false (one log line, silence from then on) when there is none.
    bool open();
    bool isOpen() const { return device_ != 0; }
    int rate() const { return rate_; }
    /// Renders and queues what keeps the device about kAheadSeconds ahead.
    void pump(sound::SceneSound& sound);
    static constexpr double kAheadSeconds = 0.09;

private:
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
    std::vector<float> buffer_;
};

} // namespace tv::front
