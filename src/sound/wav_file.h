// A WAV file written as the sound is made: 16-bit stereo PCM, its header completed on close.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace tv::sound {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();
    /// Creates the file; false with a sentence in error when it cannot be written.
    bool open(const std::string& file, int rate, std::string& error);
    /// Appends frames of interleaved stereo samples (-1..1; beyond is held at full scale).
    bool write(const float* stereo, int frames);
    /// Completes the header and closes; false when the file could not be finished.
    bool close(std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t frames() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    std::string name_;
    int rate_ = 48000;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
};

} // namespace tv::sound
