// The scene's sound without a device: the music and the global pause, the cars it voices (the
// player, the traffic by distance, never the ghost), the ground's surfaces, the pickup chimes.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/car_parts.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "signal.h"
#include "platform/pickup.h"
#include "scenes/city_map.h"
#include "sound/scene_sound.h"

using namespace tv;
using namespace tv::sound;

namespace {

EngineOptions quiet() {
    EngineOptions o;
    o.echoLog = false;
    return o;
}

class SceneSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.registerScene("S", [this] {
            Object& o = createObject("Music");
            music = &o.addComponent<AudioSource>();
            music->clip = "music";
            music->loop = true;
            music->playOnStart = true;
            Object& cam = createObject("Main Camera");
            cam.addComponent<Camera>();
        });
        e.loadSceneNow("S");
    }
    // Loudness of the next tenth of a second (after following the scene).
    double loudness() {
        sound.update(e.frameView());
        std::vector<float> out(4800 * 2);
        sound.render(out.data(), 4800);
        return soundtest::rms(out);
    }
    Engine e{quiet()};
    AudioSource* music = nullptr;
    SceneSound sound{48000};
};

TEST_F(SceneSoundTest, TheMusicPlaysHoldsOnPauseAndStopsWithTheGlobalAudioPause) {
    loudness();   // past the first beat's attack
    EXPECT_GT(loudness(), 0.01);
    music->pause();
    loudness();   // the fade and the limiter's short delay
    loudness();
    EXPECT_EQ(loudness(), 0.0);
    music->unPause();
    EXPECT_GT(loudness(), 0.005);
    e.audioPaused = true;
    loudness();
    loudness();
    EXPECT_EQ(loudness(), 0.0);
    e.audioPaused = false;
    music->stop();
    loudness();
    loudness();
    EXPECT_EQ(loudness(), 0.0);
}

TEST_F(SceneSoundTest, AClipThatPlayedOncePlaysAgainOnlyWhenToldTo) {
    music->stop();
    for (int i = 0; i < 3; ++i) {   // the sound has followed the running scene for a while
        e.runFrame();
        loudness();
    }
    Object& o = createObject("Chime");
    auto& chime = o.addComponent<AudioSource>();
    chime.clip = "pickup";
    chime.play();
    // A source that comes up in a running scene sounds in the very next block.
    e.runFrame();
    EXPECT_GT(loudness(), 0.01);
    for (int i = 0; i < 5; ++i) {   // it has played out; its source still says playing
        e.runFrame();
        loudness();
    }
    EXPECT_EQ(loudness(), 0.0);
    e.runFrame();
    chime.play();
    EXPECT_GT(loudness(), 0.01);
}

TEST_F(SceneSoundTest, ThePlayerCarSoundsTheGhostNeverAndTheGameStandingSilencesTheCars) {
    music->stop();
    Object& car = createObject("Car");
    car.setTag("Player");
    car.addComponent<VehicleController>();
    car.addComponent<CarParts>();
    car.addComponent<EngineAudio>().engine.cylinders = 8;
    Object& ghost = createObject("GhostCar");
    ghost.setTag("Ghost");
    ghost.addComponent<VehicleController>();
    ghost.addComponent<CarParts>();
    loudness();
    EXPECT_GT(loudness(), 0.005);   // the player's engine idles
    EXPECT_EQ(sound.carVoices(), 1);
    e.setTimeScale(0);              // the pause menu
    loudness();
    EXPECT_LT(loudness(), 0.001);
}

TEST_F(SceneSoundTest, TrafficIsHeardByItsDistance) {
    music->stop();
    auto level = [&](float z) {
        SceneSound s(48000);
        Object& car = createObject("TrafficCar1");
        car.setTag("Traffic");
        car.addComponent<CarParts>();
        car.local().position = {0, 0, z};
        double sum = 0;
        for (int f = 0; f < 10; ++f) {
            car.local().position.z += 0.3f;   // driving on at 9 m/s
            e.runFrame();
            s.update(e.frameView());
            std::vector<float> out(1600 * 2);
            s.render(out.data(), 1600);
            if (f > 3) sum += soundtest::rms(out);
        }
        destroy(car);
        e.runFrame();
        return sum;
    };
    const double near = level(8), far = level(60), gone = level(400);
    EXPECT_GT(near, 3.0 * far);
    EXPECT_GT(far, 0.0);
    EXPECT_EQ(gone, 0.0);
}

TEST_F(SceneSoundTest, TheGroundsSurfacesAreFoundUnderTheTyres) {
    auto ground = [&](const char* material, const char* texture, Vec3 at, Vec3 size) {
        Object& o = createObject(material);
        o.local().position = at;
        auto& r = o.addComponent<Renderer>();
        r.size = size;
        r.material = makeMaterial(material, {1, 1, 1, 1});
        r.material->texture = texture;
    };
    ground("Asphalt", "asphalt.png", {0, -0.05f, 0}, {40, 0.1f, 200});
    ground("CityPark", "grass.png", {40, -0.05f, 0}, {40, 0.1f, 40});
    ground("Kerb", "", {19.85f, 0.075f, 0}, {0.3f, 0.15f, 200});
    ground("CityGround", "paving.png", {-40, -0.05f, 0}, {40, 0.1f, 40});
    ground("Concrete Block", "", {0, 0.5f, 50}, {2, 1, 2});   // no ground: it stands
    SurfaceMap map;
    map.build(e.frameView());
    EXPECT_EQ(map.at({0, 0, 10}), Surface::Asphalt);
    EXPECT_EQ(map.at({40, 0, 0}), Surface::Grass);
    EXPECT_EQ(map.at({19.85f, 0.15f, 30}), Surface::Kerb);
    EXPECT_EQ(map.at({-40, 0, 5}), Surface::Concrete);
    EXPECT_EQ(map.at({0, 0, 50}), Surface::Asphalt);
    EXPECT_EQ(map.at({500, 0, 500}), Surface::Asphalt);
}

