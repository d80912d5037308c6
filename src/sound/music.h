// The background music: tracks written as data (tempo, chords, patterns) and played live by a
// small sequencer, one after another with a crossfade, so that nothing has to be made ahead.
#pragma once
#include <string>
#include <vector>

#include "sound/dsp.h"
#include "sound/voice.h"

namespace tv::sound {

/// One piece of music: a chord a bar and sixteen-step patterns for each instrument.
struct MusicTrack {
    std::string name;
    float bpm = 112.0f;
    std::vector<int> roots;          ///< MIDI note of each bar's chord root
    std::vector<bool> minor;         ///< each bar's chord is minor
    std::string kick, snare, hat;    ///< 16 steps a bar: 'x' a hit, 'o' a soft one, '.' none
    std::string bass;                ///< 16 steps: 'r' root, 'o' octave, 'f' fifth, '.' rest
    std::string arp;                 ///< 16 steps: '0'..'5' a chord tone up the octaves, '.' rest
    float pad = 1.0f, bassLevel = 1.0f, arpLevel = 1.0f, drums = 1.0f;
    bool squareArp = true;           ///< the arpeggio as a square, else a saw
    double seconds() const;          ///< one pass through the bars
};

/// The game's tracks (more than one), in playing order.
const std::vector<MusicTrack>& musicTracks();

/// Plays the tracks in turn, each twice through, crossfading into the next.
class MusicPlayer : public Voice {
public:
    MusicPlayer(std::vector<MusicTrack> tracks, int rate);
    void set(float volume, bool paused);   ///< paused holds the place (after a short fade)
    void render(float* stereo, int frames) override;
    float loudness() const override { return 0.5f * level_.value; }
    int currentTrack() const { return decks_[lead_].track; }       ///< index into the tracks
    double position() const;                                      ///< seconds into the current track's run
    static constexpr double kCrossfadeSeconds = 4.0;
    static constexpr int kPasses = 2;                             ///< times a track plays before the next

private:
    struct Note {
        int kind = 0;        // 0 pad, 1 bass, 2 arp, 3 kick, 4 snare, 5 hat
        float hz = 0, amp = 0, length = 0, age = 0, phase = 0, phase2 = 0, pan = 0;
    };
    struct Deck {            // one track playing
        int track = -1;
        double time = 0;     // seconds
        int step = -1;       // the last sixteenth started
        std::vector<Note> notes;
        Noise noise;
    };
    void startSteps(Deck& d);
    void renderDeck(Deck& d, float* stereo, int frames, float gain0, float gain1);

    std::vector<MusicTrack> tracks_;
    int rate_;
    Deck decks_[2];
    int lead_ = 0;           // which deck leads
    Smoothed level_;
    float volume_ = 1.0f;
    bool paused_ = false;
    std::vector<float> scratch_;
};

} // namespace tv::sound
