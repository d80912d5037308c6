/*
 * Turns the state of one wheel into sound, mostly by filtering a single noise stream. The free
 * functions derive the squeal's level and pitch from slip and keep no state. set() stores the
 * state and moves only the targets of the levels, the pitch and the surface mix; render() then
 * glides towards them and adds its samples to the bus. loudness() reads the same levels and
 * targets, so it tells of a sound before it has faded in.
 */
#include "sound/tyre_voice.h"

#include <algorithm>
#include <cmath>

namespace tv::sound {

namespace {
// The tyre's grip peak: the vehicle's own tyre curve peaks near these.
constexpr float kPeakSlipRatio = 0.12f;
constexpr float kPeakSlipAngle = 8.0f;   // degrees
constexpr int kSubBlock = 64;
// Per surface: pitch of the squeal, how tonal it is, how much hiss and roar goes with it.
struct SurfaceVoice {
    float pitch, tonal, hiss, roar;
};
// Rows are indexed by the value of Surface, so their order must follow that enum.
constexpr SurfaceVoice kSurfaces[4] = {
    {900.0f, 1.0f, 0.25f, 1.0f},    // asphalt
    {1400.0f, 0.65f, 0.6f, 1.3f},   // concrete
    {0.0f, 0.0f, 0.0f, 0.5f},       // grass
    {900.0f, 0.6f, 0.3f, 1.2f},     // kerb
};
} // namespace

float combinedSlip(const TyreState& s) {
    // Both slips are scaled so that 1 is the peak, then joined as a vector: 8 degrees with a ratio
    // of 0.12 gives 1.41. The limit of 80 degrees keeps the tangent from running off towards 90.
    const float a = std::tan(std::min(std::fabs(s.slipAngleDegrees), 80.0f) * 0.017453293f) / std::tan(kPeakSlipAngle * 0.017453293f);
    const float r = s.slipRatio / kPeakSlipRatio;
    return std::sqrt(a * a + r * r);
}

float squealLevel(const TyreState& s) {
    if (!s.onGround || s.surface == Surface::Grass) return 0.0f;
    // Silent while gripping, rising past the peak, full once well into the slide.
    const float x = std::clamp((combinedSlip(s) - 0.85f) / 1.8f, 0.0f, 1.0f);
    const float speed = std::clamp((s.speed - 1.0f) / 7.0f, 0.0f, 1.0f);
    // The smoothstep eases both ends: a slip of 1.75 gives x = 0.5 and half level. A wheel at
    // standing load counts fully, an unloaded one at 0.4.
    return x * x * (3.0f - 2.0f * x) * speed * std::clamp(0.4f + 0.6f * s.load, 0.0f, 1.5f);
}

float squealPitch(const TyreState& s) {
    const SurfaceVoice& v = kSurfaces[static_cast<int>(s.surface)];
    const float slide = std::clamp((combinedSlip(s) - 1.0f) / 3.0f, 0.0f, 1.0f);
    // Sideways the tyre sings; spinning or locked it chirps lower.
    const float a = std::tan(std::min(std::fabs(s.slipAngleDegrees), 80.0f) * 0.017453293f) / std::tan(kPeakSlipAngle * 0.017453293f);
    const float r = std::fabs(s.slipRatio) / kPeakSlipRatio;
    // With no slip at all the division would be 0 / 0, so that case counts as sideways.
    const float sideways = a + r > 0.0f ? a / (a + r) : 1.0f;
    const float base = v.pitch > 0.0f ? v.pitch : kSurfaces[0].pitch;
    // At 8 degrees of pure side slip and 20 m/s asphalt gives 900 + 80 = 980 Hz.
    return base * (0.82f + 0.18f * sideways) * (1.0f + 0.3f * slide) + 4.0f * std::min(s.speed, 40.0f);
}

TyreVoice::TyreVoice(int rate, unsigned seed) : rate_(rate) {
    const float r = static_cast<float>(rate);
    squeal_.setTime(0.03f, r);
    roll_.setTime(0.05f, r);
    pitch_.setTime(0.05f, r);
    pitch_.value = pitch_.target = 900.0f;
    for (auto& s : surface_) s.setTime(0.05f, r);
    surface_[0].value = surface_[0].target = 1.0f;
    noise_.state = 0x2545F491u * (seed + 1u);
    chatter_.retune(17.0f + static_cast<float>(seed % 5), r);
}

void TyreVoice::set(const TyreState& state, float gain, float pan) {
    state_ = state;
    gain_ = std::clamp(gain, 0.0f, 1.0f);
    pan_ = pan;
    squeal_.target = gain_ * squealLevel(state);
    const float speed = state.onGround ? std::min(state.speed / 30.0f, 1.3f) : 0.0f;
    roll_.target = gain_ * speed;
    pitch_.target = squealPitch(state);
    for (int i = 0; i < 4; ++i) surface_[i].target = static_cast<int>(state.surface) == i ? 1.0f : 0.0f;
}

float TyreVoice::loudness() const { return std::max(squeal_.value, squeal_.target) * 0.5f + 0.06f * std::max(roll_.value, roll_.target); }

void TyreVoice::render(float* out, int frames) {
    // Both levels must have faded and be aimed at zero; a voice just set to start still has a
    // value near zero but a target above it.
    if (squeal_.value < 1e-5f && squeal_.target == 0.0f && roll_.value < 1e-5f && roll_.target == 0.0f) {
        squeal_.value = roll_.value = 0.0f;
        return;
    }
    const float rate = static_cast<float>(rate_);
    float left = 0.7f, right = 0.7f;
    panGains(pan_, left, right);
    for (int start = 0; start < frames; start += kSubBlock) {
        const int n = std::min(kSubBlock, frames - start);
        // The mix of surfaces for this slice.
        float tonal = 0, hiss = 0, roar = 0;
        for (int i = 0; i < 4; ++i) {
            // Same as n single steps of factor k, so a short last slice glides at the same rate as
            // a full one.
            surface_[i].value += (surface_[i].target - surface_[i].value) * (1.0f - std::pow(1.0f - surface_[i].k, static_cast<float>(n)));
            tonal += surface_[i].value * kSurfaces[i].tonal;
            hiss += surface_[i].value * kSurfaces[i].hiss;
            roar += surface_[i].value * kSurfaces[i].roar;
        }
        const float grass = surface_[2].value, kerb = surface_[3].value;
        const float pitch = pitch_.value;
        tone_.tune(pitch, 28.0f, rate);
        overtone_.tune(pitch * 2.03f, 22.0f, rate);
        hiss_.tune(2600.0f + 0.6f * pitch, 0.9f, rate);
        rustle_.tune(700.0f + 20.0f * state_.speed, 0.7f, rate);
        roar_.tune(180.0f + 12.0f * std::min(state_.speed, 50.0f), 0.6f, rate);
        thump_.tune(120.0f, 0.8f, rate);
        chatter_.renormalise();
        // Kerb blocks about half a metre long pass under the tyre.
        const double kerbStep = std::max(state_.speed, 0.0f) / 0.5 / rate;
        const float slide = std::min(1.0f, combinedSlip(state_) / 3.0f);
        // Nothing slides: only the roll of the tyre is made.
        const bool squealing = squeal_.value > 1e-5f || squeal_.target > 0.0f;
        for (int i = 0; i < n; ++i) {
            // The glides and the noise advance on every sample, squeal or not, so pitch and levels
            // are current when a slide begins.
            const float sq = squeal_.next();
            const float rl = roll_.next();
            pitch_.next();
            const float x = noise_.next();
            roar_.process(x);
            float v = rl * 0.4f * roar * roar_.band;
            if (squealing) {
                tone_.process(x);
                overtone_.process(x);
                hiss_.process(x);
                const float wobble = 1.0f + 0.3f * chatter_.next();
                v += sq * wobble * (tonal * (0.14f * tone_.band + 0.05f * overtone_.band) + hiss * 0.022f * hiss_.band);
            }
            if (grass > 1e-3f) {
                rustle_.process(x);
                // Rustle follows the roll level, so it fades on a wheel off the ground; sliding
                // raises its weight from 0.3 to 1.3.
                v += grass * rl * (0.3f + 1.0f * slide) * rustle_.band;
            }
            if (kerb > 1e-3f) {
                // At 10 m/s 20 kerb blocks pass in a second, a step of 20 / 48000 a sample at that
                // rate. One subtraction is enough to wrap while a step stays below 1.
                kerbPhase_ += kerbStep;
                if (kerbPhase_ >= 1.0) kerbPhase_ -= 1.0;
                thump_.process(raisedCosine(static_cast<float>(kerbPhase_) * 2.0f));
                v += kerb * rl * 0.8f * thump_.band;
            }
            out[2 * (start + i)] += v * left;
            out[2 * (start + i) + 1] += v * right;
        }
    }
}

} // namespace tv::sound
