// The car's other sounds: the wind that rises with speed, the scrape of a body sliding along a
// wall, and a played clip (a chime, an impact) with fades at its ends and across its loop.
#pragma once
#include <memory>

#include "sound/clips.h"
#include "sound/dsp.h"
#include "sound/voice.h"

namespace tv::sound {

/// Air rushing past: a band of noise that opens and rises with speed, with slow gusts.
class WindVoice : public Voice {
public:
    explicit WindVoice(int rate);
    void set(float speedMetresPerSecond, float gain);
    void render(float* stereo, int frames) override;
    float loudness() const override { return level_.value; }
    static float levelAt(float speed);   ///< 0..1, how loud the wind is at a speed (m/s)

private:
    int rate_;
    float speed_ = 0.0f;
    Smoothed level_;
    Svf band_[2];
    SineOsc gust_;
    Noise noise_{0x51ED270Bu};
};

/// A body scraping along something: grinding noise, brighter the faster it slides.
class ScrapeVoice : public Voice {
public:
    explicit ScrapeVoice(int rate);
    void set(float slideSpeed, float gain, float pan = 0.0f);   ///< slideSpeed m/s, 0: no contact
    void render(float* stereo, int frames) override;
    float loudness() const override { return level_.value; }

private:
    int rate_;
    float speed_ = 0.0f, pan_ = 0.0f;
    Smoothed level_;
    Svf grind_, squeak_;
    OnePole rough_;
    Noise noise_{0x68E31DA4u};
};

/// A clip played at a gain and pitch: a fade-in at its start, a fade-out at its end or on
/// stop(), and a crossfade from its end into its start when it loops, so it never clicks.
class ClipVoice : public Voice {
public:
    ClipVoice(std::shared_ptr<const Clip> clip, float gain, float pitch, bool loop, float pan = 0.0f);
    void set(float gain, float pitch, bool paused);   ///< follows a source from frame to frame
    void stop();                                     ///< fades out, then finishes
    /// Played out, it stays (silent) until stopped: a scene's source that played once does not
    /// play again until it is told to.
    void keepWhenDone() { keep_ = true; }
    void render(float* stereo, int frames) override;
    float loudness() const override { return finished_ ? 0.0f : std::max(gain_.value, gain_.target) * clip_->peak; }
    bool finished() const override { return finished_ && (!keep_ || stopping_); }

private:
    std::shared_ptr<const Clip> clip_;
    Smoothed gain_;
    float pitch_ = 1.0f, pan_ = 0.0f;
    bool loop_ = false, paused_ = false, stopping_ = false, finished_ = false, keep_ = false;
    double position_ = 0;
    float fade_ = 0.0f;   // the start and stop fades, 0..1
};

} // namespace tv::sound
