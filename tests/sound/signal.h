// Measures on rendered sound for the sound tests: energy at a frequency, orders of an engine,
// the loudest frequency in a band, and clicks.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace soundtest {

/// Energy of x[from, to) at hz (a Hann-windowed Goertzel filter), per sample.
inline double energyAt(const std::vector<float>& x, double hz, int rate, size_t from = 0, size_t to = 0) {
    if (to == 0 || to > x.size()) to = x.size();
    const double k = 2.0 * std::cos(6.283185307179586 * hz / rate);
    double s1 = 0, s2 = 0;
    const double n = static_cast<double>(to - from);
    for (size_t i = from; i < to; ++i) {
        const double w = 0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i - from) / (n - 1));
        const double s = x[i] * w + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / n;
}

inline double decibels(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

/// The frequency with the most energy between lo and hi, searched in steps.
inline double loudestBetween(const std::vector<float>& x, int rate, double lo, double hi, double step) {
    double best = lo, most = -1;
    for (double f = lo; f <= hi; f += step)
        if (double e = energyAt(x, f, rate); e > most) most = e, best = f;
    return best;
}

inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = 0) {
    if (to == 0 || to > x.size()) to = x.size();
    double s = 0;
    for (size_t i = from; i < to; ++i) s += x[i] * x[i];
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

/// The worst click: the largest jump of a sample's second difference over the typical one of the
/// 10 ms around it (a smooth sound stays near 1..10; a step or a cut-off sound stands far out).
/// Only jumps of at least minJump count.
inline double worstClick(const std::vector<float>& x, int rate, float minJump = 0.02f) {
    const size_t n = x.size();
    if (n < 3) return 0;
    std::vector<float> d(n, 0.0f);
    for (size_t i = 2; i < n; ++i) d[i] = std::fabs(x[i] - 2 * x[i - 1] + x[i - 2]);
    const size_t half = static_cast<size_t>(0.005 * rate);
    double worst = 0;
    double sum = 0;   // a running mean of |d| over the window
    size_t lo = 0, hi = 0;
    for (size_t i = 2; i < n; ++i) {
        while (hi < std::min(n, i + half)) sum += d[hi++];
        while (lo + half < i) sum -= d[lo++];
        if (d[i] < minJump) continue;
        const double mean = (sum - d[i]) / static_cast<double>(std::max<size_t>(1, hi - lo - 1));
        worst = std::max(worst, d[i] / std::max(mean, 1e-4));
    }
    return worst;
}

/// One channel of a 16-bit stereo WAV file as floats (empty when it cannot be read).
inline std::vector<float> readWavChannel(const std::string& file, int channel, int* rate = nullptr) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    if (bytes.size() < 44) return out;
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    if (rate) *rate = static_cast<int>(u32(24));
    const size_t frames = std::min<size_t>(u32(40), bytes.size() - 44) / 4;
    out.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const size_t at = 44 + 4 * i + 2 * static_cast<size_t>(channel);
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
        out[i] = static_cast<float>(v) / 32767.0f;
    }
    return out;
}

} // namespace soundtest
