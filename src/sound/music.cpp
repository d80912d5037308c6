// [SECTION] index: tracks · sequencing · rendering
#include "sound/music.h"

#include <algorithm>
#include <cmath>

namespace tv::sound {

// [SECTION] tracks

double MusicTrack::seconds() const { return static_cast<double>(roots.size()) * 4.0 * 60.0 / bpm; }

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<MusicTrack>& musicTracks() {
    static const std::vector<MusicTrack> tracks = [] {
        std::vector<MusicTrack> t;
        // A minor at 112: the garage's theme, Am F C G Am F G E.
        MusicTrack night;
        night.name = "Night Drive";
        night.bpm = 112;
        // One MIDI root a bar, with the flag at the same place in the next list making that bar's
        // chord minor; the two lists must stay equally long. Eight bars at 112 beats a minute last
        // about 17.1 s.
        night.roots = {57, 53, 48, 55, 57, 53, 55, 52};
        night.minor = {true, false, false, false, true, false, false, false};
        // One character a sixteenth, 16 to the bar: a dot rests, x is a full hit and any other
        // character a softer one.
        night.kick = "x.......x.......";
        night.snare = "....x.......x...";
        night.hat = "x.o.x.o.x.o.x.o.";
        // For the bass, r plays the root, o the octave above it and f the fifth above it.
        night.bass = "r.r.r.ror.r.r.ro";
        // Digits pick chord tones upwards: 0 to 2 are root, third and fifth, 3 to 5 the same an
        // octave higher.
        night.arp = "0123432101234321";
        t.push_back(night);
        // E minor at 128, four on the floor: Em C D Bm Em C Am B.
        MusicTrack rush;
        rush.name = "Redline";
        rush.bpm = 128;
        rush.roots = {52, 48, 50, 47, 52, 48, 45, 47};
        rush.minor = {true, false, false, true, true, false, true, false};
        rush.kick = "x...x...x...x...";
        rush.snare = "....x.......x..o";
        rush.hat = "..x...x...x...x.";
        rush.bass = ".r.r.r.o.r.r.rfo";
        rush.arp = "0.2.1.3.0.2.4.3.";
        rush.pad = 0.7f;
        rush.arpLevel = 0.8f;
        rush.squareArp = false;
        t.push_back(rush);
        // D major at 94, laid back: D Bm G A D F#m G A.
        MusicTrack coast;
        coast.name = "Coastline";
        coast.bpm = 94;
        coast.roots = {50, 47, 55, 57, 50, 54, 55, 57};
        coast.minor = {false, true, false, false, false, true, false, false};
        coast.kick = "x.....x...x.....";
        coast.snare = "....x.......x...";
        coast.hat = "x.x.x.x.x.x.x.xo";
        coast.bass = "r..r..o.r..f..o.";
        coast.arp = "0...2...1...3.4.";
        coast.pad = 1.2f;
        coast.arpLevel = 0.7f;
        t.push_back(coast);
        return t;
    }();
    return tracks;
}

// [SECTION] sequencing

namespace {
// Twelve semitones double the frequency from note 69 at 440 Hz, so note 57 gives 220 Hz.
float noteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }
// The order matters: the release table below is indexed by these values.
enum Kind { Pad, Bass, Arp, Kick, Snare, Hat };
// Seconds each kind rings on after its length.
constexpr float kRelease[] = {0.45f, 0.02f, 0.01f, 0.0f, 0.0f, 0.0f};
} // namespace

MusicPlayer::MusicPlayer(std::vector<MusicTrack> tracks, int rate) : tracks_(std::move(tracks)), rate_(rate) {
    level_.setTime(0.01f, static_cast<float>(rate));
    // Track -1 marks a deck with nothing to play; render() returns before using it when the list
    // is empty.
    decks_[0].track = tracks_.empty() ? -1 : 0;
    decks_[1].noise.state = 0x7F4A7C15u;
}

