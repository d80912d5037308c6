// The sound of a running scene: what the engine's objects sound like from where the camera
// listens. Each frame it reads the engine's frame view: the cars (the player's engine, tyres,
// scrapes and wind; the traffic's engines by distance with a Doppler shift; never the ghost),
// the audio sources (the music, chimes), the frame's collisions of the player car and its
// pickups; it sets the voices of its mixer and render() then makes the samples. The window plays
// them; a headless run can write them to a file.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame_view.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "sound/clips.h"
#include "sound/mixer.h"
#include "sound/tyre_voice.h"

namespace tv {
class Engine;
class VehicleController;
}

namespace tv::sound {

class EngineVoice;
class MusicPlayer;
class ClipVoice;
class WindVoice;
class ScrapeVoice;

/// Where the ground is of each surface: the flat shapes of the scene by their materials.
class SurfaceMap {
public:
    void build(const FrameView& view);     ///< from the view's renderers, once
    Surface at(Vec3 point) const;          ///< asphalt where nothing is known
    size_t size() const { return pieces_.size(); }

private:
    struct Piece {
        float cx = 0, cz = 0, ax = 1, az = 0, hx = 0, hz = 0, top = 0;
        Surface surface = Surface::Asphalt;
    };
    std::vector<Piece> pieces_;
    std::map<std::pair<int, int>, std::vector<int>> cells_;
};

/// The engine description a car sounds by when it has neither one of its own nor a handling that
/// tells another (a small four).
EngineDescription defaultEngine();

class SceneSound {
public:
    explicit SceneSound(int rate = 48000);
    ~SceneSound();
    SceneSound(const SceneSound&) = delete;
    SceneSound& operator=(const SceneSound&) = delete;
    /// Follows the scene once a frame (after the frame's steps).
    void update(const FrameView& view);
    /// Makes frames of interleaved stereo samples.
    void render(float* stereo, int frames) { mixer_.render(stereo, frames); }
    Mixer& mixer() { return mixer_; }
    int rate() const { return rate_; }
    int carVoices() const { return static_cast<int>(cars_.size()); }   ///< cars with a voice now
    /// Plays a chime or impact clip once (volume 0..1, pan -1..1).
    void playOnce(Sound sound, float volume, float pitch = 1.0f, float pan = 0.0f);
    /// Audible impact of a hit of that impulse (newton-seconds): its gain and pitch.
    static void impactVoice(float impulse, Sound& sound, float& gain, float& pitch);

private:
    struct CarVoices {
        Ref<Object> object;
        EngineVoice* engine = nullptr;
        TyreVoice* tyres[4] = {};
        ScrapeVoice* scrape = nullptr;
        WindVoice* wind = nullptr;
        Vec3 lastPosition;
        float lastDistance = -1.0f;
        float closing = 0.0f;       // m/s towards the listener, smoothed
        float redlineRpm = 6500.0f;
        bool seen = false;
    };
    struct SourceVoice {
        Ref<Object> object;
        MusicPlayer* music = nullptr;
        ClipVoice* clip = nullptr;
        bool seen = false;
    };
    CarVoices& voicesFor(Object& car, bool player);
    void dropVoices(CarVoices& v);   // they fade out and go
    void followPlayer(const FrameView& view, CarVoices& v, VehicleController& car, bool standing);
    void followTraffic(CarVoices& v, Object& car, float dt, bool standing);
    void followSources(const FrameView& view);
    void followEvents(const FrameView& view, const Object* player);
    std::shared_ptr<const Clip> clip(Sound sound);

    int rate_;
    Mixer mixer_;
    SurfaceMap surfaces_;
    std::string scene_;
    Vec3 listener_;
    Quat listenerTurn_;
    std::map<const Object*, CarVoices> cars_;
    std::map<std::pair<const void*, double>, SourceVoice> sources_;
    std::map<Sound, std::shared_ptr<const Clip>> clips_;
    long heardFrame_ = -1;   // the last frame whose events were played (end-of-frame steps may run twice)
    std::map<std::string, bool> warned_;
    double lastCrash_ = -10.0;
};

} // namespace tv::sound
