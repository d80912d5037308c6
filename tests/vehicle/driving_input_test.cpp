// The frame's driving input record: what each source writes into it (keys, on-screen pedals
// and wheel, tilt, the pad, the console's `drive`), which source wins, and what the dashboard
// shows.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "console/console.h"
#include "engine/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "startup/session_fixture.h"
#include "app/game_world.h"

using namespace tv;

namespace {

// kNone stands for a field that no source is giving a value, as when two opposite steer buttons
// cancel out.
constexpr InputOrigin kNone = InputOrigin::None, kKeys = InputOrigin::Keys, kTouch = InputOrigin::Touch,
                      kPad = InputOrigin::Pad, kConsole = InputOrigin::Console;

// A player car with the dashboard's pedals and wheel, an engine of its own and the console.
struct Dashboard {
    // Members are destroyed in reverse order, so the console goes before the stream, store and
    // engine it was built on, and the profile's directory outlasts the store.
    TempProfile profile;
    app::GameWorld world;   // the physics and the driving settings of this dashboard
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SqliteStore> store;
    std::ostringstream out;
    std::unique_ptr<Console> console;
    // Not owned: these point at components of the scene loaded in the constructor and are valid
    // only while it lives.
    PedalButton *gas = nullptr, *brake = nullptr, *handbrake = nullptr, *steerLeft = nullptr, *steerRight = nullptr;
    SteeringControl* wheel = nullptr;

