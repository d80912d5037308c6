/*
 * Writes a WAV file in two stages: reserve() opens the file without altering it, and start()
 * empties it and buffers a header of zero frames. write() then turns samples into 16-bit values
 * that leave in blocks of 64 KiB through flush() and put(), and close() writes the header again
 * with the final count. The first failed write is kept in errno_, and from then on put() does
 * nothing, so close() can still report it.
 */
#include "sound/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv::sound {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;

// Shifts put the low byte first, as WAV needs, whatever the machine's byte order.
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// The 44-byte header of a PCM file of that many frames.
void header(unsigned char* h, int rate, std::uint64_t frames) {
    // The limit leaves room for the 36 added below, which would otherwise wrap past 32 bits. One
    // second at 48000 gives 192000 here and 192036 in the RIFF size.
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
    if (started_) close(ignored);
    else abandon();
}

bool WavWriter::reserve(const std::string& file, std::string& error) {
    abandon();
    // Created here only when missing, so that giving it back can remove exactly what was made.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // True only when the exclusive open made the file; abandon() unlinks on this, so a file that
    // was there before stays in place.
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = file + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    name_ = file;
    return true;
}

void WavWriter::abandon() {
    if (fd_ < 0 || started_) return;
    ::close(fd_);
    fd_ = -1;
    if (created_) ::unlink(name_.c_str());
    created_ = false;
}

bool WavWriter::start(int rate, std::string& error) {
    if (fd_ < 0) {
        error = "no file to write";
        return false;
    }
    // Devices and pipes can't be cut to length, so they skip this. On failure started_ stays false
    // and the reservation can still be abandoned.
    if (regular_ && ::ftruncate(fd_, 0) != 0) {
        error = name_ + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    started_ = true;
    rate_ = rate;
    frames_ = 0;
    errno_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    unsigned char h[44];
    header(h, rate_, 0);
    buffer_.insert(buffer_.end(), h, h + sizeof h);
    return true;
}

bool WavWriter::open(const std::string& file, int rate, std::string& error) {
    return reserve(file, error) && start(rate, error);
}

bool WavWriter::put(const unsigned char* data, size_t length, long long offset) {
    while (length > 0 && errno_ == 0) {
        // A negative offset appends at the file position; pwrite leaves that position alone.
        // Either may take only part of the data, hence the loop.
        ssize_t n = offset < 0 ? ::write(fd_, data, length) : ::pwrite(fd_, data, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
        } else if (n == 0) {
            // Counts as a failure, since retrying a write that takes nothing could loop for ever.
            errno_ = EIO;
        } else {
            data += n;
            length -= static_cast<size_t>(n);
            if (offset >= 0) offset += n;
        }
    }
    return errno_ == 0;
}

bool WavWriter::flush() {
    bool ok = put(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool WavWriter::write(const float* stereo, int frames) {
    if (!started_ || errno_ != 0) return false;
    for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) {
        const float v = std::clamp(stereo[i], -1.0f, 1.0f);
        unsigned char sample[2];
        // 1.0 becomes 32767 and -1.0 becomes -32767; the clamp keeps louder samples from wrapping
        // round.
        put16(sample, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(v * 32767.0f))));
        buffer_.insert(buffer_.end(), sample, sample + 2);
        if (buffer_.size() >= kBufferBytes && !flush()) return false;
    }
    frames_ += static_cast<std::uint64_t>(frames);
    return true;
}

std::string WavWriter::failure() const { return errno_ ? std::strerror(errno_) : std::string(); }

bool WavWriter::close(std::string& error) {
    if (!started_) {
        abandon();
        return true;
    }
    // Samples go out before the header is rewritten; if this fails, put() skips the header too.
    flush();
    unsigned char h[44];
    header(h, rate_, frames_);
    put(h, sizeof h, 0);
    if (::close(fd_) != 0 && errno_ == 0) errno_ = errno;
    fd_ = -1;
    started_ = false;
    created_ = false;
    if (errno_ == 0) return true;
    error = name_ + ": the sound could not be written whole (" + std::strerror(errno_) + ")";
    return false;
}

} // namespace tv::sound
