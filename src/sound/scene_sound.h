// The sound of a running scene: what the engine's objects sound like from where the camera
// listens. Each frame it reads the cars (the player's engine, tyres, scrapes and wind; the
// traffic's engines by distance with a Doppler shift; never the ghost), the audio sources (the
// music, chimes), collisions and pickups, and sets the voices of its mixer; render() then
// makes the samples. The window plays them; a headless run can write them to a file. The whole
// scene is walked for its sources and camera on a scene load and every tenth frame, so a source
// that comes up in a running scene is heard within a third of a second.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "sound/clips.h"
#include "sound/mixer.h"
#include "sound/pickup_cues.h"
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
    void build(const Engine& engine);      ///< walks the shown renderers once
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
    void update(const Engine& engine);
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
    void followPlayer(const Engine& engine, CarVoices& v, VehicleController& car, bool standing);
    void followTraffic(CarVoices& v, Object& car, float dt, bool standing);
    void followSources(const Engine& engine);
    void followHits(const Engine& engine);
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
    PickupCues cues_;
    std::shared_ptr<std::vector<std::pair<float, Vec3>>> hits_;   // the player car's collisions: impulse, point
    std::map<std::string, bool> warned_;
    static constexpr int kRescanFrames = 10;   // frames between looks for the camera (a walk of the scene)
    int scanIn_ = 0;
    Ref<Object> camera_;
    double lastCrash_ = -10.0;
};

} // namespace tv::sound