// Pausing changes the target and not the stored volume, so the music glides out over about 10 ms
// and its time then stands still.
void MusicPlayer::set(float volume, bool paused) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    paused_ = paused;
    level_.target = paused ? 0.0f : volume_;
}

// Seconds into the leading deck's whole run, repeats included. At a handover it jumps back to the
// new lead's time, which has already run through the crossfade.
double MusicPlayer::position() const { return decks_[lead_].time; }

// Brings the deck's step counter up to its time and adds the notes of the steps passed. A
// sixteenth is 15 / bpm seconds, 0.125 s at 120.
void MusicPlayer::startSteps(Deck& d) {
    const MusicTrack& t = tracks_[static_cast<size_t>(d.track)];
    const double stepSeconds = 15.0 / t.bpm;
    const int step = static_cast<int>(d.time / stepSeconds);
    while (d.step < step) {
        ++d.step;
        const int bars = static_cast<int>(t.roots.size());
        // The bar wraps at the end of the track, which makes the repeats: step 130 of an eight-bar
        // track is bar 0, sixteenth 2.
        const int bar = (d.step / 16) % bars, s = d.step % 16;
        const int root = t.roots[static_cast<size_t>(bar)];
        const int third = root + (t.minor[static_cast<size_t>(bar)] ? 3 : 4), fifth = root + 7;
        const float len = static_cast<float>(stepSeconds);
        auto add = [&](int kind, float hz, float amp, float length, float pan) {
            // At 32 sounding notes further ones are dropped, which bounds the cost of a block.
            if (d.notes.size() < 32) d.notes.push_back({kind, hz, amp, length, 0, 0, 0.37f, pan});
        };
        // A pattern shorter than a bar rests for the remaining sixteenths instead of reading past
        // its end.
        auto at = [&](const std::string& p) { return s < static_cast<int>(p.size()) ? p[static_cast<size_t>(s)] : '.'; };
        if (s == 0) {
            const int tones[3] = {root, third, fifth};
            // The chord's three notes last a whole bar and spread from left to right at pans -0.4,
            // 0 and 0.4.
            for (int i = 0; i < 3; ++i) add(Pad, noteHz(tones[i] + 12), 0.045f * t.pad, 16 * len, -0.4f + 0.4f * static_cast<float>(i));
        }
        if (char b = at(t.bass); b != '.') {
            // The next line adds 12 back. Over root 57, r becomes note 45 (110 Hz), o note 57 (220
            // Hz) and f note 52 (about 165 Hz).
            const int note = b == 'o' ? root - 12 : b == 'f' ? root - 17 : root - 24;
            add(Bass, noteHz(note + 12), 0.2f * t.bassLevel, 1.7f * len, 0.0f);
        }
        if (char a = at(t.arp); a >= '0' && a <= '5') {
            const int tones[6] = {root + 12, third + 12, fifth + 12, root + 24, third + 24, fifth + 24};
            // Even sixteenths sound left and odd ones right, so the arpeggio bounces between the
            // sides.
            add(Arp, noteHz(tones[a - '0']), 0.05f * t.arpLevel, 0.9f * len, (s % 2 ? 0.35f : -0.35f));
        }
        // Drum notes carry no frequency, since renderDeck() makes their pitch; their lengths are
        // in seconds and do not follow the tempo.
        if (char k = at(t.kick); k != '.') add(Kick, 0, (k == 'x' ? 0.45f : 0.25f) * t.drums, 0.35f, 0.0f);
        if (char k = at(t.snare); k != '.') add(Snare, 0, (k == 'x' ? 1.0f : 0.5f) * t.drums, 0.25f, 0.1f);
        if (char k = at(t.hat); k != '.') add(Hat, 0, (k == 'x' ? 1.0f : 0.55f) * t.drums, 0.06f, -0.2f);
    }
}

// [SECTION] rendering

