// Small building blocks of the synthesis: noise, smoothing, filters and band-limited shapes.
// Everything runs per sample on floats, deterministically (no unseeded randomness).
#pragma once
#include <cmath>
#include <cstdint>

namespace tv::sound {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kTau = 6.28318531f;

/// A small deterministic noise source (a linear congruential generator).
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    float next() {   ///< -1..1
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
    float unit() { return 0.5f * (next() + 1.0f); }   ///< 0..1
};

/// A value that glides to its target over a time constant (no zipper noise, no clicks).
struct Smoothed {
    float value = 0.0f, target = 0.0f, k = 0.01f;
    void setTime(float seconds, float rate) { k = 1.0f - std::exp(-1.0f / (seconds * rate)); }
    float next() { return value += (target - value) * k; }
};

/// A one-pole low-pass filter.
struct OnePole {
    float y = 0.0f;
    float process(float x, float coefficient) { return y += coefficient * (x - y); }
    /// The coefficient for a cut-off frequency at a sample rate.
    static float coefficient(float hz, float rate) { return 1.0f - std::exp(-kTau * std::fmin(hz, 0.45f * rate) / rate); }
};

/// A state-variable filter (the trapezoidal form): low-, band- and high-pass at once, stable at
/// any cut-off below half the sample rate.
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.1f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    void tune(float hz, float q, float rate) {
        g = std::tan(kPi * std::fmin(hz, 0.45f * rate) / rate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float low = 0.0f, band = 0.0f;
    void process(float x) {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        low = v2;
    }
    float high(float x) const { return x - k * band - low; }
};

/// The polyBLEP correction of a step at phase 0 for a phase increment dt (band-limits saws and
/// squares).
inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

/// A band-limited sawtooth at phase 0..1 advancing dt a sample.
inline float blepSaw(float phase, float dt) { return 2.0f * phase - 1.0f - polyBlep(phase, dt); }

/// A band-limited square at phase 0..1 advancing dt a sample.
inline float blepSquare(float phase, float dt) {
    float v = phase < 0.5f ? 1.0f : -1.0f;
    v += polyBlep(phase, dt);
    float shifted = phase + 0.5f;
    if (shifted >= 1.0f) shifted -= 1.0f;
    return v - polyBlep(shifted, dt);
}

/// A sine oscillator by rotation (no sin() a sample); retune() keeps its phase.
struct SineOsc {
    float c = 1.0f, s = 0.0f, x = 1.0f, y = 0.0f;
    void retune(float hz, float rate) {
        c = std::cos(kTau * hz / rate);
        s = std::sin(kTau * hz / rate);
    }
    float next() {
        const float nx = c * x - s * y;
        y = s * x + c * y;
        x = nx;
        return y;
    }
    /// Holds the amplitude at 1 against rounding; call once a block.
    void renormalise() {
        const float m = 1.0f / std::sqrt(x * x + y * y);
        x *= m;
        y *= m;
    }
};

/// sin(2 pi phase) for a phase in 0..1, to about a thousandth (a parabola, refined once).
inline float fastSine(float phase) {
    const float t = 2.0f * phase - 1.0f;   // sin(2 pi p) = -sin(pi t)
    float y = 4.0f * t * (1.0f - std::fabs(t));
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

/// A raised-cosine pulse of unit height over [0, 1): smooth at both ends, so its spectrum falls
/// away fast and a train of them does not alias.
inline float raisedCosine(float t) {
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    const float p = t + 0.25f;   // cos(2 pi t) = sin(2 pi (t + 1/4))
    return 0.5f - 0.5f * fastSine(p >= 1.0f ? p - 1.0f : p);
}

/// Equal-power stereo gains for a pan of -1 (left) .. 1 (right).
inline void panGains(float pan, float& left, float& right) {
    const float a = (std::fmax(-1.0f, std::fmin(1.0f, pan)) + 1.0f) * 0.25f * kPi;
    left = std::cos(a);
    right = std::sin(a);
}

} // namespace tv::sound
