// The window's sound: SDL2 audio playing the scene's audio sources (by clip name, from the
// sounds of synth.h), the player car's engine and tyre squeal, and crash one-shots; the global
// audio pause holds everything. Without an audio device it stays silent.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/synth.h"

namespace tv {
class Engine;
}

namespace tv::front {

/// The sounds of the player car this frame.
struct CarSound {
    bool present = false;
    float rpm = 800.0f;
    float load = 0.0f;           ///< 0..1, how hard the engine works
    float squeal = 0.0f;         ///< 0..1, how hard the tyres slide
};

class Mixer {
public:
    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    ~Mixer();
    /// Opens the default device; false (one log line, silence from then on) when there is none.
    bool open();
    /// Mixes without a device: the caller takes the sound with mix() (tests, recordings).
    void openWithoutDevice(int rate);
    bool isOpen() const { return device_ != 0 || deviceless_; }
    /// Fills frames of interleaved stereo samples with the sound of the moment (the device's
    /// callback does this; call it directly only after openWithoutDevice).
    void mix(float* stereo, int frames);
    /// Follows the engine's audio sources, the car sounds and the pause once a frame.
    void update(const Engine& engine, const CarSound& car);
    void playOneShot(Sound sound, float volume);   ///< a crash and the like
    /// Made on first use; the music, long to make, is made on a thread of its own from the
    /// device's opening on, and is nullptr until it is there (its voice waits in silence).
    const Clip* clip(Sound sound);
    int rate() const { return rate_; }

private:
    struct Voice {
        const Clip* clip = nullptr;
        double position = 0;     // samples
        float volume = 1, pitch = 1;
        bool loop = false, paused = false, finished = false;
    };
    static void callback(void* self, Uint8* stream, int bytes);
    void lock();
    void unlock();

    SDL_AudioDeviceID device_ = 0;
    bool deviceless_ = false;
    int rate_ = 48000;
    std::map<Sound, std::unique_ptr<Clip>> clips_;
    std::future<Clip> music_;               // the music while it is being made
    // Keyed by the audio source (its address) and the real time of its last play().
    struct Key {
        const void* source;
        double startedAt;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, Voice> voices_;           // touched only under the device lock
    std::vector<Voice> oneShots_;
    bool masterPause_ = false;
    EngineVoice engine_;
    SquealVoice squeal_;
    std::vector<float> scratch_;
    std::map<std::string, bool> warned_;    // clip names without a sound, logged once
};

} // namespace tv::front
