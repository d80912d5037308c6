// [SECTION] index: helpers · names · clips
#include "sound/clips.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "sound/dsp.h"

namespace tv::sound {

// [SECTION] helpers

namespace {
constexpr double kTwoPi = 6.283185307179586;

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds a sound made by fn(t) into the buffer from start for len seconds.
template <class F> void addAt(std::vector<float>& buf, int rate, double start, double len, bool, F&& fn) {
    const size_t n = static_cast<size_t>(len * rate);
    const size_t s0 = static_cast<size_t>(start * rate);
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) buf[s0 + i] += static_cast<float>(fn(static_cast<double>(i) / rate));
}

void normalize(std::vector<float>& buf, float peak) {
    float m = 0;
    for (float v : buf) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : buf) v *= peak / m;
}

// A clip starts from silence and dies into it within a couple of milliseconds at each end.
void fadeEnds(std::vector<float>& buf, int rate) {
    const size_t n = std::min(buf.size() / 2, static_cast<size_t>(0.002 * rate));
    for (size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        buf[i] *= g;
        buf[buf.size() - 1 - i] *= g;
    }
}

// A square's steps rounded off by a few harmonics: no aliasing at any note.
double square(double phase) {
    double s = 0;
    for (int k = 1; k <= 7; k += 2) s += std::sin(kTwoPi * k * phase) / k;
    return s * 4.0 / 3.14159265358979;
}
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
    if (has({"knock", "bump", "thud"})) return Sound::Knock;
    if (has({"reward", "buy", "unlock", "purchase", "win"})) return Sound::Reward;
    if (has({"click", "button", "tap"})) return Sound::Click;
    if (has({"engine", "motor"})) return Sound::Engine;
    if (has({"squeal", "skid", "drift", "tyre", "tire"})) return Sound::Squeal;
    return std::nullopt;
}

// [SECTION] clips

Clip synthesizeClip(Sound sound, int rate) {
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
                return std::exp(-t * 14.0) * (0.6 * std::sin(kTwoPi * f * t) + 0.25 * square(f * t));
            });
        }
        break;
    case Sound::Checkpoint:
        length(0.9);
        for (int i = 0; i < 3; ++i) {
            const double f = noteHz(84 + (i == 1 ? 4 : i == 2 ? 7 : 0));
            addAt(c.samples, rate, i * 0.09, 0.7, false, [f](double t) {
                double env = std::exp(-t * 5.0);
                return env * (0.5 * std::sin(kTwoPi * f * t) + 0.2 * std::sin(kTwoPi * 2.76 * f * t) * std::exp(-t * 9.0));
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
                const double crunch = std::exp(-t * 9.0) * (0.55 + 0.45 * std::sin(kTwoPi * 23.0 * t));
                return std::exp(-t * 8.0) * 0.8 * low + 0.5 * crunch * high +
                       0.45 * std::exp(-t * 14.0) * std::sin(kTwoPi * (55.0 + 45.0 * std::exp(-t * 18.0)) * t);
            });
            static constexpr double partials[][3] = {
                // frequency (Hz), loudness, decay (1/s)
                {587.0, 0.42, 6.0}, {1021.0, 0.36, 7.5}, {1693.0, 0.28, 9.0}, {2457.0, 0.2, 11.0}, {3389.0, 0.12, 14.0}};
            for (auto& p : partials)
                addAt(c.samples, rate, 0.004, 0.85, false, [&p](double t) {
                    // Two modes a few hertz apart beat, as a real panel's do.
                    return p[1] * std::exp(-t * p[2]) * (0.7 * std::sin(kTwoPi * p[0] * t) + 0.3 * std::sin(kTwoPi * (p[0] + 4.0) * t));
                });
        }
        break;
    case Sound::Knock:
        // A light knock: a dull thud of the body, no ringing metal.
        length(0.35);
        {
            float low = 0;
            addAt(c.samples, rate, 0, 0.35, false, [&](double t) {
                low += 0.08f * (noise.next() - low);
                return std::exp(-t * 22.0) * (1.4 * low + 0.6 * std::sin(kTwoPi * (70.0 + 60.0 * std::exp(-t * 40.0)) * t));
            });
        }
        break;
    case Sound::Click:
        length(0.05);
        addAt(c.samples, rate, 0, 0.05, false, [](double t) { return 0.5 * std::exp(-t * 90.0) * std::sin(kTwoPi * 1400.0 * t); });
        break;
    case Sound::Reward:
        length(0.9);
        for (int i = 0; i < 4; ++i) {
            const double f = noteHz(72 + (i == 1 ? 4 : i == 2 ? 7 : i == 3 ? 12 : 0));
            addAt(c.samples, rate, i * 0.1, 0.5, false, [f](double t) {
                return std::exp(-t * 6.0) * (0.45 * std::sin(kTwoPi * f * t) + 0.15 * square(f * t));
            });
        }
        break;
    default:
        break;
    }
    normalize(c.samples, 0.7f);
    fadeEnds(c.samples, rate);
    for (float v : c.samples) c.peak = std::max(c.peak, std::fabs(v));
    return c;
}

} // namespace tv::sound