TEST(SurfaceMaps, TheCitysRoadsAreAsphaltItsParksGrassAndItsPavementsConcrete) {
    Engine e{quiet()};
    scenes::CityLayout layout;
    e.registerScene("City", [&] { layout = scenes::buildCityMap(1); });
    e.loadSceneNow("City");
    SurfaceMap map;
    map.build(e.frameView());
    int asphalt = 0;
    for (const Vec3& p : layout.roadPoints) asphalt += map.at(p) == Surface::Asphalt ? 1 : 0;
    EXPECT_GE(asphalt, static_cast<int>(layout.roadPoints.size()) * 9 / 10);
    EXPECT_EQ(map.at(layout.spawnPoint), Surface::Asphalt);
    EXPECT_EQ(map.at({0, 0, -365}), Surface::Grass);   // the park along the south edge
    // Beside a road, past its kerb: the pavement.
    const Vec3 side = rotate(layout.spawnRotation, {1, 0, 0});
    int kerb = 0, concrete = 0;
    for (float x = 0; x < 20; x += 0.1f) {
        const Surface s = map.at(layout.spawnPoint + side * x + Vec3{0, 0.2f, 0});
        kerb += s == Surface::Kerb ? 1 : 0;
        concrete += s == Surface::Concrete ? 1 : 0;
    }
    EXPECT_GT(kerb, 0);
    EXPECT_GT(concrete, 0);
}

// Collects its target in its next update, as the driving code does: says so, then destroys it.
struct Collector : Component {
    Ref<Object> target;
    void onUpdate() override {
        if (Object* t = target.get()) {
            reportPickup(*t, PickupKind::Money);
            destroy(*t);
            target = nullptr;
        }
    }
};

TEST_F(SceneSoundTest, ACollectedPickupChimesOnceOneThatOnlyVanishesBesideTheCarIsSilent) {
    music->stop();
    Object& car = createObject("Car");
    car.setTag("Player");
    auto bonus = [&](const char* name) -> Object& {
        Object& o = createObject(name);
        o.setTag("MoneyBonus");
        o.local().position = {0, 0, 3};
        return o;
    };
    Object& dropped = bonus("MoneyBonus_1");
    e.runFrame();
    loudness();
    const size_t quiet = sound.mixer().voiceCount();
    destroy(dropped);          // gone beside the car, but not collected
    e.runFrame();
    sound.update(e.frameView());
    EXPECT_EQ(sound.mixer().voiceCount(), quiet);
    car.addComponent<Collector>().target = &bonus("MoneyBonus_2");
    e.runFrame();
    bonus("MoneyBonus_3");     // a new one where it stood
    sound.update(e.frameView());
    sound.update(e.frameView());           // the end-of-frame steps run twice in a frame that loads a scene
    EXPECT_EQ(sound.mixer().voiceCount(), quiet + 1);
    EXPECT_GT(loudness(), 0.01);
    e.runFrame();
    sound.update(e.frameView());
    EXPECT_LE(sound.mixer().voiceCount(), quiet + 1);
}

TEST(SceneSounds, ClipNamesFindTheirSoundsAndHitsScaleWithTheirImpulse) {
    struct Case {
        const char* name;
        std::optional<Sound> sound;
    } cases[] = {{"music", Sound::Music}, {"Pickup", Sound::Pickup}, {"money_pickup", Sound::Pickup},
                 {"checkpoint", Sound::Checkpoint}, {"crash", Sound::Crash}, {"engine", Sound::Engine},
                 {"tyre_squeal", Sound::Squeal}, {"button_click", Sound::Click}, {"moneyPickup", Sound::Pickup},
                 {"bump", Sound::Knock}, {"wind", std::nullopt}, {"white_noise", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(soundForClip(c.name), c.sound) << c.name;
    Sound s{};
    float lastGain = 0, lastPitch = 10, gain = 0, pitch = 0;
    SceneSound::impactVoice(100, s, gain, pitch);
    EXPECT_EQ(gain, 0.0f);   // a touch is no hit
    for (float impulse : {400.0f, 1200.0f, 3000.0f, 9000.0f}) {
        SceneSound::impactVoice(impulse, s, gain, pitch);
        EXPECT_GT(gain, lastGain) << impulse;
        EXPECT_LT(pitch, lastPitch) << impulse;
        EXPECT_EQ(s, impulse < 1500 ? Sound::Knock : Sound::Crash);
        lastGain = gain;
        lastPitch = pitch;
    }
}

} // namespace
