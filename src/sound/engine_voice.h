// A car's engine as the sum of its combustion pulses: each cylinder fires once every two turns
// of the crank at the angle its firing order gives it, into the exhaust bank it belongs to, so
// each layout has the order pattern of its own (a four's 2nd order, a cross-plane V8's uneven
// burble, a boxer's unequal-header rumble). Pipes and intake resonate over the pulses; load,
// the overrun (crackle, a backfire on a lift), the rev limiter, gear-change cuts and a turbo's
// whistle and blow-off shape it further.
#pragma once
#include <vector>

#include "platform/audio.h"
#include "sound/dsp.h"
#include "sound/voice.h"

namespace tv::sound {

/// The cylinders in firing order with the exhaust bank of each (0 or 1), for a description.
struct FiringPlan {
    std::vector<int> order;   ///< cylinder numbers from 1, one per firing, evenly spaced over 720 degrees
    std::vector<int> bank;    ///< by cylinder number - 1
};
/// The description's firing order, or the layout's usual one when it gives none or a wrong one.
FiringPlan firingPlan(const EngineDescription& engine);
/// The usual firing order of a layout (cylinder numbers from 1).
std::vector<int> usualFiringOrder(EngineDescription::Layout layout, int cylinders, bool crossPlane);

/// What the engine does this block.
struct EngineState {
    float rpm = 900.0f;
    float throttle = 0.0f;         ///< 0..1, what the engine gets
    bool shifting = false;         ///< a gear change cuts the drive
    float redlineRpm = 7000.0f;    ///< the limiter sits here
};

class EngineVoice : public Voice {
public:
    EngineVoice(const EngineDescription& engine, int rate);
    /// The state for the next block; gain 0..1, pan -1..1, doppler a pitch factor (1: at rest).
    void set(const EngineState& state, float gain, float pan = 0.0f, float doppler = 1.0f);
    void render(float* stereo, int frames) override;
    float loudness() const override;
    const EngineDescription& description() const { return engine_; }
    bool limiterCutting() const { return limiterCut_; }   ///< the limiter holds the fuel back now

private:
    struct Firing {            // one a cylinder, in firing order, evenly spaced
        int bank = 0;
        float amp = 1.0f;      // this cylinder's share
        float delay = 0.0f;    // seconds its pulse takes down its header
    };
    struct Pulse {
        double start = 0;      // sample clock
        float width = 1.0f;    // samples
        float amp = 0.0f;
        int bank = 0;
    };
    void fire(const Firing& f, double at, float interval);
    void retune(float rpm);

    EngineDescription engine_;
    int rate_ = 48000;
    std::vector<Firing> firings_;
    size_t nextFiring_ = 0;
    double crank_ = 0;            // degrees, 0..720
    double nextAngle_ = 0;        // crank angle of the next firing
    double clock_ = 0;            // samples rendered
    std::vector<Pulse> pulses_;

    EngineState state_;
    float gain_ = 0.0f, pan_ = 0.0f, doppler_ = 1.0f;
    Smoothed rpm_, throttle_, level_;
    float leftGain_ = 0.7f, rightGain_ = 0.7f;
    bool wasShifting_ = false;
    float lastThrottle_ = 0.0f;
    double sinceLift_ = 10.0;     // seconds since the throttle was let go
    double limiterClock_ = 0.0;
    bool limiterCut_ = false;
    float boost_ = 0.0f, blowOff_ = 0.0f;
    float backfireIn_ = -1.0f;    // seconds until a pending backfire, -1 none

    // Pipes per bank: the body of the sound, the main resonance and the rasp above it.
    OnePole body_[2];
    Svf pipe_[2], raspy_[2];
    Svf intake_, pop_, whoosh_;
    SineOsc whistle_;
    float popEnv_ = 0.0f, popDecay_ = 0.99f;
    float dcIn_ = 0.0f, dcOut_ = 0.0f;
    float bodyCoeff_ = 0.1f;
    Noise noise_;
};

} // namespace tv::sound