void MusicPlayer::renderDeck(Deck& d, float* out, int frames, float gain0, float gain1) {
    const MusicTrack& t = tracks_[static_cast<size_t>(d.track)];
    const double stepSeconds = 15.0 / t.bpm;
    const float dt = 1.0f / static_cast<float>(rate_);
    int done = 0;
    // The block is cut at the sixteenths, so a note begins at its own sample and not at the next
    // block's start.
    while (done < frames) {
        // Up to the next sixteenth, where new notes start.
        startSteps(d);
        const double nextStep = (d.step + 1) * stepSeconds;
        // Rounding up makes the slice end on or just past the step, so the next pass starts its
        // notes. The lower bound of 1 keeps the loop moving if rounding leaves nothing.
        int n = static_cast<int>(std::ceil((nextStep - d.time) * rate_));
        n = std::clamp(n, 1, frames - done);
        for (Note& note : d.notes) {
            float l = 0.7f, r = 0.7f;
            panGains(note.pan, l, r);
            const float inc = note.hz * dt;
            for (int i = 0; i < n; ++i) {
                const float a = note.age;
                float v = 0.0f;
                switch (note.kind) {
                case Pad: {
                    // A slow 0.3 s rise, then a hold until the length is reached and an
                    // exponential fall; when the 0.45 s release ends under 2 % is left.
                    const float env = std::min(1.0f, a / 0.3f) * (a > note.length ? std::exp(-(a - note.length) * 9.0f) : 1.0f);
                    // The two saws sit 0.4 % above and below the note, so they beat slowly against
                    // each other: about 1.8 times a second at 220 Hz.
                    note.phase += inc * 1.004f;
                    note.phase2 += inc * 0.996f;
                    if (note.phase >= 1.0f) note.phase -= 1.0f;
                    if (note.phase2 >= 1.0f) note.phase2 -= 1.0f;
                    v = env * (0.35f * (blepSaw(note.phase, inc) + blepSaw(note.phase2, inc)) + fastSine(note.phase));
                    break;
                }
                case Bass: {
                    // The 4 ms rise avoids a click at the start, and the straight 20 ms release
                    // takes the plucked decay down to zero.
                    const float env = std::min(1.0f, a / 0.004f) * std::exp(-a * 5.0f) *
                                      (a > note.length ? std::max(0.0f, 1.0f - (a - note.length) / kRelease[Bass]) : 1.0f);
                    note.phase += inc;
                    if (note.phase >= 1.0f) note.phase -= 1.0f;
                    v = env * (fastSine(note.phase) + 0.3f * blepSaw(note.phase, inc));
                    break;
                }
                case Arp: {
                    const float env = std::min(1.0f, a / 0.002f) * std::exp(-a * 14.0f) *
                                      (a > note.length ? std::max(0.0f, 1.0f - (a - note.length) / kRelease[Arp]) : 1.0f);
                    note.phase += inc;
                    if (note.phase >= 1.0f) note.phase -= 1.0f;
                    v = env * ((t.squareArp ? 0.5f * blepSquare(note.phase, inc) : 0.5f * blepSaw(note.phase, inc)) + fastSine(note.phase));
                    break;
                }
                case Kick: {
                    // The pitch drops from 135 Hz towards 45 Hz within a fraction of a second,
                    // which gives the thump.
                    const float f = 45.0f + 90.0f * std::exp(-a * 30.0f);
                    note.phase += f * dt;
                    if (note.phase >= 1.0f) note.phase -= 1.0f;
                    const float env = std::min(1.0f, a / 0.001f) * std::exp(-a * 9.0f) * std::min(1.0f, (note.length - a) / 0.01f);
                    v = env * fastSine(note.phase);
                    break;
                }
                case Snare: {
                    note.phase += 185.0f * dt;
                    if (note.phase >= 1.0f) note.phase -= 1.0f;
                    const float env = std::min(1.0f, a / 0.001f) * std::exp(-a * 18.0f) * std::min(1.0f, (note.length - a) / 0.01f);
                    // Noise makes the rattle and a steady 185 Hz sine the drum's body.
                    v = env * (0.16f * d.noise.next() + 0.1f * fastSine(note.phase));
                    break;
                }
                default: {   // the hat: the top of the noise (a sample's difference from the last)
                    const float x = d.noise.next();
                    const float env = std::min(1.0f, a / 0.0005f) * std::exp(-a * 60.0f) * std::min(1.0f, (note.length - a) / 0.005f);
                    v = env * 0.05f * (x - note.phase2);
                    // The hat has no second oscillator, so this field holds the last noise value
                    // for the next difference.
                    note.phase2 = x;
                    break;
                }
                }
                // The gain runs in a straight line over the whole block, not the slice, so the
                // crossfade has no steps at slice borders.
                const float g = note.amp * (gain0 + (gain1 - gain0) * static_cast<float>(done + i) / static_cast<float>(frames));
                out[2 * (done + i)] += v * g * l;
                out[2 * (done + i) + 1] += v * g * r;
                note.age += dt;
            }
        }
        // The release is added to the length, or pads, bass and arpeggio notes would be cut off
        // while still sounding.
        std::erase_if(d.notes, [](const Note& note) { return note.age >= note.length + kRelease[note.kind]; });
        d.time += static_cast<double>(n) / rate_;
        done += n;
    }
}

