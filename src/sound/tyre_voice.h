// A tyre on the road: its squeal from how far past its grip it slides (slip angle and slip
// ratio together), the roar of rolling, and the voice of the surface under it (asphalt sings,
// concrete screeches, grass rustles and gives no squeal, a kerb drums).
#pragma once
#include "sound/dsp.h"
#include "sound/voice.h"

namespace tv::sound {

/// What a tyre runs on.
enum class Surface { Asphalt, Concrete, Grass, Kerb };

/// One wheel this block.
struct TyreState {
    bool onGround = false;
    float slipAngleDegrees = 0.0f;   ///< between the wheel's heading and its travel
    float slipRatio = 0.0f;          ///< wheel spin against travel: + spinning, - locking
    float speed = 0.0f;              ///< metres per second over the ground
    float load = 1.0f;               ///< share of the wheel's standing load
    Surface surface = Surface::Asphalt;
};

/// Slip of a state as a share of the tyre's grip peak (1: at the peak, beyond it: sliding).
float combinedSlip(const TyreState& s);
/// How loud the squeal of a state is, 0..1 (nothing while the tyre grips).
float squealLevel(const TyreState& s);
/// The squeal's pitch in hertz: higher the harder the tyre slides and on concrete.
float squealPitch(const TyreState& s);

class TyreVoice : public Voice {
public:
    explicit TyreVoice(int rate, unsigned seed = 1);
    void set(const TyreState& state, float gain, float pan = 0.0f);
    void render(float* stereo, int frames) override;
    float loudness() const override;

private:
    int rate_ = 48000;
    TyreState state_;
    float gain_ = 0.0f, pan_ = 0.0f;
    Smoothed squeal_, roll_, pitch_;
    Smoothed surface_[4];              // how much each surface's voice sounds
    Svf tone_, overtone_, hiss_, rustle_, roar_, thump_;
    SineOsc chatter_;
    double kerbPhase_ = 0.0;
    Noise noise_;
};

} // namespace tv::sound
