// A WAV file written as the sound is made: 16-bit stereo PCM, its header completed on close.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tv::sound {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();
    /// Opens the file for writing (creating it when missing) without changing it yet; false
    /// with a sentence in error when it cannot be written.
    bool reserve(const std::string& file, std::string& error);
    /// Gives a reserved file back untouched, removing it when reserve() created it.
    void abandon();
    /// Empties the reserved file and writes the header; false with a sentence when it cannot.
    bool start(int rate, std::string& error);
    /// reserve() and start() at once.
    bool open(const std::string& file, int rate, std::string& error);
    /// Appends frames of interleaved stereo samples (-1..1; beyond is held at full scale).
    /// False once a write has failed: the rest is not written.
    bool write(const float* stereo, int frames);
    /// Completes the header and closes; false when the file could not be finished.
    bool close(std::string& error);
    bool isOpen() const { return started_; }
    std::uint64_t frames() const { return frames_; }
    /// The system's reason for the first failed write ("No space left on device"), empty while none.
    std::string failure() const;

private:
    bool flush();
    bool put(const unsigned char* data, size_t length, long long offset = -1);

    int fd_ = -1;
    bool created_ = false;
    bool regular_ = false;
    bool started_ = false;
    std::string name_;
    int rate_ = 48000;
    std::uint64_t frames_ = 0;
    int errno_ = 0;   // of the first failed write, 0 while none failed
    std::vector<unsigned char> buffer_;
};

} // namespace tv::sound
