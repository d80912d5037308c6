// [SECTION] index: names · instruments · music · effects · live voices
#include "front/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tv::front {

namespace {
constexpr double kTau = 6.283185307179586;

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds a sound made by fn(t, sampleIndex) into the buffer from start for len seconds; with wrap
// the part past the end lands at the start (for loops).
template <class F> void addAt(std::vector<float>& buf, int rate, double start, double len, bool wrap, F&& fn) {
    const size_t n = static_cast<size_t>(len * rate);
    const size_t s0 = static_cast<size_t>(start * rate);
    for (size_t i = 0; i < n; ++i) {
        size_t at = s0 + i;
        if (at >= buf.size()) {
            if (!wrap) break;
            at %= buf.size();
        }
        buf[at] += static_cast<float>(fn(static_cast<double>(i) / rate));
    }
}

void normalize(std::vector<float>& buf, float peak) {
    float m = 0;
    for (float v : buf) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : buf) v *= peak / m;
}

double saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }
double square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0; }
} // namespace

// [SECTION] names

std::optional<Sound> soundForClip(std::string_view name) {
    // The clip name's words ("money_pickup", "MoneyPickup", "tyre squeal"), lower case.
    std::vector<std::string> words(1);
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool upperAfterLower = std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
        if (!std::isalnum(c) || upperAfterLower) {
            if (!words.back().empty()) words.emplace_back();
            if (!std::isalnum(c)) continue;
        }
        words.back() += static_cast<char>(std::tolower(c));
    }
    auto has = [&](std::initializer_list<const char*> list) {
        for (const std::string& w : words)
            for (const char* k : list)
                if (w == k || w == std::string(k) + "s") return true;   // a plural too
        return false;
    };
    if (has({"music", "song", "theme", "soundtrack"})) return Sound::Music;
    if (has({"checkpoint", "check", "gate"})) return Sound::Checkpoint;
    if (has({"pickup", "coin", "money", "bonus", "collect", "package"})) return Sound::Pickup;
    if (has({"crash", "hit", "collision", "impact"})) return Sound::Crash;
    if (has({"reward", "buy", "unlock", "purchase", "win"})) return Sound::Reward;
    if (has({"click", "button", "tap"})) return Sound::Click;
    if (has({"engine", "motor"})) return Sound::Engine;
    if (has({"squeal", "skid", "drift", "tyre", "tire"})) return Sound::Squeal;
    return std::nullopt;
}

float Noise::next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

// [SECTION] music