void MusicPlayer::render(float* out, int frames) {
    if (tracks_.empty()) return;
    // A zero volume stops the music just as a pause does, once the glide down has finished.
    if (level_.value < 1e-4f && level_.target == 0.0f) {
        level_.value = 0.0f;
        return;   // paused or silent: the music holds its place
    }
    // Both decks are mixed here first, so the smoothed level is applied once to their sum.
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    Deck& lead = decks_[lead_];
    Deck& next = decks_[1 - lead_];
    const double runSeconds = kPasses * tracks_[static_cast<size_t>(lead.track)].seconds();
    const double fadeStart = runSeconds - kCrossfadeSeconds;
    const double blockSeconds = static_cast<double>(frames) / rate_;
    // The next deck starts with the block in which the fade begins. The check on its track keeps
    // later blocks from restarting it.
    if (lead.time + blockSeconds > fadeStart && next.track < 0) {
        next = Deck{};
        // Wraps to the first track after the last; a single track crossfades into itself.
        next.track = (lead.track + 1) % static_cast<int>(tracks_.size());
        next.noise.state = 0x7F4A7C15u + static_cast<std::uint32_t>(next.track);
    }
    // Equal-power crossfade by where the lead stands in its run.
    auto fadeOut = [&](double time) {
        // Halfway through the fade x is 0.5 and the gain cos(45 degrees), about 0.71.
        const double x = std::clamp((time - fadeStart) / kCrossfadeSeconds, 0.0, 1.0);
        return static_cast<float>(std::cos(x * 1.5707963));
    };
    // Both ends are taken before the lead is rendered, because renderDeck() moves its time on.
    const float out0 = fadeOut(lead.time), out1 = fadeOut(lead.time + blockSeconds);
    renderDeck(lead, scratch_.data(), frames, out0, out1);
    if (next.track >= 0) {
        // The squares of the two gains add up to 1, which keeps the loudness steady: 0.6 going out
        // meets 0.8 coming in. The floor at zero protects the root from rounding.
        const float in0 = std::sqrt(std::max(0.0f, 1.0f - out0 * out0)), in1 = std::sqrt(std::max(0.0f, 1.0f - out1 * out1));
        renderDeck(next, scratch_.data(), frames, in0, in1);
    }
    if (lead.time >= runSeconds) {
        // The next track leads now; the old deck falls silent.
        lead = Deck{};
        // The new lead keeps its time and sounding notes, so the handover itself is not heard.
        lead_ = 1 - lead_;
    }
    for (int i = 0; i < frames; ++i) {
        // The level moves sample by sample, which keeps volume changes and pauses free of clicks.
        const float g = level_.next();
        out[2 * i] += g * scratch_[2 * static_cast<size_t>(i)];
        out[2 * i + 1] += g * scratch_[2 * static_cast<size_t>(i) + 1];
    }
}

} // namespace tv::sound
