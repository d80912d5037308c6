// Audio sources and the global audio pause, as state the window's mixer plays.
#pragma once
#include <string>
#include <vector>

#include "platform/object.h"

namespace tv {

/// Plays one clip from the object's position.
class AudioSource : public Component {
public:
    std::string clip;             ///< name of the sound (music, engine, squeal, pickup, ...)
    float volume = 1.0f;          ///< 0..1
    float pitch = 1.0f;           ///< playback speed factor
    bool loop = false;
    bool playOnStart = false;     ///< starts playing when the object is created
    void play();                  ///< starts from the beginning
    void pause();                 ///< holds the position (also before the clip has started)
    void unPause();               ///< continues a paused clip, or starts one that never played
    void stop();
    bool isPlaying() const { return playing_ && !paused_; } ///< playing and not paused
    bool isPaused() const { return paused_; }
    double startedAt() const { return startedAt_; } ///< real time of the last play()
    void onCreate() override;
private:
    bool playing_ = false;
    bool paused_ = false;
    double startedAt_ = 0;
};

/// How a car's engine is built, as far as its sound goes (content/game.json, `engine`).
struct EngineDescription {
    enum class Layout { Inline, V, Flat };
    Layout layout = Layout::Inline;
    int cylinders = 4;
    bool crossPlane = false;          ///< a V8's crank: true fires each bank unevenly (the burble)
    std::vector<int> firingOrder;     ///< cylinder numbers from 1; empty: the layout's usual order
    float headerSpread = 0.0f;        ///< 0 equal-length headers, 1 very unequal ones (a boxer's rumble)
    bool turbo = false;               ///< whistle under boost, blow-off on a lift
    float exhaustHz = 120.0f;         ///< main resonance of the exhaust pipes
    float rasp = 0.3f;                ///< 0..1, the share of the pipes' upper resonance
    float intakeHz = 500.0f;          ///< resonance of the intake's roar under load
    float crackle = 0.3f;             ///< 0..1, pops and bangs on the overrun
    float loudness = 0.7f;            ///< 0..1, how loud the car is against the others
};

/// The engine a car sounds like; a car without one sounds like a small four.
class EngineAudio : public Component {
public:
    EngineDescription engine;
};

void setAudioPaused(bool paused); ///< pauses or resumes all game audio (survives scene loads)
bool audioPaused();               ///< the global audio pause

} // namespace tv