namespace {
// 8 bars at 112 beats a minute in A minor: Am F C G Am F G E, bass, pad, arpeggio and drums.
Clip music(int rate) {
    const double beat = 60.0 / 112.0;
    const int bars = 8;
    Clip c;
    c.rate = rate;
    c.samples.assign(static_cast<size_t>(bars * 4 * beat * rate), 0.0f);
    auto& b = c.samples;
    const int roots[bars] = {57, 53, 48, 55, 57, 53, 55, 52};          // A F C G A F G E
    const bool minor[bars] = {true, false, false, false, true, false, false, false};
    Noise noise;
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * 4 * beat;
        const int root = roots[bar];
        const int third = root + (minor[bar] ? 3 : 4), fifth = root + 7;
        // Pad: three detuned saws a chord tone, soft attack, filtered by averaging.
        for (int note : {root, third, fifth}) {
            const double f = noteHz(note);
            addAt(b, rate, t0, 4 * beat + 0.4, true, [&, f](double t) {
                double env = std::min(1.0, t / 0.35) * std::exp(-std::max(0.0, t - 4 * beat) * 8.0);
                double v = saw(f * t) + saw(f * 1.004 * t + 0.3) + saw(f * 0.996 * t + 0.6);
                return 0.028 * env * (v * 0.5 + std::sin(kTau * f * t));
            });
        }
        // Bass: eighth notes on the root, the octave on the offbeats of beats 2 and 4.
        for (int e = 0; e < 8; ++e) {
            const int note = root - 12 + ((e == 3 || e == 7) ? 12 : 0);
            const double f = noteHz(note);
            addAt(b, rate, t0 + e * beat / 2, beat / 2, true, [f](double t) {
                double env = std::exp(-t * 7.0);
                return 0.16 * env * (std::sin(kTau * f * t) + 0.35 * saw(f * t));
            });
        }
        // Arpeggio: sixteenth notes up and down the chord an octave higher.
        const int arp[8] = {root + 12, third + 12, fifth + 12, root + 24, fifth + 12, third + 12, root + 12, fifth};
        for (int s = 0; s < 16; ++s) {
            const double f = noteHz(arp[s % 8]);
            addAt(b, rate, t0 + s * beat / 4, beat / 4, true, [f](double t) {
                double env = std::exp(-t * 18.0);
                return 0.045 * env * (square(f * t) * 0.6 + std::sin(kTau * f * t));
            });
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hi-hat on every eighth.
        for (int q = 0; q < 4; ++q) {
            const double tb = t0 + q * beat;
            if (q % 2 == 0) {
                addAt(b, rate, tb, 0.35, true, [](double t) {
                    double f = 45.0 + 90.0 * std::exp(-t * 30.0);
                    return 0.45 * std::exp(-t * 9.0) * std::sin(kTau * f * t);
                });
            } else {
                addAt(b, rate, tb, 0.25, true, [&noise](double t) {
                    return std::exp(-t * 18.0) * (0.16 * noise.next() + 0.1 * std::sin(kTau * 185.0 * t));
                });
            }
            for (int h = 0; h < 2; ++h) {
                float prev = 0;
                addAt(b, rate, tb + h * beat / 2, 0.06, true, [&noise, &prev](double t) {
                    float n = noise.next();
                    float high = n - prev;   // a crude high-pass: the difference of two samples
                    prev = n;
                    return 0.05 * std::exp(-t * 60.0) * high;
                });
            }
        }
    }
    normalize(b, 0.8f);
    return c;
}
} // namespace

// [SECTION] effects

Clip synthesize(Sound sound, int rate) {
    if (sound == Sound::Music) return music(rate);
    Clip c;
    c.rate = rate;
    auto length = [&](double s) { c.samples.assign(static_cast<size_t>(s * rate), 0.0f); };
    Noise noise;
    switch (sound) {
    case Sound::Pickup:
        length(0.32);
        for (int i = 0; i < 2; ++i) {
            const double f = noteHz(i == 0 ? 88 : 95);
            addAt(c.samples, rate, i * 0.07, 0.25, false, [f](double t) {
                return std::exp(-t * 14.0) * (0.6 * std::sin(kTau * f * t) + 0.25 * square(f * t));
            });
        }
        break;
    case Sound::Checkpoint:
        length(0.9);
        for (int i = 0; i < 3; ++i) {
            const double f = noteHz(84 + (i == 1 ? 4 : i == 2 ? 7 : 0));
            addAt(c.samples, rate, i * 0.09, 0.7, false, [f](double t) {
                double env = std::exp(-t * 5.0);
                return env * (0.5 * std::sin(kTau * f * t) + 0.2 * std::sin(kTau * 2.76 * f * t) * std::exp(-t * 9.0));
            });
        }
        break;
    case Sound::Crash:
        // A body panel struck: a low thud, the crunch of bent metal (noise bursts), and the
        // panel ringing at inharmonic partials that die away at their own rates.
        length(0.9);
        {
            float low = 0, high = 0, prev = 0;
            addAt(c.samples, rate, 0, 0.9, false, [&](double t) {
                const float n = noise.next();
                low += 0.15f * (n - low);
                high = 0.7f * (high + n - prev);   // the top of the noise: grit and scraping
                prev = n;
                const double crunch = std::exp(-t * 9.0) * (0.55 + 0.45 * std::sin(kTau * 23.0 * t));
                return std::exp(-t * 8.0) * 0.8 * low + 0.5 * crunch * high +
                       0.45 * std::exp(-t * 14.0) * std::sin(kTau * (55.0 + 45.0 * std::exp(-t * 18.0)) * t);
            });
            static constexpr double partials[][3] = {
                // frequency (Hz), loudness, decay (1/s)
                {587.0, 0.42, 6.0}, {1021.0, 0.36, 7.5}, {1693.0, 0.28, 9.0}, {2457.0, 0.2, 11.0}, {3389.0, 0.12, 14.0}};
            for (auto& p : partials)
                addAt(c.samples, rate, 0.004, 0.85, false, [&p](double t) {
                    // Two modes a few hertz apart beat, as a real panel's do.
                    return p[1] * std::exp(-t * p[2]) * (0.7 * std::sin(kTau * p[0] * t) + 0.3 * std::sin(kTau * (p[0] + 4.0) * t));
                });
        }
        break;
    case Sound::Click:
        length(0.05);
        addAt(c.samples, rate, 0, 0.05, false, [](double t) { return 0.5 * std::exp(-t * 90.0) * std::sin(kTau * 1400.0 * t); });
        break;
    case Sound::Reward:
        length(0.9);
        for (int i = 0; i < 4; ++i) {
            const double f = noteHz(72 + (i == 1 ? 4 : i == 2 ? 7 : i == 3 ? 12 : 0));
            addAt(c.samples, rate, i * 0.1, 0.5, false, [f](double t) {
                return std::exp(-t * 6.0) * (0.45 * std::sin(kTau * f * t) + 0.15 * square(f * t));
            });
        }
        break;
    default:
        break;
    }
    normalize(c.samples, 0.7f);
    return c;
}

