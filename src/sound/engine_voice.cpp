// [SECTION] index: firing plans · state · pulses · rendering
#include "sound/engine_voice.h"

#include <algorithm>
#include <cmath>

namespace tv::sound {

// [SECTION] firing plans

std::vector<int> usualFiringOrder(EngineDescription::Layout layout, int n, bool crossPlane) {
    using L = EngineDescription::Layout;
    // Cylinders are numbered bank by bank: 1..n/2 on the first bank of a V or a boxer.
    if (layout == L::Inline) {
        // The numbers in these lists are cylinder numbers from 1, so a list must name 1..n once; a
        // size with no case breaks out to the general rule below.
        switch (n) {
        case 3: return {1, 2, 3};
        case 4: return {1, 3, 4, 2};
        case 5: return {1, 2, 4, 5, 3};
        case 6: return {1, 5, 3, 6, 2, 4};
        case 8: return {1, 6, 2, 5, 8, 3, 7, 4};
        default: break;
        }
    } else if (layout == L::V) {
        switch (n) {
        case 6: return {1, 4, 2, 5, 3, 6};
        case 8: return crossPlane ? std::vector<int>{1, 5, 4, 2, 6, 3, 7, 8} : std::vector<int>{1, 5, 3, 7, 4, 8, 2, 6};
        case 10: return {1, 6, 5, 10, 2, 7, 3, 8, 4, 9};
        case 12: return {1, 7, 5, 11, 3, 9, 6, 12, 2, 8, 4, 10};
        default: break;
        }
    } else {
        switch (n) {
        case 4: return {1, 3, 2, 4};
        case 6: return {1, 6, 2, 4, 3, 5};
        default: break;
        }
    }
    // Anything else fires its banks in turn (or its cylinders in a row).
    std::vector<int> order;
    // An odd count gives the first bank the extra cylinder: five in a V make half 3, and the loop
    // below yields 1, 4, 2, 5, 3.
    const int half = (n + 1) / 2;
    if (layout == L::Inline) {
        for (int c = 1; c <= n; ++c) order.push_back(c);
    } else {
        for (int i = 0; i < half; ++i) {
            order.push_back(1 + i);
            if (half + 1 + i <= n) order.push_back(half + 1 + i);
        }
    }
    return order;
}

// Builds the order and bank lists that the constructor turns into firings. The count is clamped to
// 1..16, so the order is not empty and dividing 720 degrees by its size is defined.
FiringPlan firingPlan(const EngineDescription& e) {
    const int n = std::clamp(e.cylinders, 1, 16);
    FiringPlan plan;
    // The given order counts when it names every cylinder once (the configuration checks it).
    std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
    // An order of the wrong length, an empty one included, is refused before its entries are
    // looked at; a number out of range or repeated refuses it too. For four cylinders, 1 3 3 2
    // fails at the second 3 and the layout's usual order is used.
    bool valid = static_cast<int>(e.firingOrder.size()) == n;
    for (int c : e.firingOrder) {
        if (!valid) break;
        valid = c >= 1 && c <= n && !seen[static_cast<size_t>(c)];
        if (valid) seen[static_cast<size_t>(c)] = true;
    }
    plan.order = valid ? e.firingOrder : usualFiringOrder(e.layout, n, e.crossPlane);
    const int half = (n + 1) / 2;
    // The bank is stored by cylinder number, not by place in the firing order, so a reader must
    // look it up with the cylinder number less one.
    for (int c = 1; c <= n; ++c) plan.bank.push_back(e.layout == EngineDescription::Layout::Inline || c <= half ? 0 : 1);
    return plan;
}

// [SECTION] state

namespace {
// Filter tuning needs tan, exp and cos, so it is done once a slice; 64 samples at 48000 Hz are
// about 1.3 ms.
constexpr int kSubBlock = 64;            // samples between retunings
constexpr float kBankPitch[2] = {1.0f, 1.13f};   // the two banks' pipes differ in length
constexpr float kBankGain[2] = {1.0f, 0.8f};
float frac(float x) { return x - std::floor(x); }
} // namespace

// Throttle and level start from zero and glide up, while the speed starts at 900 rpm at once,
// because render() divides by the crank's step and that must not be zero.
EngineVoice::EngineVoice(const EngineDescription& engine, int rate) : engine_(engine), rate_(rate) {
    const FiringPlan plan = firingPlan(engine);
    const int n = static_cast<int>(plan.order.size());
    for (int k = 0; k < n; ++k) {
        const int c = plan.order[static_cast<size_t>(k)];
        Firing f;
        f.bank = plan.bank[static_cast<size_t>(c - 1)];
        // No two cylinders burn quite alike, and unequal headers bring each pulse late by its own time.
        f.amp = 1.0f + 0.05f * std::sin(2.7f * static_cast<float>(c) + 0.4f);
        // Multiplying by the cylinder number and keeping the fraction scatters the delays without
        // a random source. With a header spread of 1, cylinder 1 gets 0.287 of 1.6 ms, about 0.46
        // ms, and cylinder 2 about 0.92 ms.
        f.delay = engine.headerSpread * 0.0016f * frac(0.618034f * static_cast<float>(c) * 3.7f);
        firings_.push_back(f);
    }
    rpm_.setTime(0.025f, static_cast<float>(rate));
    throttle_.setTime(0.008f, static_cast<float>(rate));
    level_.setTime(0.02f, static_cast<float>(rate));
    rpm_.value = rpm_.target = 900.0f;
    // The seed comes from the description, so one engine repeats its own noise exactly while
    // differing engines usually get different noise.
    noise_.state ^= static_cast<std::uint32_t>(engine.cylinders * 7919 + static_cast<int>(engine.exhaustHz));
    pulses_.reserve(32);
    retune(900.0f);
}

void EngineVoice::set(const EngineState& state, float gain, float pan, float doppler) {
    state_ = state;
    gain_ = std::clamp(gain, 0.0f, 1.0f);
    pan_ = pan;
    doppler_ = std::clamp(doppler, 0.5f, 2.0f);
    rpm_.target = std::max(300.0f, state.rpm);
    level_.target = gain_;
}

// The larger of the present and the wanted level counts, so a voice about to swell is ranked by
// where it is going and a fading one by what is still heard. At gain 0.8 this gives 0.28 with the
// throttle shut and 0.8 with it open.
float EngineVoice::loudness() const { return std::max(level_.value, gain_) * (0.35f + 0.65f * throttle_.value); }

void EngineVoice::retune(float rpm) {
    const float rate = static_cast<float>(rate_);
    const float d = doppler_;
    const float load = throttle_.value;
    // A cylinder fires once in two turns, hence 120 and not 60: four cylinders at 6000 rpm give
    // 200 firings a second.
    const float firingHz = rpm / 120.0f * static_cast<float>(firings_.size());
    // Load opens the low-pass and makes the tone brighter: at full throttle and 200 firings a
    // second the cut-off is 220 + 2400 + 140 = 2760 Hz before doppler.
    bodyCoeff_ = OnePole::coefficient((220.0f + 2400.0f * load + 0.7f * firingHz) * d, rate);
    for (int b = 0; b < 2; ++b) {
        pipe_[b].tune(engine_.exhaustHz * kBankPitch[b] * d, 2.5f, rate);
        raspy_[b].tune(engine_.exhaustHz * 5.3f * kBankPitch[b] * d, 4.0f, rate);
    }
    intake_.tune(engine_.intakeHz * (0.8f + 0.4f * rpm / std::max(state_.redlineRpm, 1000.0f)) * d, 1.8f, rate);
    pop_.tune(1700.0f * d, 1.0f, rate);
    whistle_.retune((1400.0f + 5200.0f * boost_) * d, rate);
    whistle_.renormalise();
    whoosh_.tune((900.0f + 2600.0f * blowOff_) * d, 1.3f, rate);
    panGains(pan_, leftGain_, rightGain_);
}

// [SECTION] pulses

void EngineVoice::fire(const Firing& f, double at, float interval) {
    const float thr = throttle_.value;
    const float rpm = rpm_.value;
    const float redline = std::max(state_.redlineRpm, 1000.0f);
    // A lumpy idle, a cross-plane V8's most of all; steadier under load.
    const bool low = rpm < 0.25f * redline;
    // The strength varies by up to 20 % at a shut-throttle idle and 4 % at full throttle; a
    // cross-plane engine has 1.6 times that, 32 % and 6.4 %.
    const float jitter = (0.04f + (low ? 0.16f : 0.05f) * (1.0f - thr)) * (engine_.crossPlane ? 1.6f : 1.0f);
    float amp = f.amp * (0.1f + 0.9f * thr) * (1.0f + jitter * noise_.next());
    if (limiterCut_) amp *= 0.12f;
    // Sharper pulses on the throttle, softer on the overrun.
    const float width = std::clamp(interval * (0.55f - 0.3f * thr), 0.00025f, 0.004f) * static_cast<float>(rate_) / doppler_;
    // A start may lie ahead of the clock, as the header delay is added to it; the pulse then waits
    // in the list, adding nothing. With 48 pulses under way a new one is dropped, which bounds the
    // work per sample.
    if (pulses_.size() < 48) pulses_.push_back({at + f.delay * rate_ / doppler_, width, amp, f.bank});
    // On the overrun, fuel left in the pipes pops; more just after a lift, on the limiter too.
    const bool overrun = thr < 0.08f && rpm > 0.3f * redline;
    if ((overrun && sinceLift_ < 1.8) || limiterCut_) {
        const float fresh = limiterCut_ ? 0.6f : static_cast<float>(1.0 - sinceLift_ / 1.8);
        // With crackle 0.5, 0.9 s after a lift and the revs above 0.6 of the redline, the chance
        // is 0.5 * 0.3 * 0.5 = 0.075 a firing.
        const float chance = engine_.crackle * 0.3f * fresh * std::min(1.0f, rpm / (0.6f * redline));
        if (noise_.unit() < chance) {
            // Taking the larger value keeps a weak pop from cutting down a stronger one still
            // ringing. The new decay time, 2 to 8 ms, applies either way.
            popEnv_ = std::max(popEnv_, 0.35f + 0.65f * noise_.unit());
            popDecay_ = std::exp(-1.0f / ((0.002f + 0.006f * noise_.unit()) * static_cast<float>(rate_)));
        }
    }
}

// [SECTION] rendering

void EngineVoice::render(float* out, int frames) {
    // The level nears zero exponentially without landing on it, so a threshold decides: from full
    // level, 20 ms steps of decay take about 230 ms to get below it.
    if (level_.value < 1e-5f && gain_ <= 0.0f) {
        // Silent: the engine runs on without sound, so it comes back where it would be.
        level_.value = 0.0f;
        pulses_.clear();
        clock_ += frames;
        return;
    }
    const float rate = static_cast<float>(rate_);
    const float redline = std::max(state_.redlineRpm, 1000.0f);
    // Degrees of crank between firings: 180 for four cylinders, 90 for eight.
    const double spacing = 720.0 / static_cast<double>(firings_.size());
    for (int start = 0; start < frames; start += kSubBlock) {
        const int n = std::min(kSubBlock, frames - start);
        const float dt = static_cast<float>(n) / rate;
        // The engine's state for this slice: lifts, cuts, boost.
        const float rpm = rpm_.value;
        // Acts on the first slice of a shift, not throughout it; otherwise the blow-off would be
        // restarted slice after slice.
        if (state_.shifting && !wasShifting_ && engine_.turbo && boost_ > 0.35f) blowOff_ = boost_;
        wasShifting_ = state_.shifting;
        const bool atLimiter = state_.throttle > 0.5f && rpm >= 0.985f * redline;
        if (atLimiter) {
            limiterClock_ += dt;
            // The cut runs in 60 ms cycles, fuel off for the first 30 ms and on for the rest. The
            // test above reads the driver's throttle, not the cut one, or a cut would end itself.
            limiterCut_ = std::fmod(limiterClock_, 0.06) < 0.03;
        } else {
            limiterClock_ = 0;
            limiterCut_ = false;
        }
        const float wanted = state_.shifting || limiterCut_ ? 0.0f : std::clamp(state_.throttle, 0.0f, 1.0f);
        // A lift is a drop from above 0.45 to below 0.12 between two neighbouring slices; 0.5,
        // 0.3, 0 over three blocks does not count. The limiter's own cuts are left out.
        if (lastThrottle_ > 0.45f && wanted < 0.12f && !limiterCut_) {
            sinceLift_ = 0;
            if (engine_.turbo && boost_ > 0.35f) blowOff_ = std::max(blowOff_, boost_);
            // A hard lift high in the revs may bang once.
            if (engine_.crackle > 0.4f && rpm > 0.55f * redline && noise_.unit() < engine_.crackle) backfireIn_ = 0.06f;
        }
        lastThrottle_ = wanted;
        sinceLift_ += dt;
        // The countdown crosses zero once and then stays negative, so a backfire sounds a single
        // time. It starts louder than a pop and decays over 20 ms.
        if (backfireIn_ >= 0.0f && (backfireIn_ -= dt) < 0.0f) {
            popEnv_ = 1.6f;
            popDecay_ = std::exp(-1.0f / (0.02f * rate));
        }
        throttle_.target = wanted;
        // No boost is asked for below 0.3 of the redline and the full amount from 0.7 up: half the
        // redline at full throttle gives 0.5.
        const float spool = std::clamp((rpm / redline - 0.3f) / 0.4f, 0.0f, 1.0f) * wanted;
        // Boost builds over 0.6 s and drops over 0.12 s. Using the slice's true length keeps those
        // times right for a short last slice.
        boost_ += (spool - boost_) * (1.0f - std::exp(-dt / (spool > boost_ ? 0.6f : 0.12f)));
        if (!engine_.turbo) boost_ = 0.0f;
        blowOff_ *= std::exp(-dt / 0.25f);
        // Must follow the boost and blow-off updates, since the whistle and whoosh are pitched by
        // them.
        retune(rpm);
        const float raspShare = engine_.rasp * (0.3f + 0.7f * throttle_.value);
        const float intakeGain = 0.35f * throttle_.value * std::min(1.0f, rpm / redline);
        const float whistleGain = 0.05f * boost_ * boost_ * (0.5f + 0.5f * throttle_.value);

        for (int i = 0; i < n; ++i) {
            const float r = rpm_.next();
            throttle_.next();
            const float level = level_.next();
            // The crank turns; each firing it passes sets off its cylinder's pulse where it falls.
            const double step = r * 6.0 / rate * doppler_;
            const double crankAfter = crank_ + step;
            // A loop, not a test, because more than one firing could fall within a sample's step.
            while (crankAfter >= nextAngle_) {
                // The pulse starts between samples, at its exact share of the step: with the crank
                // at 179.9, a step of 0.375 and a firing at 180, it is 0.27 of a sample in.
                // Rounding to whole samples would make the pitch rough.
                const double at = clock_ + (nextAngle_ - crank_) / step;
                fire(firings_[nextFiring_], at, static_cast<float>(spacing / (r * 6.0)));
                nextFiring_ = (nextFiring_ + 1) % firings_.size();
                nextAngle_ += spacing;
            }
            crank_ = crankAfter;
            if (crank_ >= 720.0) {
                // Both angles drop by 720 together, which keeps the distance to the next firing
                // and stops the values growing.
                crank_ -= 720.0;
                nextAngle_ -= 720.0;
            }
            // The pulses of each bank.
            float bank[2] = {0.0f, 0.0f};
            for (size_t p = 0; p < pulses_.size();) {
                const Pulse& q = pulses_[p];
                const float t = static_cast<float>((clock_ - q.start) / q.width);
                if (t >= 1.0f) {
                    // The last pulse fills the gap and the index stays put, so the moved pulse is
                    // still summed for this sample.
                    pulses_[p] = pulses_.back();
                    pulses_.pop_back();
                    continue;
                }
                bank[q.bank] += q.amp * raisedCosine(t);
                ++p;
            }
            float v = 0.0f;
            for (int b = 0; b < 2; ++b) {
                const float x = bank[b];
                const float body = body_[b].process(x, bodyCoeff_);
                pipe_[b].process(x);
                raspy_[b].process(x);
                v += kBankGain[b] * (1.2f * body + 0.9f * pipe_[b].band + raspShare * raspy_[b].band);
            }
            const float hiss = noise_.next();
            // The pulses modulate the noise, so the intake breathes in step with the firings.
            intake_.process(hiss * (0.2f + 1.5f * (bank[0] + bank[1])));
            v += intakeGain * intake_.band;
            if (popEnv_ > 1e-4f) {
                const float crack = noise_.next() * popEnv_;
                pop_.process(crack);
                v += 1.1f * pop_.band + 0.25f * crack;
                popEnv_ *= popDecay_;
            }
            if (boost_ > 1e-3f) v += whistleGain * whistle_.next();
            if (blowOff_ > 1e-3f) {
                whoosh_.process(hiss);
                v += 0.5f * blowOff_ * whoosh_.band;
            }
            // Pulses push one way only: a blocker takes the standing offset out.
            dcOut_ = v - dcIn_ + 0.996f * dcOut_;
            // The blocker needs the previous input, so this is stored after the output has been
            // worked out.
            dcIn_ = v;
            const float s = 0.55f * level * dcOut_;
            // Adds to the buffer, so the caller clears it first, as the mixer does with its
            // scratch.
            out[2 * (start + i)] += s * leftGain_;
            out[2 * (start + i) + 1] += s * rightGain_;
            clock_ += 1.0;
        }
    }
}

} // namespace tv::sound
