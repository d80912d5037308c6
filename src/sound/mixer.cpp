// [SECTION] index: limiter · voices · mixing
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace tv::sound {

// [SECTION] limiter

Limiter::Limiter(int rate, float ceiling)
    : ceiling_(ceiling), lookahead_(std::max(8, static_cast<int>(0.003 * rate))),
      delay_(static_cast<size_t>(lookahead_) * 2, 0.0f), need_(static_cast<size_t>(lookahead_), 1.0f) {
    release_ = 1.0f - std::exp(-1.0f / (0.15f * static_cast<float>(rate)));
}

void Limiter::process(float* io, int frames) {
    // Each frame's need (the gain that keeps it under the ceiling) is known a look-ahead before
    // it plays. The gain may fall only as fast as reaches every need in the window by the time
    // its frame plays (a straight ramp), and recovers slowly when nothing ahead asks for less.
    for (int i = 0; i < frames; ++i) {
        const float inL = io[2 * i], inR = io[2 * i + 1];
        const float peak = std::max(std::fabs(inL), std::fabs(inR));
        const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        const size_t h = static_cast<size_t>(head_);
        float next = gain_ + (1.0f - gain_) * release_;
        if (ducking_ > 0 || need < 1.0f) {
            for (int k = 0; k < lookahead_; ++k) {
                const float n = need_[(h + static_cast<size_t>(k)) % static_cast<size_t>(lookahead_)];
                if (n < 1.0f) next = std::min(next, gain_ + (n - gain_) / static_cast<float>(k + 1));
            }
            if (need < 1.0f) next = std::min(next, gain_ + (need - gain_) / static_cast<float>(lookahead_ + 1));
        }
        gain_ = next;
        // The frame leaving now, under the gain; as a last guard never beyond the ceiling.
        io[2 * i] = std::clamp(delay_[2 * h] * gain_, -ceiling_, ceiling_);
        io[2 * i + 1] = std::clamp(delay_[2 * h + 1] * gain_, -ceiling_, ceiling_);
        delay_[2 * h] = inL;
        delay_[2 * h + 1] = inR;
        ducking_ += (need < 1.0f ? 1 : 0) - (need_[h] < 1.0f ? 1 : 0);
        need_[h] = need;
        head_ = (head_ + 1) % lookahead_;
    }
}

// [SECTION] voices

Mixer::Mixer(int rate, int budget) : rate_(rate), budget_(budget), limiter_(rate) {}

Voice* Mixer::add(std::unique_ptr<Voice> voice) {
    Voice* v = voice.get();
    slots_.push_back({std::move(voice), 0.0f, true, false});
    return v;
}

void Mixer::remove(Voice* voice) {
    for (Slot& s : slots_)
        if (s.voice.get() == voice) s.leaving = true;
}

// [SECTION] mixing

void Mixer::render(float* out, int frames) {
    const size_t samples = static_cast<size_t>(frames) * 2;
    bus_.assign(samples, 0.0f);
    scratch_.resize(samples);
    const float fadeStep = static_cast<float>(frames) / (0.01f * static_cast<float>(rate_));   // 10 ms fades
    const float pauseFrom = pauseFade_;
    pauseFade_ = paused_ ? std::max(0.0f, pauseFade_ - fadeStep) : std::min(1.0f, pauseFade_ + fadeStep);
    rendered_ = 0;
    if (pauseFrom > 0.0f || pauseFade_ > 0.0f) {
        // The budget: the loudest voices are heard; the rest fade out and wait.
        std::vector<std::pair<float, size_t>> order;
        for (size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i].leaving) order.push_back({slots_[i].voice->loudness(), i});
        std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
        for (Slot& s : slots_) s.heard = false;
        for (size_t k = 0; k < order.size() && static_cast<int>(k) < budget_; ++k) slots_[order[k].second].heard = true;
        for (Slot& s : slots_) {
            const float from = s.fade;
            const float to = s.heard && !s.leaving ? std::min(1.0f, from + fadeStep) : std::max(0.0f, from - fadeStep);
            s.fade = to;
            if (from <= 0.0f && to <= 0.0f) continue;
            std::fill(scratch_.begin(), scratch_.end(), 0.0f);
            s.voice->render(scratch_.data(), frames);
            ++rendered_;
            for (int i = 0; i < frames; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(frames);
                const float g = (from + (to - from) * t) * (pauseFrom + (pauseFade_ - pauseFrom) * t);
                bus_[2 * static_cast<size_t>(i)] += g * scratch_[2 * static_cast<size_t>(i)];
                bus_[2 * static_cast<size_t>(i) + 1] += g * scratch_[2 * static_cast<size_t>(i) + 1];
            }
        }
        std::erase_if(slots_, [](const Slot& s) { return s.voice->finished() || (s.leaving && s.fade <= 0.0f); });
    }
    for (size_t i = 0; i < samples; ++i) bus_[i] *= volume_;
    limiter_.process(bus_.data(), frames);
    std::copy(bus_.begin(), bus_.end(), out);
}

} // namespace tv::sound
