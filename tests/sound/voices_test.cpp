// The voices by measure: each engine layout's order pattern, the squeal against slip and
// surface, the mixer's headroom and budget, and starts, stops and loops without clicks.
#include <gtest/gtest.h>

#include <memory>

#include "signal.h"
#include "sound/clips.h"
#include "sound/engine_voice.h"
#include "sound/mixer.h"
#include "sound/music.h"
#include "sound/noises.h"
#include "sound/tyre_voice.h"

using namespace tv;
using namespace tv::sound;
using namespace soundtest;

namespace {

constexpr int kRate = 48000;

// Renders a voice in blocks of 10 ms; the left channel.
template <class V, class Each> std::vector<float> renderLeft(V& voice, double seconds, Each&& each) {
    const int blocks = static_cast<int>(seconds * 100);
    std::vector<float> left, block(960);
    for (int b = 0; b < blocks; ++b) {
        each(b);
        std::fill(block.begin(), block.end(), 0.0f);
        voice.render(block.data(), 480);
        for (int i = 0; i < 480; ++i) left.push_back(block[2 * static_cast<size_t>(i)]);
    }
    return left;
}

// [SECTION] engines

struct Layout {
    const char* name;
    EngineDescription::Layout layout;
    int cylinders;
    bool crossPlane;
    float headerSpread;
    double firingOrder;   // the order the cylinders fire at: cylinders / 2 a turn
};

const Layout kLayouts[] = {
    {"inline 3", EngineDescription::Layout::Inline, 3, false, 0, 1.5},
    {"inline 4", EngineDescription::Layout::Inline, 4, false, 0, 2.0},
    {"inline 5", EngineDescription::Layout::Inline, 5, false, 0, 2.5},
    {"inline 6", EngineDescription::Layout::Inline, 6, false, 0, 3.0},
    {"V6", EngineDescription::Layout::V, 6, false, 0, 3.0},
    {"flat 6", EngineDescription::Layout::Flat, 6, false, 0, 3.0},
    {"V8 cross-plane", EngineDescription::Layout::V, 8, true, 0, 4.0},
    {"V8 flat-plane", EngineDescription::Layout::V, 8, false, 0, 4.0},
    {"V10", EngineDescription::Layout::V, 10, false, 0, 5.0},
    {"V12", EngineDescription::Layout::V, 12, false, 0, 6.0},
};

// Energy at the half orders 0.5 .. 8 of a steady engine (relative to the strongest), in dB.
std::vector<double> orderSpectrum(const Layout& l, float rpm, float throttle) {
    EngineDescription e;
    e.layout = l.layout;
    e.cylinders = l.cylinders;
    e.crossPlane = l.crossPlane;
    e.headerSpread = l.headerSpread;
    EngineVoice v(e, kRate);
    auto x = renderLeft(v, 1.5, [&](int) { v.set({rpm, throttle, false, 9000}, 1.0f); });
    x.erase(x.begin(), x.begin() + kRate / 2);   // past the start
    std::vector<double> e16;
    double most = 0;
    for (int k = 1; k <= 16; ++k) most = std::max(most, energyAt(x, rpm / 60.0 * 0.5 * k, kRate));
    for (int k = 1; k <= 16; ++k) e16.push_back(decibels(energyAt(x, rpm / 60.0 * 0.5 * k, kRate) / most));
    return e16;
}

TEST(EngineOrders, EachLayoutFiresAtItsOwnOrderAboveEveryLowerOne) {
    // The cross-plane V8's uneven banks are the exception, told apart below.
    for (const Layout& l : kLayouts)
        for (float rpm : {2400.0f, 4800.0f}) {
            if (l.crossPlane) continue;
            const auto db = orderSpectrum(l, rpm, 0.6f);
            const int firing = static_cast<int>(l.firingOrder * 2) - 1;
            for (int k = 0; k < firing; ++k)
                EXPECT_LT(db[static_cast<size_t>(k)], db[static_cast<size_t>(firing)] - 4.0)
                    << l.name << " at " << rpm << ": order " << 0.5 * (k + 1) << " against the firing order " << l.firingOrder;
        }
}

TEST(EngineOrders, ACrossPlaneV8BurblesAtTheHalfOrdersAFlatPlaneOneDoesNot) {
    // Each bank of a cross-plane V8 fires unevenly: its exhaust carries the odd half orders
    // (the burble); a flat-plane V8 fires its banks in turn, evenly.
    auto halfOrders = [](const std::vector<double>& db) {
        double sum = 0;
        for (int k : {0, 2, 4, 6}) sum += std::pow(10.0, db[static_cast<size_t>(k)] / 10.0);
        return decibels(sum);
    };
    for (float rpm : {2400.0f, 4800.0f}) {
        const auto cross = orderSpectrum(kLayouts[6], rpm, 0.6f), flat = orderSpectrum(kLayouts[7], rpm, 0.6f);
        EXPECT_GT(halfOrders(cross), halfOrders(flat) + 15.0) << rpm;
        EXPECT_GT(halfOrders(cross), -25.0) << rpm;
        EXPECT_GT(cross[7], -3.0) << rpm;   // still a V8: the 4th order leads
    }
    // A boxer's unequal headers spread it over the orders between its firings: the rumble.
    auto between = [](const std::vector<double>& db) {
        double sum = 0;
        for (int k = 0; k < 16; ++k)
            if ((k + 1) % 4 != 0) sum += std::pow(10.0, db[static_cast<size_t>(k)] / 10.0);
        return decibels(sum);
    };
    Layout even{"flat 4", EngineDescription::Layout::Flat, 4, false, 0.0f, 2.0};
    Layout rumble = even;
    rumble.headerSpread = 0.8f;
    EXPECT_GT(between(orderSpectrum(rumble, 3000, 0.6f)), between(orderSpectrum(even, 3000, 0.6f)) + 8.0);
}

TEST(EngineOrders, FiringPlansNameEveryCylinderOnceAndAWrongOrderFallsBack) {
    using L = EngineDescription::Layout;
    for (L layout : {L::Inline, L::V, L::Flat})
        for (int n : {2, 3, 4, 5, 6, 8, 10, 12}) {
            const auto order = usualFiringOrder(layout, n, n == 8);
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            for (int c = 1; c <= n; ++c) EXPECT_EQ(sorted[static_cast<size_t>(c - 1)], c) << n;
        }
    // A V's banks take turns in the usual orders, but for the cross-plane V8.
    EngineDescription v12;
    v12.layout = L::V;
    v12.cylinders = 12;
    const FiringPlan plan = firingPlan(v12);
    for (size_t k = 1; k < plan.order.size(); ++k)
        EXPECT_NE(plan.bank[static_cast<size_t>(plan.order[k] - 1)], plan.bank[static_cast<size_t>(plan.order[k - 1] - 1)]);
    EngineDescription wrong = v12;
    wrong.firingOrder = {1, 2, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(firingPlan(wrong).order, plan.order);
    wrong.firingOrder = {1, 2, 3};
    EXPECT_EQ(firingPlan(wrong).order, plan.order);
}

TEST(EngineVoices, LoadBrightensTheLimiterCutsAndTheTurboWhistles) {
    EngineDescription e;
    e.turbo = true;
    // On the throttle the upper harmonics rise against the overrun at the same revs.
    auto brightness = [&](float throttle) {
        EngineVoice v(e, kRate);
        auto x = renderLeft(v, 1.0, [&](int) { v.set({4000, throttle, false, 7000}, 1.0f); });
        x.erase(x.begin(), x.begin() + kRate / 2);
        double high = 0, low = 0;
        for (int k = 4; k <= 12; ++k) high += energyAt(x, 4000 / 60.0 * 2 * k, kRate);
        low = energyAt(x, 4000 / 60.0 * 2, kRate);
        return decibels(high / low);
    };
    EXPECT_GT(brightness(1.0f), brightness(0.0f) + 6.0);
    // Held at the redline the fuel is cut on and off.
    EngineVoice v(e, kRate);
    int cuts = 0;
    bool was = false;
    renderLeft(v, 1.0, [&](int) {
        v.set({7000, 1.0f, false, 7000}, 1.0f);
        if (v.limiterCutting() && !was) ++cuts;
        was = v.limiterCutting();
    });
    EXPECT_GE(cuts, 5);
    // Boost whistles high above the engine's own orders.
    EngineDescription plain = e;
    plain.turbo = false;
    auto whistle = [&](const EngineDescription& d) {
        EngineVoice w(d, kRate);
        auto x = renderLeft(w, 2.0, [&](int) { w.set({6000, 1.0f, false, 7000}, 1.0f); });
        x.erase(x.begin(), x.begin() + kRate);
        double sum = 0;
        for (double f = 5000; f <= 7000; f += 50) sum += energyAt(x, f, kRate);
        return sum;
    };
    EXPECT_GT(decibels(whistle(e) / whistle(plain)), 10.0);
}

TEST(EngineVoices, ALiftHighInTheRevsCracklesAndAGearChangeCutsTheDrive) {
    // Full throttle at 6000 rpm, then the throttle let go: pops and bangs in the pipes, by the
    // engine's crackle.
    auto pops = [](float crackle) {
        EngineDescription e;
        e.crackle = crackle;
        EngineVoice v(e, kRate);
        auto x = renderLeft(v, 1.5, [&](int b) { v.set({6000, b < 100 ? 1.0f : 0.0f, false, 7000}, 1.0f); });
        double band = 0;
        for (double f = 1500; f <= 2500; f += 50) band += energyAt(x, f, kRate, kRate + kRate / 50, kRate + kRate / 2);
        return band;
    };
    EXPECT_GT(decibels(pops(0.9f) / pops(0.0f)), 10.0);
    // A gear change takes the drive away for its moment: the firing order falls.
    EngineDescription e;
    EngineVoice v(e, kRate);
    auto x = renderLeft(v, 1.0, [&](int b) { v.set({5000, 1.0f, b >= 60 && b < 80, 7000}, 1.0f); });
    const double hz = 5000 / 60.0 * 2;
    const double driving = energyAt(x, hz, kRate, kRate * 4 / 10, kRate * 6 / 10), shifting = energyAt(x, hz, kRate, kRate * 62 / 100, kRate * 78 / 100);
    EXPECT_GT(decibels(driving / shifting), 6.0);
    EXPECT_LT(worstClick(x, kRate), 30.0);
}

TEST(EngineVoices, DopplerShiftsTheWholeVoice) {
    EngineDescription e;
    auto peak = [&](float doppler) {
        EngineVoice v(e, kRate);
        auto x = renderLeft(v, 1.0, [&](int) { v.set({3000, 0.5f, false, 7000}, 1.0f, 0.0f, doppler); });
        x.erase(x.begin(), x.begin() + kRate / 2);
        return loudestBetween(x, kRate, 80, 130, 0.5);   // the 2nd order: 100 Hz at rest
    };
    EXPECT_NEAR(peak(1.0f), 100.0, 2.0);
    EXPECT_NEAR(peak(1.1f), 110.0, 2.0);
    EXPECT_NEAR(peak(0.9f), 90.0, 2.0);
}

// [SECTION] tyres

TEST(TyreSqueal, LevelAndPitchFollowTheSlipAndTheSurfaceGivesItsVoice) {
    auto squeal = [](float angle, float ratio, Surface surface, double* pitch = nullptr) {
        TyreVoice v(kRate);
        TyreState s;
        s.onGround = true;
        s.slipAngleDegrees = angle;
        s.slipRatio = ratio;
        s.speed = 18.0f;
        s.surface = surface;
        auto x = renderLeft(v, 0.8, [&](int) { v.set(s, 1.0f); });
        x.erase(x.begin(), x.begin() + kRate / 4);
        if (pitch) *pitch = loudestBetween(x, kRate, 500, 2500, 5);
        double band = 0;
        for (double f = 600; f <= 2200; f += 25) band += energyAt(x, f, kRate);
        return band;
    };
    // Gripping (below the peak near 8 degrees) it is quiet; past it the squeal rises with the slip.
    const double grip = squeal(3, 0, Surface::Asphalt);
    double last = grip;
    for (float angle : {11.0f, 14.0f, 18.0f}) {
        const double now = squeal(angle, 0, Surface::Asphalt);
        EXPECT_GT(decibels(now / last), 2.0) << angle;
        last = now;
    }
    EXPECT_GT(decibels(last / grip), 20.0);
    double lastPitch = 0;
    for (float angle : {12.0f, 20.0f, 35.0f}) {
        double pitch = 0;
        squeal(angle, 0, Surface::Asphalt, &pitch);
        EXPECT_GT(pitch, lastPitch) << angle;
        lastPitch = pitch;
    }
    // Wheelspin squeals too, lower than the same slip sideways.
    double spinPitch = 0, sidePitch = 0;
    EXPECT_GT(decibels(squeal(0, 0.4f, Surface::Asphalt, &spinPitch) / grip), 20.0);
    squeal(25, 0, Surface::Asphalt, &sidePitch);
    EXPECT_LT(spinPitch, sidePitch);
    // Concrete screeches higher than asphalt; grass gives no squeal at all.
    double concretePitch = 0, asphaltPitch = 0;
    squeal(25, 0, Surface::Concrete, &concretePitch);
    squeal(25, 0, Surface::Asphalt, &asphaltPitch);
    EXPECT_GT(concretePitch, asphaltPitch * 1.25);
    // On grass the slide only rustles: nothing sings at the asphalt's squeal.
    auto at = [&](Surface surface) {
        TyreVoice v(kRate);
        TyreState s{true, 25, 0, 18, 1, surface};
        auto x = renderLeft(v, 0.8, [&](int) { v.set(s, 1.0f); });
        return energyAt(x, asphaltPitch, kRate, kRate / 4);
    };
    EXPECT_LT(decibels(at(Surface::Grass) / at(Surface::Asphalt)), -15.0);
    EXPECT_EQ(squealLevel({true, 25, 0, 18, 1, Surface::Grass}), 0.0f);
    EXPECT_EQ(squealLevel({false, 25, 0, 18, 1, Surface::Asphalt}), 0.0f);
}

TEST(TyreSqueal, AKerbDrumsAtTheRateItsBlocksPass) {
    TyreVoice v(kRate);
    TyreState s{true, 0, 0, 15.0f, 1.0f, Surface::Kerb};
    auto x = renderLeft(v, 1.0, [&](int) { v.set(s, 1.0f); });
    x.erase(x.begin(), x.begin() + kRate / 4);
    // Half-metre blocks at 15 m/s: 30 a second.
    EXPECT_GT(decibels(energyAt(x, 30, kRate) / energyAt(x, 22, kRate)), 10.0);
}

// [SECTION] the mixer

// A steady tone at a level, for the mixer's tests.
class Tone : public Voice {
public:
    Tone(float level, float hz) : level_(level), hz_(hz) {}
    void render(float* out, int frames) override {
        for (int i = 0; i < frames; ++i) {
            const float v = level_ * std::sin(phase_);
            phase_ += 6.2831853f * hz_ / kRate;
            if (phase_ > 6.2831853f) phase_ -= 6.2831853f;
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }
    float loudness() const override { return level_; }

private:
    float level_, hz_, phase_ = 0;
};

std::vector<float> mixLeft(Mixer& m, double seconds) {
    std::vector<float> left, block(960);
    for (int b = 0; b < static_cast<int>(seconds * 100); ++b) {
        m.render(block.data(), 480);
        for (int i = 0; i < 480; ++i) left.push_back(block[2 * static_cast<size_t>(i)]);
    }
    return left;
}

TEST(Mixing, NothingClipsHoweverManyVoicesAndAQuietMixPassesUntouched) {
    Mixer loud(kRate, 64);
    for (int i = 0; i < 60; ++i) loud.add(std::make_unique<Tone>(0.5f, 100.0f + 37.0f * i));
    const auto x = mixLeft(loud, 1.0);
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, loud.limiter().ceiling());
    EXPECT_GT(rms(x), 0.08);                 // ducked, not silenced
    EXPECT_LT(worstClick(x, kRate), 30.0);   // and without cracks
    // One quiet tone comes out as it went in (after the 10 ms fade-in).
    Mixer quiet(kRate);
    quiet.add(std::make_unique<Tone>(0.3f, 440.0f));
    const auto y = mixLeft(quiet, 0.5);
    Tone reference(0.3f, 440.0f);
    const auto r = renderLeft(reference, 0.5, [](int) {});
    const size_t delay = y.size() - r.size() + static_cast<size_t>(0.003 * kRate);   // the limiter's look-ahead
    double worst = 0;
    for (size_t i = kRate / 10; i + delay < y.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(y[i + delay] - r[i])));
    EXPECT_LT(worst, 1e-4);
}

TEST(Mixing, TheBudgetKeepsTheLoudestVoices) {
    Mixer m(kRate, 3);
    // Quiet and loud tones at frequencies of their own: which are heard shows in the spectrum.
    const float levels[] = {0.02f, 0.3f, 0.01f, 0.25f, 0.2f, 0.03f};
    for (int i = 0; i < 6; ++i) m.add(std::make_unique<Tone>(levels[i], 200.0f * (i + 1)));
    auto x = mixLeft(m, 0.5);
    x.erase(x.begin(), x.begin() + kRate / 5);
    EXPECT_EQ(m.renderedLastBlock(), 3);
    for (int i = 0; i < 6; ++i) {
        const double e = energyAt(x, 200.0 * (i + 1), kRate);
        if (levels[i] >= 0.2f) EXPECT_GT(e, 1e-3) << i;
        else EXPECT_LT(e, 1e-8) << i;
    }
}

TEST(Mixing, ThePauseFadesOutHoldsAndComesBack) {
    Mixer m(kRate);
    m.add(std::make_unique<Tone>(0.4f, 300.0f));
    mixLeft(m, 0.1);
    m.setPaused(true);
    auto fade = mixLeft(m, 0.1);
    EXPECT_LT(rms(fade, fade.size() / 2), 1e-6);
    EXPECT_LT(worstClick(fade, kRate), 30.0);
    m.setPaused(false);
    auto back = mixLeft(m, 0.1);
    EXPECT_GT(rms(back, back.size() / 2), 0.2);
    EXPECT_LT(worstClick(back, kRate), 30.0);
}

// [SECTION] clicks

TEST(Clicks, ClipsStartStopAndLoopSmoothly) {
    // A tone that does not fit its loop a whole number of times: looped raw it would step.
    Clip tone;
    tone.rate = kRate;
    for (int i = 0; i < kRate / 7; ++i) tone.samples.push_back(0.5f * std::sin(6.2831853f * 440.0f * i / kRate));
    tone.peak = 0.5f;
    auto clip = std::make_shared<const Clip>(tone);
    ClipVoice v(clip, 1.0f, 1.0f, true);
    int block = 0;
    auto x = renderLeft(v, 1.0, [&](int b) {
        block = b;
        if (b == 70) v.stop();
    });
    EXPECT_LT(worstClick(x, kRate), 30.0);
    EXPECT_TRUE(v.finished());
    // The detector does see a step.
    x[kRate / 4] += 0.1f;
    EXPECT_GT(worstClick(x, kRate), 30.0);
    // Every clip of the game fades in and out within itself.
    for (Sound s : {Sound::Pickup, Sound::Checkpoint, Sound::Crash, Sound::Knock, Sound::Click, Sound::Reward}) {
        const Clip c = synthesizeClip(s, kRate);
        ASSERT_GT(c.samples.size(), 1000u);
        EXPECT_LT(c.seconds(), 1.0);
        EXPECT_LT(std::fabs(c.samples.front()) + std::fabs(c.samples.back()), 1e-3f);
    }
}

// [SECTION] music

TEST(Music, MoreThanOneTrackPlaysThroughWithACrossfadeAndThePauseHolds) {
    const auto& tracks = musicTracks();
    ASSERT_GE(tracks.size(), 2u);
    MusicPlayer m(tracks, kRate);
    m.set(1.0f, false);
    const double run = MusicPlayer::kPasses * tracks[0].seconds();
    // Up to the crossfade, through it, and on into the second track.
    std::vector<float> x = renderLeft(m, run + 3.0, [](int) {});
    EXPECT_EQ(m.currentTrack(), 1);
    // No gap: every quarter second around the change stays well audible.
    for (double t = run - MusicPlayer::kCrossfadeSeconds - 1.0; t < run + 2.5; t += 0.25) {
        const size_t a = static_cast<size_t>(t * kRate);
        EXPECT_GT(rms(x, a, a + kRate / 4), 0.02) << t;
    }
    // Paused, the music holds its place (past its short fade).
    const double at = m.position();
    m.set(1.0f, true);
    auto paused = renderLeft(m, 1.0, [](int) {});
    EXPECT_LT(m.position() - at, 0.15);
    EXPECT_LT(rms(paused, paused.size() / 2), 1e-6);
}

} // namespace
