#include "sound/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace tv::sound {

namespace {
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// The 44-byte header of a PCM file of that many frames.
void header(unsigned char* h, int rate, std::uint64_t frames) {
    const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * 4, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);                                        // PCM
    put16(h + 22, 2);                                        // stereo
    put32(h + 24, static_cast<std::uint32_t>(rate));
    put32(h + 28, static_cast<std::uint32_t>(rate) * 4);     // bytes a second
    put16(h + 32, 4);                                        // bytes a frame
    put16(h + 34, 16);                                       // bits a sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
}
} // namespace

WavWriter::~WavWriter() {
    std::string ignored;
    close(ignored);
}

bool WavWriter::open(const std::string& file, int rate, std::string& error) {
    file_ = std::fopen(file.c_str(), "wb");
    if (!file_) {
        error = file + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    name_ = file;
    rate_ = rate;
    frames_ = 0;
    failed_ = false;
    unsigned char h[44];
    header(h, rate_, 0);
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    return true;
}

bool WavWriter::write(const float* stereo, int frames) {
    if (!file_ || failed_) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(frames) * 4);
    for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) {
        const float v = std::clamp(stereo[i], -1.0f, 1.0f);
        put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(v * 32767.0f))));
    }
    failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
    frames_ += static_cast<std::uint64_t>(frames);
    return !failed_;
}

bool WavWriter::close(std::string& error) {
    if (!file_) return true;
    unsigned char h[44];
    header(h, rate_, frames_);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) error = name_ + ": the sound could not be written whole (" + std::strerror(errno) + ")";
    return ok;
}

} // namespace tv::sound
