// [SECTION] index: surfaces · hits · cars · sources · the frame
#include "sound/scene_sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "sound/engine_voice.h"
#include "sound/music.h"
#include "sound/noises.h"

namespace tv::sound {

// [SECTION] surfaces

namespace {
constexpr float kCell = 20.0f;   // metres a side of the surface map's cells

std::string lower(std::string s) {
    // tolower on a negative char is undefined, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What a ground material is, by its name and texture; nothing for what is no ground.
std::optional<Surface> surfaceOf(const Material& m) {
    const std::string name = lower(m.name), texture = lower(m.texture);
    auto has = [&](const char* word) { return name.find(word) != std::string::npos || texture.find(word) != std::string::npos; };
    // The first match wins, so the order decides for names with several words: "concrete kerb" is
    // a kerb, and "park line" is grass although "line" alone means asphalt.
    if (has("kerb")) return Surface::Kerb;
    if (has("grass") || has("park")) return Surface::Grass;
    if (has("asphalt") || has("line") || has("marking") || has("floor paint")) return Surface::Asphalt;
    if (has("concrete") || has("paving") || has("ground") || has("pavement")) return Surface::Concrete;
    if (has("drift surface")) return Surface::Asphalt;
    return std::nullopt;
}

// The object's size in the world: its scale and its parents'.
Vec3 worldScale(const Object& o) {
    Vec3 s{1, 1, 1};
    for (const Object* p = &o; p; p = p->parent()) s = {s.x * p->local().scale.x, s.y * p->local().scale.y, s.z * p->local().scale.z};
    return s;
}
} // namespace

// Stores the scene's flat ground pieces as turned rectangles and files each under the grid cells
// it may touch, so that at() tests the pieces of one cell only. Cells hold indices, not pointers,
// because pieces_ moves its elements as it grows.
void SurfaceMap::build(const FrameView& view) {
    pieces_.clear();
    cells_.clear();
    for (const Renderer* r : view.renderers()) {
        if (!r->material || (r->shape != Shape::Box && r->shape != Shape::Plane) || !r->model.empty()) continue;
        const auto surface = surfaceOf(*r->material);
        if (!surface) continue;
        const Object& o = r->object();
        const Quat turn = o.rotation();
        const Vec3 scale = worldScale(o);
        const Vec3 size{r->size.x * scale.x, r->size.y * scale.y, r->size.z * scale.z};
        const Vec3 centre = o.position() + rotate(turn, {r->offset.x * scale.x, r->offset.y * scale.y, r->offset.z * scale.z});
        const float top = centre.y + 0.5f * size.y;
        // Only what lies on the ground: a road, a lawn, a kerb; no wall or block.
        if (size.y > 1.5f || top > 0.6f) continue;
        Vec3 axis = rotate(turn, {1, 0, 0});
        const float len = std::hypot(axis.x, axis.z);
        // An x axis pointing almost straight up has no heading on the ground, and dividing by its
        // length would blow up.
        if (len < 1e-3f) continue;
        Piece p{centre.x, centre.z, axis.x / len, axis.z / len, 0.5f * size.x, 0.5f * size.z, top, *surface};
        if (p.hx * p.hz < 1e-3f) continue;
        const int index = static_cast<int>(pieces_.size());
        pieces_.push_back(p);
        // Half the diagonal covers the piece however it is turned. A 40 by 10 m road centred on
        // the origin reaches about 20.6 m and is filed in cells -2 to 1 both ways; a cell it does
        // not really touch costs only a failed test in at().
        const float reach = std::hypot(p.hx, p.hz);
        for (int cx = static_cast<int>(std::floor((p.cx - reach) / kCell)); cx <= static_cast<int>(std::floor((p.cx + reach) / kCell)); ++cx)
            for (int cz = static_cast<int>(std::floor((p.cz - reach) / kCell)); cz <= static_cast<int>(std::floor((p.cz + reach) / kCell)); ++cz)
                cells_[{cx, cz}].push_back(index);
    }
}

Surface SurfaceMap::at(Vec3 point) const {
    // Rounds down as build() does: x = -5 belongs to cell -1, where a plain cast would give cell
    // 0.
    auto it = cells_.find({static_cast<int>(std::floor(point.x / kCell)), static_cast<int>(std::floor(point.z / kCell))});
    if (it == cells_.end()) return Surface::Asphalt;
    const Piece* best = nullptr;
    for (int i : it->second) {
        const Piece& p = pieces_[static_cast<size_t>(i)];
        const float dx = point.x - p.cx, dz = point.z - p.cz;
        // Projects the offset onto the piece's own x axis and the perpendicular to it, so that it
        // compares directly with the half sizes.
        const float u = dx * p.ax + dz * p.az, w = -dx * p.az + dz * p.ax;
        // A top up to 0.3 m above the point still counts as under it; a higher one is passed over.
        if (std::fabs(u) > p.hx || std::fabs(w) > p.hz || p.top > point.y + 0.3f) continue;
        if (!best || p.top > best->top) best = &p;   // a kerb on the road, a line on the asphalt
    }
    return best ? best->surface : Surface::Asphalt;
}

EngineDescription defaultEngine() {
    EngineDescription e;
    e.layout = EngineDescription::Layout::Inline;
    e.cylinders = 4;
    e.exhaustHz = 140.0f;
    e.rasp = 0.25f;
    e.intakeHz = 520.0f;
    e.crackle = 0.1f;
    e.loudness = 0.5f;
    return e;
}

namespace {
// A car with no engine of its own (the traffic's) sounds by its handling: a small four, a V6 or
// a V8 by its power.
EngineDescription engineFor(const Object& car) {
    if (const EngineAudio* audio = car.getComponent<EngineAudio>()) return audio->engine;
    EngineDescription e = defaultEngine();
    const CarModel* model = car.getComponent<CarModel>();
    if (!model) return e;
    // Tested from the strongest down: 230 kW and over gives a V8, 140 up to 230 a V6, and anything
    // less keeps the inline four. Rasp, crackle and loudness stay as defaultEngine() set them.
    if (model->handling.powerKw >= 230.0f) {
        e.layout = EngineDescription::Layout::V;
        e.cylinders = 8;
        e.crossPlane = true;
        e.exhaustHz = 85.0f;
        e.intakeHz = 330.0f;
    } else if (model->handling.powerKw >= 140.0f) {
        e.layout = EngineDescription::Layout::V;
        e.cylinders = 6;
        e.exhaustHz = 105.0f;
        e.intakeHz = 420.0f;
    }
    return e;
}
} // namespace

// [SECTION] hits

void SceneSound::impactVoice(float impulse, Sound& sound, float& gain, float& pitch) {
    // A bump knocks, a hit crashes; the harder, the louder and the deeper.
    const float s = std::clamp(std::log(std::max(impulse, 1.0f) / 250.0f) / std::log(30.0f), 0.0f, 1.0f);
    // The scale s is logarithmic from 250 to 7500. An impulse of 250 gives s = 0, gain 0.25 and
    // pitch 1.2; 1500 gives s of about 0.53, gain 0.65 and pitch 1.02; 7500 and over give gain 1
    // and pitch 0.85. Below 250 the gain is 0 and followEvents() plays nothing.
    sound = impulse < 1500.0f ? Sound::Knock : Sound::Crash;
    gain = impulse < 250.0f ? 0.0f : 0.25f + 0.75f * s;
    pitch = 1.2f - 0.35f * s;
}

// [SECTION] cars

SceneSound::SceneSound(int rate) : rate_(rate), mixer_(rate) {}
SceneSound::~SceneSound() = default;

// Synthesizes a clip the first time it is asked for; later voices share the same samples.
std::shared_ptr<const Clip> SceneSound::clip(Sound sound) {
    auto& c = clips_[sound];
    if (!c) c = std::make_shared<const Clip>(synthesizeClip(sound, rate_));
    return c;
}

void SceneSound::playOnce(Sound sound, float volume, float pitch, float pan) {
    if (volume <= 0.0f) return;
    mixer_.add(std::make_unique<ClipVoice>(clip(sound), volume, pitch, false, pan));
}

// Leaves the pointers in v as they are, so the caller must erase the entry straight after. Cars
// other than the player's have no tyre, scrape or wind voices, hence the tests.
void SceneSound::dropVoices(CarVoices& v) {
    mixer_.remove(v.engine);
    for (TyreVoice* t : v.tyres)
        if (t) mixer_.remove(t);
    if (v.scrape) mixer_.remove(v.scrape);
    if (v.wind) mixer_.remove(v.wind);
}

// Finds or makes the car's voices and marks them as seen, which saves them from the sweep at the
// end of update(). The player flag counts only when the voices are made.
SceneSound::CarVoices& SceneSound::voicesFor(Object& car, bool player) {
    auto it = cars_.find(&car);
    // The map is keyed by address, and a new car can get the address of a destroyed one; only the
    // stored reference tells them apart.
    if (it != cars_.end() && it->second.object.get() == &car) {
        it->second.seen = true;
        return it->second;
    }
    if (it != cars_.end()) {   // another car where a destroyed one was
        dropVoices(it->second);
        cars_.erase(it);
    }
    CarVoices v;
    v.object = &car;
    v.seen = true;
    // Starts at the present place, so that the first followTraffic() measures no jump and no false
    // speed.
    v.lastPosition = car.position();
    auto engine = std::make_unique<EngineVoice>(engineFor(car), rate_);
    v.redlineRpm = car.getComponent<CarModel>() ? car.getComponent<CarModel>()->handling.redlineRpm : 6500.0f;
    // The plain pointer is taken before the move, which hands ownership to the mixer and leaves
    // the local pointer empty.
    v.engine = engine.get();
    mixer_.add(std::move(engine));
    if (player) {
        for (int i = 0; i < 4; ++i) {
            auto tyre = std::make_unique<TyreVoice>(rate_, static_cast<unsigned>(i));
            v.tyres[i] = tyre.get();
            mixer_.add(std::move(tyre));
        }
        auto scrape = std::make_unique<ScrapeVoice>(rate_);
        v.scrape = scrape.get();
        mixer_.add(std::move(scrape));
        auto wind = std::make_unique<WindVoice>(rate_);
        v.wind = wind.get();
        mixer_.add(std::move(wind));
    }
    return cars_.emplace(&car, std::move(v)).first->second;
}

void SceneSound::followPlayer(const FrameView& view, CarVoices& v, VehicleController& car, bool standing) {
    const EngineAudio* audio = car.object().getComponent<EngineAudio>();
    const float loud = audio ? audio->engine.loudness : 0.5f;
    EngineState s;
    s.rpm = std::max(car.engineRpm(), 800.0f);
    s.throttle = car.engineThrottle();
    s.shifting = car.shifting();
    s.redlineRpm = car.redlineRpm();
    if (car.exhaustFlamePreview && !car.playerControlled) {
        // The garage's exhaust-flame preview: the standing car blips its throttle.
        const float w = static_cast<float>(std::sin(view.realTime() * 2.2));
        // The squared sine swings the revs between 0.3 and 0.8 of the redline, about once every
        // 1.4 seconds; a redline of 7000 gives 2100 to 5600 rpm.
        s.rpm = 0.3f * s.redlineRpm + 0.5f * s.redlineRpm * w * w;
        // Sine times cosine is positive while the revs climb, so the throttle opens in the upper
        // half of the climb and shuts as they fall.
        s.throttle = w * w > 0.5f && std::cos(view.realTime() * 2.2) * w > 0.0 ? 0.8f : 0.0f;
    }
    v.engine->set(s, standing ? 0.0f : 0.55f + 0.35f * loud);
    const float speed = car.speedKmh() / 3.6f;
    for (int i = 0; i < 4; ++i) {
        if (!v.tyres[i]) continue;
        const WheelSound w = car.wheelSound(i);
        TyreState t;
        t.onGround = w.onGround;
        t.slipAngleDegrees = w.slipAngleDegrees;
        t.slipRatio = w.slipRatio;
        t.speed = speed;
        t.load = w.loadShare;
        // Looked up for each wheel's own contact point, so two wheels on the grass sound different
        // from two on the road.
        t.surface = surfaces_.at(w.contact);
        v.tyres[i]->set(t, standing ? 0.0f : 0.45f, i % 2 ? 0.3f : -0.3f);
    }
    if (v.scrape) v.scrape->set(car.scrapeSpeed(), standing ? 0.0f : 0.7f);
    if (v.wind) v.wind->set(speed, standing ? 0.0f : 0.5f);
}

// Works from positions alone: movement since the last call gives the speed, and the change of
// distance to the listener gives the pitch shift. The listener must therefore be up to date before
// this runs.
void SceneSound::followTraffic(CarVoices& v, Object& car, float dt, bool standing) {
    const Vec3 at = car.position();
    const float speed = dt > 0.0f ? distance(at, v.lastPosition) / dt : 0.0f;
    v.lastPosition = at;
    const float d = distance(at, listener_);
    // Moves halfway to the new closing speed each frame to smooth out jitter. The clamp keeps a
    // car that jumps to another place from bending the pitch wildly: at 80 m/s either way the
    // factor below stays between about 0.81 and 1.30. A negative lastDistance means there is
    // nothing to compare with yet.
    if (v.lastDistance >= 0.0f && dt > 0.0f) v.closing += (std::clamp((v.lastDistance - d) / dt, -80.0f, 80.0f) - v.closing) * 0.5f;
    v.lastDistance = d;
    // Heard as from a moving source: higher coming on, lower going away.
    const float doppler = 343.0f / (343.0f - v.closing);
    // Full level within 6 m, then falling with distance: half at 12 m, a tenth at 60 m.
    const float near = std::min(1.0f, 6.0f / std::max(d, 6.0f));
    // Inverse distance alone never reaches zero, so this brings the level down to silence between
    // 100 and 130 m.
    const float fade = std::clamp((130.0f - d) / 30.0f, 0.0f, 1.0f);
    // An everyday car in an everyday gear: the revs from the road speed.
    constexpr float kRatios[] = {3.3f, 2.1f, 1.5f, 1.15f, 0.95f};
    // Takes the first gear that keeps the revs under 3200, or the last gear if none does; 9.5493
    // turns radians a second into revolutions a minute. At 20 m/s the gears give about 7450, 4740,
    // 3390 and 2600 rpm, so the fourth is used.
    float rpm = 900.0f;
    for (float ratio : kRatios) {
        rpm = speed / 0.33f * ratio * 3.9f * 9.5493f;
        if (rpm < 3200.0f) break;
    }
    EngineState s;
    s.rpm = std::max(rpm, 900.0f);
    s.throttle = 0.25f + std::min(0.3f, speed / 60.0f);
    s.redlineRpm = v.redlineRpm;
    const Vec3 right = rotate(listenerTurn_, {1, 0, 0});
    // A car almost on top of the listener has no clear direction; the zero vector puts it in the
    // middle and avoids a division by zero.
    const Vec3 dir = d > 0.1f ? (at - listener_) * (1.0f / d) : Vec3{};
    const float pan = 0.8f * std::clamp(dir.x * right.x + dir.y * right.y + dir.z * right.z, -1.0f, 1.0f);
    v.engine->set(s, standing ? 0.0f : 0.5f * near * fade, pan, doppler);
}

// [SECTION] sources

void SceneSound::followSources(const FrameView& view) {
    // The engine keeps the scene's sources as they are attached: a new one sounds at once.
    for (auto& [key, s] : sources_) s.seen = false;
    // A source that is hidden, disabled or neither playing nor paused is passed over unmarked, so
    // the sweep below removes its voice. A paused one is kept and holds its place.
    for (const Ref<AudioSource>& ref : view.audioSources()) {
        AudioSource* src = ref.get();
        if (!src || !src->object().isShown()) continue;
        if (!src->enabled() || (!src->isPlaying() && !src->isPaused())) continue;
        const auto sound = soundForClip(src->clip);
        if (!sound || *sound == Sound::Engine || *sound == Sound::Squeal) {
            // The cars' sounds are the scene's own; a clip no sound answers is said once.
            if (!sound && !warned_[src->clip]) {
                warned_[src->clip] = true;
                logLine("sound: no sound for clip \"" + src->clip + "\"; it stays silent");
            }
            continue;
        }
        // The start time is part of the key, so a source started again gets a fresh voice from the
        // beginning while the old one goes unmarked and is removed.
        const std::pair<const void*, double> key{src, src->startedAt()};
        auto it = sources_.find(key);
        if (it == sources_.end()) {
            SourceVoice v;
            v.object = &src->object();
            if (*sound == Sound::Music) {
                auto music = std::make_unique<MusicPlayer>(musicTracks(), rate_);
                v.music = music.get();
                mixer_.add(std::move(music));
            } else {
                // Made at gain 0; the set() call further down gives the real volume in this same
                // pass, and the voice glides up to it.
                auto c = std::make_unique<ClipVoice>(clip(*sound), 0.0f, 1.0f, src->loop);
                c->keepWhenDone();   // the mixer keeps it while the source lasts
                v.clip = c.get();
                mixer_.add(std::move(c));
            }
            it = sources_.emplace(key, v).first;
        }
        SourceVoice& v = it->second;
        v.seen = true;
        const float volume = std::clamp(src->volume, 0.0f, 1.0f);
        if (v.music) v.music->set(volume, src->isPaused());
        if (v.clip) v.clip->set(volume, std::clamp(src->pitch, 0.1f, 4.0f), src->isPaused());
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        // The voice is removed before the entry that holds its pointer is erased. The cast gives
        // both branches the common type Voice.
        mixer_.remove(it->second.music ? static_cast<Voice*>(it->second.music) : it->second.clip);
        it = sources_.erase(it);
    }
}

void SceneSound::followEvents(const FrameView& view, const Object* player) {
    // Contacts and pickups belong to one frame, so a second update() in the same frame must not
    // play them again.
    if (view.frame() == heardFrame_) return;
    heardFrame_ = view.frame();
    // The player car's collisions, the first 64 of the frame.
    int hits = 0;
    for (const ContactEvent& hit : view.contacts()) {
        // The count stands last in the chain, so contacts that do not involve the player use up
        // none of the 64.
        if (!player || (hit.a.get() != player && hit.b.get() != player) || ++hits > 64) continue;
        Sound sound = Sound::Knock;
        float gain = 0, pitch = 1;
        impactVoice(hit.impulse, sound, gain, pitch);
        // Real time does not move within a frame, so once one hit has sounded the rest of that
        // frame's hits are skipped, as are those of the next 0.12 seconds. Hits too soft to hear
        // do not restart the wait.
        if (gain <= 0.0f || view.realTime() - lastCrash_ < 0.12) continue;
        lastCrash_ = view.realTime();
        const Vec3 right = rotate(listenerTurn_, {1, 0, 0});
        const Vec3 d = normalized(hit.point - listener_);
        playOnce(sound, gain, pitch, 0.6f * (d.x * right.x + d.y * right.y + d.z * right.z));
    }
    // What the player collected chimes.
    for (const PickupCollected& p : view.pickups())
        playOnce(p.kind == PickupKind::Money ? Sound::Pickup : p.kind == PickupKind::Package ? Sound::Reward : Sound::Checkpoint, 0.8f);
}

// [SECTION] the frame

namespace {
// Whether the object or one of its parents is to be destroyed at the end of the frame.
bool going(const Object& o) {
    // Parents are checked as well, because an object goes when its parent does.
    for (const Object* p = &o; p; p = p->parent())
        if (p->isDestroyed()) return true;
    return false;
}
} // namespace

// Brings all voices in line with the frame. The order matters: the surface map comes before the
// tyres that look it up, and the listener before the traffic, hits and pans that are measured from
// it. Cars and sources are first unmarked, then marked as they are met, and those left unmarked
// lose their voices.
void SceneSound::update(const FrameView& view) {
    const float dt = view.unscaledDeltaTime();
    mixer_.setPaused(view.audioPaused());
    // The map is rebuilt only when the scene's name changes; ground that moves later is not
    // followed.
    if (view.sceneName() != scene_) {
        scene_ = view.sceneName();
        surfaces_.build(view);
    }
    const bool standing = view.timeScale() == 0.0f;   // a paused drive: the cars fall quiet
    Object* player = nullptr;
    for (CarParts* car : view.cars())
        if (car->object().tag() == "Player" && !car->object().isDestroyed()) {
            player = &car->object();
            break;
        }
    // A player car without a controller can still place the listener, but it gets no voices here
    // and its hits stay silent.
    VehicleController* playerCar = player ? player->getComponent<VehicleController>() : nullptr;
    // The listener: the camera, else the player car.
    if (const Camera* camera = view.camera()) {
        // With neither a camera nor a player the listener keeps its last place.
        listener_ = camera->object().position();
        listenerTurn_ = camera->object().rotation();
    } else if (player) {
        listener_ = player->position();
        listenerTurn_ = player->rotation();
    }
    for (auto& [key, v] : cars_) v.seen = false;
    if (playerCar) {
        followPlayer(view, voicesFor(*player, true), *playerCar, standing);
    } else {
        // The garage: a standing car previewing its exhaust flames revs.
        for (CarParts* car : view.cars())
            if (auto* c = car->object().getComponent<VehicleController>(); c && c->exhaustFlamePreview) {
                followPlayer(view, voicesFor(c->object(), false), *c, standing);
                break;
            }
    }
    for (CarParts* car : view.cars())
        if (car->object().tag() == "Traffic" && !going(car->object())) followTraffic(voicesFor(car->object(), false), car->object(), dt, standing);
    // The ghost and everything else stay silent; cars gone from the scene fade out.
    for (auto it = cars_.begin(); it != cars_.end();) {
        // Both are needed: the car was met in this frame and its object still exists.
        if (it->second.seen && it->second.object) {
            ++it;
            continue;
        }
        dropVoices(it->second);
        it = cars_.erase(it);
    }
    followSources(view);
    // Hits of the player car and collected pickups.
    followEvents(view, playerCar ? player : nullptr);
}

} // namespace tv::sound