    Dashboard() {
        EngineOptions o;
        o.echoLog = false;
        engine = std::make_unique<Engine>(o);
        world.startPhysics();
        engine->registerScene("Track", [] {
            Object& car = createObject("Car");
            car.setTag("Player");
            car.addComponent<VehicleController>();
            createObject("Pedal_Gas").addComponent<PedalButton>().role = PedalRole::Gas;
            createObject("Pedal_Brake").addComponent<PedalButton>().role = PedalRole::Brake;
            createObject("Button_Handbrake").addComponent<PedalButton>().role = PedalRole::Handbrake;
            createObject("Button_SteerLeft").addComponent<PedalButton>().role = PedalRole::SteerLeft;
            createObject("Button_SteerRight").addComponent<PedalButton>().role = PedalRole::SteerRight;
            createObject("Steering").addComponent<SteeringControl>();
        });
        engine->loadSceneNow("Track");
        // Can only run once the scene is loaded, because it looks the objects up by name and
        // dereferences the result.
        auto pedal = [&](const char* name) { return engine->findAnyByName(name)->getComponent<PedalButton>(); };
        gas = pedal("Pedal_Gas");
        brake = pedal("Pedal_Brake");
        handbrake = pedal("Button_Handbrake");
        steerLeft = pedal("Button_SteerLeft");
        steerRight = pedal("Button_SteerRight");
        wheel = engine->findAnyByName("Steering")->getComponent<SteeringControl>();
        std::string error;
        store = SqliteStore::open(profile.dir, error);
        console = std::make_unique<Console>(*engine, *store, out, ConsoleHooks{});
    }
    // ASSERT_TRUE needs a function returning void and leaves only this one: after a bad line the
    // test is marked as failed, but its caller carries on.
    void drive(const std::string& line) {
        std::string error;
        ASSERT_TRUE(console->runLine(line, error)) << line << ": " << error;
    }
    // Each call runs a whole frame before reading the record, so two calls in a row also check
    // that held input lasts into the next frame.
    const DrivingInput& frame() {
        engine->runFrame();
        return engine->drivingInput();
    }
};

// One row of the table: set prepares the sources, the rest is the record expected after a single
// frame. Each of the four fields has its own origin, since one frame can mix sources.
struct SourceCase {
    const char* what;
    std::function<void(Dashboard&)> set;
    DriverInput value;
    InputOrigin throttleFrom, brakeFrom, steerFrom, handbrakeFrom;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SourceCase. Failures then print the row's description instead of its raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.what; }

class DrivingInputSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(DrivingInputSources, WriteTheFramesRecord) {
    const SourceCase& c = GetParam();
    Dashboard d;
    c.set(d);
    const DrivingInput& r = d.frame();
    // Exact comparison is meant: a value has to pass from its source into the record unchanged.
    EXPECT_EQ(r.value.throttle, c.value.throttle);
    EXPECT_EQ(r.value.brake, c.value.brake);
    EXPECT_EQ(r.value.steer, c.value.steer);
    EXPECT_EQ(r.value.handbrake, c.value.handbrake);
    EXPECT_EQ(r.throttleFrom, c.throttleFrom);
    EXPECT_EQ(r.brakeFrom, c.brakeFrom);
    EXPECT_EQ(r.steerFrom, c.steerFrom);
    EXPECT_EQ(r.handbrakeFrom, c.handbrakeFrom);
}

INSTANTIATE_TEST_SUITE_P(
    Record, DrivingInputSources,
    ::testing::Values(
        SourceCase{"nothing", [](Dashboard&) {}, {0, 0, 0, 0}, kNone, kNone, kNone, kNone},
        SourceCase{"keys",
                   [](Dashboard& d) {
                       // Three fields come from keys, while the brake, which no key touches, keeps
                       // kNone.
                       d.engine->setKeyHeld(Key::W, true);
                       d.engine->setKeyHeld(Key::A, true);
                       d.engine->setKeyHeld(Key::Space, true);
                   },
                   {1, 0, -1, 1}, kKeys, kNone, kKeys, kKeys},
        SourceCase{"pedals and wheel",
                   [](Dashboard& d) {
                       // The input source is left at its default, under which both keys and
                       // dashboard are read.
                       d.brake->setHeld(true);
                       d.handbrake->setHeld(true);
                       d.wheel->value = 0.5f;
                   },
                   {0, 1, 0.5f, 1}, kNone, kTouch, kTouch, kTouch},
        SourceCase{"keys and pedals add up, the keys steer first",
                   [](Dashboard& d) {
                       // Gas comes from the pedal and brake from the key, each with its own
                       // origin. Steering is not summed: the key's 1 wins over the wheel's -0.5,
                       // where adding would give 0.5.
                       d.engine->setKeyHeld(Key::Right, true);
                       d.engine->setKeyHeld(Key::Down, true);
                       d.gas->setHeld(true);
                       d.wheel->value = -0.5f;
                   },
                   {1, 1, 1, 0}, kTouch, kKeys, kKeys, kNone},
        SourceCase{"a steer button", [](Dashboard& d) { d.steerLeft->setHeld(true); }, {0, 0, -1, 0}, kNone, kNone,
                   kTouch, kNone},
        SourceCase{"both steer buttons cancel out",
                   [](Dashboard& d) {
                       // Left is -1 and right is 1, so the sum is 0 and the origin goes back to
                       // kNone rather than staying kTouch.
                       d.steerLeft->setHeld(true);
                       d.steerRight->setHeld(true);
                   },
                   {0, 0, 0, 0}, kNone, kNone, kNone, kNone},
        SourceCase{"keyboard settings leave the dashboard out",
                   [](Dashboard& d) {
                       // Gas and wheel are set as well, to show that they leave neither a value
                       // nor an origin behind; only the S key counts.
                       vehicleSettings().inputSource = InputSource::Keyboard;
                       d.gas->setHeld(true);
                       d.wheel->value = 1.0f;
                       d.engine->setKeyHeld(Key::S, true);
                   },
                   {0, 1, 0, 0}, kNone, kKeys, kNone, kNone},
        SourceCase{"tilt steering",
                   [](Dashboard& d) {
                       // Tilt replaces the wheel's 1 instead of adding to it, and is reported as
                       // kTouch, having no origin of its own.
                       vehicleSettings().steerByTilt = true;
                       d.engine->tilt = -0.25f;
                       d.wheel->value = 1.0f;   // left from before the scheme changed: tilt steers
                   },
                   {0, 0, -0.25f, 0}, kNone, kNone, kTouch, kNone},
        SourceCase{"a hidden pedal gives nothing",
                   [](Dashboard& d) {
                       // Held first and hidden afterwards, so the pedal disappears while it is
                       // still pressed.
                       d.gas->setHeld(true);
                       d.gas->object().setActive(false);
                   },
                   {0, 0, 0, 0}, kNone, kNone, kNone, kNone},
        SourceCase{"the pad takes the place of keys and dashboard",
                   [](Dashboard& d) {
                       // The pad takes over the whole record, not just the fields it moves: the
                       // held brake pedal drops to 0, and even the fields at 0 name the pad as
                       // their origin.
                       d.engine->setKeyHeld(Key::W, true);
                       d.brake->setHeld(true);
                       d.engine->holdDriving(InputOrigin::Pad, DriverInput{0.5f, 0, 0.25f, 0});
                   },
                   {0.5f, 0, 0.25f, 0}, kPad, kPad, kPad, kPad},
        SourceCase{"the console's drive takes the place of every other source",
                   [](Dashboard& d) {
                       d.engine->setKeyHeld(Key::W, true);
                       d.engine->holdDriving(InputOrigin::Pad, DriverInput{1, 0, 1, 0});
                       // Each line sets one field and keeps the others, so the steering is still
                       // -0.5 after the brake line. Throttle and handbrake read 0 from the
                       // console, although W and the pad both ask for full throttle.
                       d.drive("drive steer -0.5");
                       d.drive("drive brake 0.75");
                   },
                   {0, 0.75f, -0.5f, 0}, kConsole, kConsole, kConsole, kConsole},
        SourceCase{"values out of range are clamped",
                   [](Dashboard& d) { d.engine->holdDriving(InputOrigin::Pad, DriverInput{3, -1, -7, 2}); },
                   {1, 0, -1, 1}, kPad, kPad, kPad, kPad}),
    [](const auto& info) {
        // Test names may not contain spaces or punctuation, so only letters and digits are kept:
        // "a steer button" becomes "asteerbutton". Two descriptions that differ only in the
        // dropped characters would clash.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(DrivingInput, APadLetGoLeavesTheConsolesDrive) {
    Dashboard d;
    d.drive("drive throttle 0.5");
    d.engine->holdDriving(InputOrigin::Pad, DriverInput{1, 0, 0, 0});
    // The console outranks the pad even though the pad was set later, so the order of the calls
    // does not decide.
    EXPECT_EQ(d.frame().value.throttle, 0.5f);
    // An empty input ends the hold of this origin only; the console's stays.
    d.engine->holdDriving(InputOrigin::Pad, std::nullopt);   // the pad is left alone
    EXPECT_EQ(d.frame().value.throttle, 0.5f);
    EXPECT_EQ(d.frame().throttleFrom, kConsole);
}

TEST(DrivingInput, APadLetGoGivesTheKeysBack) {
    Dashboard d;
    d.engine->setKeyHeld(Key::Up, true);
    d.engine->holdDriving(InputOrigin::Pad, DriverInput{0, 1, 0, 0});
    // The pad's zero throttle counts as a value and hides the Up key, which is still held.
    EXPECT_EQ(d.frame().value.throttle, 0.0f);
    d.engine->holdDriving(InputOrigin::Pad, std::nullopt);
    // The key was never released, so it takes effect again without a new press.
    EXPECT_EQ(d.frame().value.throttle, 1.0f);
    EXPECT_EQ(d.frame().throttleFrom, kKeys);
}

TEST(DrivingInput, TheDashboardShowsTheInputFromAnySource) {
    Dashboard d;
    // A frame with no input first, to show that the brake is not lit from the start.
    d.frame();
    EXPECT_FALSE(d.brake->isHeld());
    d.engine->setKeyHeld(Key::S, true);
    d.frame();
    // Nobody called setHeld() on the pedal: it shows the brake that the key put into the record.
    EXPECT_TRUE(d.brake->isHeld());
    EXPECT_FALSE(d.gas->isHeld());
    // Released so that the brake light has to go out again, which is checked further down.
    d.engine->setKeyHeld(Key::S, false);
    d.engine->setKeyHeld(Key::D, true);
    d.frame();
    EXPECT_TRUE(d.steerRight->isHeld());
    EXPECT_FALSE(d.steerLeft->isHeld());
    d.engine->setKeyHeld(Key::D, false);
    d.drive("drive steer 0.4");
    d.drive("drive throttle 1");
    d.frame();
    EXPECT_TRUE(d.gas->isHeld());
    EXPECT_FALSE(d.brake->isHeld());
    // The wheel shows the console's steering in shownValue() and leaves value alone. Writing it to
    // value would feed the shown angle back in as touch input on the next frame.
    EXPECT_EQ(d.wheel->shownValue(), 0.4f);
    EXPECT_EQ(d.wheel->value, 0.0f);   // nobody touched the wheel itself
}

TEST(DrivingInput, EachEngineStartsWithNothingHeld) {
    {
        // The inner scope destroys the first engine before the second is made, so a hold kept
        // outside the engine would show up in the fresh one as throttle 1.
        Dashboard d;
        d.drive("drive throttle 1");
        EXPECT_EQ(d.frame().value.throttle, 1.0f);
    }
    Dashboard fresh;
    EXPECT_EQ(fresh.frame().value.throttle, 0.0f);
    // The origin is checked too, because a console hold left over with zero throttle would still
    // report kConsole.
    EXPECT_EQ(fresh.frame().throttleFrom, kNone);
}

} // namespace
