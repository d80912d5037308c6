// A run's sound written to a WAV file at game time: after each frame, the samples of that
// frame's share of the clock, so the same script gives the same file whatever the machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/scene_sound.h"
#include "sound/wav_file.h"

namespace tv {
class Engine;
}

namespace tv::sound {

class SoundRecording {
public:
    explicit SoundRecording(int rate = 48000) : sound_(rate) {}
    /// Opens the file before the run without changing it; false with a sentence in error when it cannot be written.
    bool reserve(const std::string& file, std::string& error) { return wav_.reserve(file, error); }
    /// Gives a reserved file back as it was (a run that does not start).
    void abandon() { wav_.abandon(); }
    /// Starts recording into the reserved file; false with a sentence in error when it cannot.
    bool start(std::string& error) { return wav_.start(sound_.rate(), error); }
    /// Creates the file and starts; false with a sentence in error when it cannot be written.
    bool open(const std::string& file, std::string& error) { return wav_.open(file, sound_.rate(), error); }
    /// Follows the frame just run and writes its samples (up to the engine's unscaled clock).
    void frame(const Engine& engine);
    /// Completes the file; false with a sentence in error when it could not be written whole.
    bool close(std::string& error) { return wav_.close(error); }
    std::uint64_t frames() const { return written_; }
    SceneSound& sound() { return sound_; }

private:
    SceneSound sound_;
    WavWriter wav_;
    std::uint64_t written_ = 0;
    bool reported_ = false;   // the failed write's log line is given once
    std::vector<float> buffer_;
};

} // namespace tv::sound