// [SECTION] live voices

void EngineVoice::render(float* out, int frames, int rate) {
    // Two firings a turn of a four-cylinder engine.
    const float target = std::max(rpm_, 300.0f) / 60.0f * 2.0f;
    const float k = 1.0f - std::exp(-1.0f / (0.02f * rate));   // 20 ms smoothing
    for (int i = 0; i < frames; ++i) {
        freq_ += (target - freq_) * k;
        gain_ += (targetGain_ - gain_) * k;
        phase_ += freq_ / rate;
        if (phase_ > 1e6) phase_ -= 1e6;
        double p = phase_ - std::floor(phase_);
        double pulse = p < 0.18 ? 1.0 - p / 0.18 : -0.22;
        double v = 0.7 * pulse + 0.3 * std::sin(kTau * phase_ * 0.5) + 0.25 * std::sin(kTau * phase_ * 2.0) +
                   0.12 * load_ * noise_.next();
        // Two low-pass poles that open with the revs.
        float cut = std::min(0.9f, (freq_ * 6.0f + 300.0f) / rate * 6.2832f);
        low_ += cut * (static_cast<float>(v) - low_);
        low2_ += cut * (low_ - low2_);
        out[i] += gain_ * low2_;
    }
}

void SquealVoice::render(float* out, int frames, int rate) {
    const float k = 1.0f - std::exp(-1.0f / (0.04f * rate));
    // A two-pole band-pass around 1.3 kHz over the noise.
    const float f = 2.0f * std::sin(3.14159f * 1300.0f / rate), q = 0.08f;
    for (int i = 0; i < frames; ++i) {
        gain_ += (targetGain_ - gain_) * k;
        if (gain_ < 1e-4f && targetGain_ == 0.0f) {
            gain_ = 0;
            continue;
        }
        float n = noise_.next();
        bp2_ += f * bp1_;
        float hp = n - bp2_ - q * bp1_;
        bp1_ += f * hp;
        wobble_ += 6.0 / rate;
        phase_ += (880.0 + 60.0 * std::sin(kTau * wobble_)) / rate;
        if (phase_ > 1e6) phase_ -= 1e6;
        out[i] += gain_ * (0.5f * bp1_ + 0.25f * static_cast<float>(std::sin(kTau * phase_)));
    }
}

} // namespace tv::front
