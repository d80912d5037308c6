// [SECTION] index: wind · scrape · clips
#include "sound/noises.h"

#include <algorithm>
#include <cmath>

namespace tv::sound {

namespace {
constexpr int kSubBlock = 64;
} // namespace

// [SECTION] wind

WindVoice::WindVoice(int rate) : rate_(rate) {
    level_.setTime(0.15f, static_cast<float>(rate));
    gust_.retune(0.23f, static_cast<float>(rate));
}

float WindVoice::levelAt(float speed) {
    // Nothing to hear at a walk, a rush by motorway speeds, loud past 200 km/h.
    const float x = std::clamp((speed - 4.0f) / 56.0f, 0.0f, 1.0f);
    return x * x;
}

void WindVoice::set(float speed, float gain) {
    speed_ = std::max(0.0f, speed);
    level_.target = std::clamp(gain, 0.0f, 1.0f) * levelAt(speed_);
}

void WindVoice::render(float* out, int frames) {
    if (level_.value < 1e-5f && level_.target == 0.0f) return;
    const float rate = static_cast<float>(rate_);
    for (int start = 0; start < frames; start += kSubBlock) {
        const int n = std::min(kSubBlock, frames - start);
        const float g = 1.0f + 0.25f * gust_.next();
        band_[0].tune((250.0f + 22.0f * speed_) * g, 0.8f, rate);
        band_[1].tune((400.0f + 30.0f * speed_) * g, 0.8f, rate);
        for (int i = 0; i < n; ++i) {
            const float l = level_.next();
            band_[0].process(noise_.next());
            band_[1].process(noise_.next());
            out[2 * (start + i)] += 0.9f * l * band_[0].band;
            out[2 * (start + i) + 1] += 0.9f * l * band_[1].band;
        }
        for (int i = 1; i < n; ++i) gust_.next();   // the gusts run at the sample rate too
        gust_.renormalise();
    }
}

// [SECTION] scrape

ScrapeVoice::ScrapeVoice(int rate) : rate_(rate) { level_.setTime(0.03f, static_cast<float>(rate)); }

void ScrapeVoice::set(float slideSpeed, float gain, float pan) {
    speed_ = std::max(0.0f, slideSpeed);
    pan_ = pan;
    level_.target = std::clamp(gain, 0.0f, 1.0f) * std::clamp(speed_ / 12.0f, 0.0f, 1.0f);
}

void ScrapeVoice::render(float* out, int frames) {
    if (level_.value < 1e-5f && level_.target == 0.0f) return;
    const float rate = static_cast<float>(rate_);
    float left = 0.7f, right = 0.7f;
    panGains(pan_, left, right);
    grind_.tune(900.0f + 70.0f * std::min(speed_, 30.0f), 1.6f, rate);
    squeak_.tune(2900.0f + 40.0f * std::min(speed_, 30.0f), 9.0f, rate);
    const float roughCoeff = OnePole::coefficient(35.0f, rate);
    for (int i = 0; i < frames; ++i) {
        const float l = level_.next();
        const float x = noise_.next();
        // Grinding comes in lumps: the noise's own slow wander sets how hard it bites.
        const float bite = 0.5f + 3.0f * std::fabs(rough_.process(noise_.next(), roughCoeff));
        grind_.process(x * bite);
        squeak_.process(x);
        const float v = l * (0.5f * grind_.band + 0.25f * squeak_.band);
        out[2 * i] += v * left;
        out[2 * i + 1] += v * right;
    }
}

// [SECTION] clips

namespace {
constexpr double kFadeSeconds = 0.004;   // the fades at a clip's start, stop and loop point
} // namespace

ClipVoice::ClipVoice(std::shared_ptr<const Clip> clip, float gain, float pitch, bool loop, float pan)
    : clip_(std::move(clip)), pitch_(pitch), pan_(pan), loop_(loop) {
    gain_.setTime(0.01f, static_cast<float>(clip_->rate));
    gain_.value = gain_.target = gain;
    finished_ = clip_->samples.size() < 4;
}

void ClipVoice::set(float gain, float pitch, bool paused) {
    gain_.target = gain;
    pitch_ = pitch;
    paused_ = paused;
}

void ClipVoice::stop() { stopping_ = true; }

void ClipVoice::render(float* out, int frames) {
    if (finished_) {
        if (stopping_) fade_ = 0.0f;
        return;
    }
    const auto& s = clip_->samples;
    const double n = static_cast<double>(s.size());
    const double fade = std::min(kFadeSeconds * clip_->rate, n / 4);
    const float fadeStep = static_cast<float>(1.0 / fade);
    float left = 0.7f, right = 0.7f;
    panGains(pan_, left, right);
    auto at = [&](double p) {
        const size_t a = static_cast<size_t>(p);
        const size_t b = std::min(a + 1, s.size() - 1);
        const float f = static_cast<float>(p - static_cast<double>(a));
        return s[a] + (s[b] - s[a]) * f;
    };
    for (int i = 0; i < frames; ++i) {
        // Fades in at the start and after a pause, out on a stop or a pause.
        const bool sounding = !stopping_ && !paused_;
        fade_ = sounding ? std::min(1.0f, fade_ + fadeStep) : std::max(0.0f, fade_ - fadeStep);
        if (fade_ <= 0.0f) {
            if (stopping_) finished_ = true;
            if (!sounding) return;   // paused: the place is held
        }
        float v = at(position_);
        if (loop_ && position_ >= n - fade) {
            // Across the loop point the end fades into the start.
            const float w = static_cast<float>((position_ - (n - fade)) / fade);
            v = v * (1.0f - w) + at(position_ - (n - fade)) * w;
        }
        v *= gain_.next() * fade_;
        out[2 * i] += v * left;
        out[2 * i + 1] += v * right;
        position_ += pitch_;   // clips are made at the mixer's rate
        if (position_ >= n - 1) {
            if (!loop_) {
                finished_ = true;   // the clip dies into silence on its own (its last samples fade)
                return;
            }
        }
        if (loop_ && position_ >= n) position_ -= n - fade;
    }
}

} // namespace tv::sound
