// Audio sources and the global audio pause, as state the window's mixer plays.
#pragma once
#include <string>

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

void setAudioPaused(bool paused); ///< pauses or resumes all game audio (survives scene loads)
bool audioPaused();               ///< the global audio pause

} // namespace tv
