// The ghost of a drift arena: the kept file, the car that drives the kept run, and which run
// is kept.
#include <cmath>
#include <fstream>
#include <array>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "console/console.h"
#include "driving/car_drifting.h"
#include "driving/ghost_car.h"
#include "driving/ghost_file.h"
#include "engine/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "profile/keys.h"
#include "startup/session_fixture.h"

namespace {

// Checks the ghost on two levels: encoding and decoding a recording in memory, then whole timed
// runs in a drift arena steered through the console. The arena tests write a file into the profile
// folder before start(), or let a first run produce it, then load DriftArena, drive fixed inputs
// and compare the ghost, the recorder and the bytes on disk. The table of damaged files serves
// both levels. This length has to equal the driftRunSeconds override in Arena::start(), because
// drive() and the expected pose count are computed from it.
constexpr float kRunSeconds = 4.0f;

// -- the file on its own --

GhostRecording sampleRun(int poses) {
    // Each value is a function of the pose index, so a test can work out what to expect: pose 10
    // stands at x 10, z -20, is turned by 30 degrees, steers by 10 and does not drift, while pose
    // 11 does.
    GhostRecording run;
    run.arena = 1;
    run.score = 1234;
    run.carIndex = 3;
    run.spoiler = 2;
    run.body = {0.8f, 0.2f, 0.4f, 1};
    for (int i = 0; i < poses; ++i) {
        // The spins run below zero and far past 360, so the round trip covers more than one turn
        // of a wheel in both directions.
        const float spin[4] = {i * 10.0f, i * 11.0f, -i * 12.0f, 400.0f + i};
        const float f = static_cast<float>(i);
        run.poses.push_back(GhostPose::of({f, 0.3f, -2 * f}, tv::fromEuler(0, f * 3, 0), 20.0f - f, spin, i % 2 == 1));
    }
    return run;
}

// Compares poses in the form GhostPose::of() already gave them. Any rounding done there is on both
// sides, which is why position, steer and spin have to come back exactly equal.
TEST(GhostFile, KeepsEveryFieldAndStaysSmall) {
    const GhostRecording run = sampleRun(3000);   // 100 s at 30 poses a second
    const std::string bytes = ghostfile::encode(run);
    // The limit is 204800 bytes for 3000 poses, about 68 bytes a pose including the header's
    // share.
    EXPECT_LT(bytes.size(), 200u * 1024u);
    std::string reason;
    const auto back = ghostfile::decode(bytes, 1, reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->score, 1234);
    EXPECT_EQ(back->carIndex, 3);
    EXPECT_EQ(back->spoiler, 2);
    // A tolerance of 1/255 leaves room for a colour channel kept in 255 steps.
    EXPECT_NEAR(back->body.g, 0.2f, 1.0f / 255);
    ASSERT_EQ(back->poses.size(), run.poses.size());
    // The odd stride visits 31 poses, 0 to 2910, and alternates between even and odd indices, so
    // both drifting states are compared.
    for (size_t i = 0; i < run.poses.size(); i += 97) {
        const GhostPose &a = run.poses[i], &b = back->poses[i];
        EXPECT_EQ(tv::length(a.where() - b.where()), 0.0f);
        EXPECT_LT(tv::angleBetween(a.turn(), b.turn()), 0.1f);
        EXPECT_EQ(a.steer, b.steer);
        EXPECT_EQ(a.drifting, b.drifting);
        for (int w = 0; w < 4; ++w) EXPECT_EQ(a.spin[w], b.spin[w]);
    }
    // Between two samples the pose lies between them; past the end it is the last one.
    const GhostPose mid = back->at(1.5f / 30.0f);
    // At 30 poses a second this time is 1.5 samples in, halfway between pose 1 (x 1, steer 19) and
    // pose 2 (x 2, steer 18), hence x 1.5 and steer 18.5.
    EXPECT_NEAR(mid.where().x, 1.5f, 1e-4f);
    EXPECT_NEAR(mid.steerDegrees(), 18.5f, 0.011f);
    EXPECT_EQ(back->at(1000.0f).where().x, 2999.0f);
}

struct Broken {
    const char* name;
    // A plain function pointer, so the entries below must be lambdas without captures. The bytes
    // come by value and each entry may change its own copy.
    std::string (*spoil)(std::string bytes);
};

// The index is not checked here, so it has to lie inside the string. The callers pass an encoded
// recording of 50 poses, which is long enough.
std::string withByte(std::string b, size_t at, char v) {
    b[at] = v;
    return b;
}

const Broken kBroken[] = {
    {"cut_in_the_poses", [](std::string b) { return b.substr(0, b.size() - 5); }},
    {"cut_in_the_header", [](std::string b) { return b.substr(0, 20); }},
    {"empty", [](std::string) { return std::string(); }},
    {"one_pose_more", [](std::string b) { return b + std::string(ghostfile::kPoseBytes, '\0'); }},
    {"other_version", [](std::string b) { return withByte(b, 4, 2); }},
    {"flipped_pose_byte", [](std::string b) { return withByte(b, b.size() - 40, static_cast<char>(b[b.size() - 40] ^ 0x10)); }},
    {"announces_millions", [](std::string b) { return withByte(b, 19, 0x7f); }},
    {"random_bytes", [](std::string b) {
         // The fixed seed gives the same bytes in each run, so a failure can be repeated.
         std::mt19937 rng(7);
         for (char& c : b) c = static_cast<char>(rng());
         return b;
     }},
    {"random_bytes_behind_the_magic", [](std::string b) {
         // Starting at index 4 keeps the first four bytes as encoded. The decoder then gets past
         // its check of them and has to refuse the file for what follows.
         std::mt19937 rng(9);
         for (size_t i = 4; i < b.size(); ++i) b[i] = static_cast<char>(rng());
         return b;
     }},
};

class UnusableFile : public ::testing::TestWithParam<Broken> {};

// The decoder is asked for arena 1, the one sampleRun() writes, so a refusal comes from the damage
// and not from the arena number. The reason has to be filled in as well, since callers report it.
TEST_P(UnusableFile, IsNotTrusted) {
    std::string reason;
    EXPECT_FALSE(ghostfile::decode(GetParam().spoil(ghostfile::encode(sampleRun(50))), 1, reason));
    EXPECT_FALSE(reason.empty());
}

// The entry names become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ghost, UnusableFile, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Both calls decode equal bytes, so the requested arena is the only thing that can make the first
// fail and the second succeed.
TEST(GhostFile, ARecordingOfAnotherArenaIsNotTaken) {
    std::string reason;
    EXPECT_FALSE(ghostfile::decode(ghostfile::encode(sampleRun(5)), 2, reason));
    EXPECT_TRUE(ghostfile::decode(ghostfile::encode(sampleRun(5)), 1, reason));
}

// -- in the arena --

struct Pose {
    // What the player's car looked like after one frame of the first run; the index in the vector
    // is the frame number.
    tv::Vec3 position;
    tv::Quat rotation;
    bool drifting = false;
};

// Construction only makes the temporary profile, and start() opens the session, so a test can
// place a ghost file or stored settings in between. The console works on the session's engine and
// store and writes to out; being declared last, it is destroyed before them.
struct Arena {
    TempProfile profile;
    std::unique_ptr<app::GameSession> session;
    std::ostringstream out;
    std::unique_ptr<tv::Console> console;

    Arena() {}
    // An ASSERT in this helper, as in run() and load(), leaves only the helper. The calling test
    // goes on with its next statement.
    void start() {
        app::SessionOptions o = testOptions(profile.dir);
        // Gives all three entries the length in kRunSeconds; change both together.
        o.overrides.push_back("driving.driftRunSeconds=[4,4,4]");
        session = startSession(o);
        ASSERT_TRUE(session);
        console = std::make_unique<tv::Console>(session->engine(), session->store(), out, tv::ConsoleHooks{});
        frames(6);
    }
    tv::Engine& engine() { return session->engine(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().runFrame();
    }
    void run(const std::string& line) {
        std::string error;
        ASSERT_TRUE(console->runLine(line, error)) << line << ": " << error;
    }
    void load() {
        engine().requestSceneLoad("DriftArena");
        // The request takes effect at the end of a frame, so one frame has to run before the scene
        // name is checked.
        engine().runFrame();
        ASSERT_EQ(engine().sceneName(), "DriftArena");
    }
    tv::Object* player() { return tv::findWithTag("Player"); }
    tv::Object* ghost() { return tv::findWithTag("Ghost"); }
    // Gives null when the scene has no GameController or that object has no recorder, so tests use
    // it only with the arena loaded.
    GhostRecorder* recorder() {
        tv::Object* c = engine().findAnyByName("GameController");
        return c ? c->getComponent<GhostRecorder>() : nullptr;
    }
    std::filesystem::path file() const { return profile.dir / "DriftArena.ghost"; }
    // Reads in binary mode for exact comparison. A file that does not exist gives an empty string,
    // not an error.
    std::string fileBytes() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// A whole run: run-up and a held slide, or standing still; each frame calls look().
    template <class F> void drive(bool slide, F&& look) {
        // 4 s at 30 frames a second are 120 frames; the 5 more carry the run past its end, so the
        // recorder has finished when drive() returns.
        const int total = static_cast<int>(kRunSeconds * 30) + 5;
        for (int f = 0; f < total; ++f) {
            if (slide && f == 0) run("drive throttle 1");
            // The handbrake is held for six frames, 40 to 45, with full steering lock to break the
            // car loose; from frame 46 a slight opposite lock holds the slide. The comma keeps
            // both commands under the one condition.
            if (slide && f == 40) run("drive steer -1"), run("drive handbrake 1");
            if (slide && f == 46) run("drive handbrake 0"), run("drive steer 0.25");
            engine().runFrame();
            // Called after the frame, so it sees the state the frame left behind. A return inside
            // look() skips the rest of that one look, not the drive.
            look();
        }
        // Inputs stay set until changed, so they are put back to zero to let the car slow down and
        // to start a following run without them.
        run("drive throttle 0");
        run("drive steer 0");
    }
    // Rounds up, which the kept score has to match: 812.1 points count as 813.
    int score() { return static_cast<int>(std::ceil(player()->getComponent<CarDrifting>()->totalDriftPoint)); }
};

// Drives the same inputs twice. The first run has no ghost and produces the file; the second has
// to be repeated by the ghost made from it, and as a tie must leave that file alone.
TEST(GhostRun, TheKeptRunDrivesAgainBesideTheSameDrive) {
    Arena a;
    a.start();
    a.load();
    EXPECT_EQ(a.ghost(), nullptr);   // nothing kept yet
    std::vector<Pose> first;
    a.drive(true, [&] {
        tv::Object* car = a.player();
        first.push_back({car->position(), car->rotation(), car->getComponent<tv::VehicleController>()->isDrifting()});
    });
    ASSERT_TRUE(a.recorder()->finished);
    const int score = a.score();
    ASSERT_GT(score, 0);
    EXPECT_TRUE(a.recorder()->kept);
    std::string reason;
    // DriftArena is arena 0 for the decoder, unlike the arena 1 of sampleRun().
    const auto kept = ghostfile::decode(a.fileBytes(), 0, reason);
    ASSERT_TRUE(kept) << reason;
    EXPECT_EQ(kept->score, score);
    // 4 s at 30 poses a second give 120 intervals and so 121 poses, counting both the start and
    // the end.
    EXPECT_EQ(kept->poses.size(), static_cast<size_t>(kRunSeconds * 30) + 1);
    const std::string before = a.fileBytes();

    // The same inputs on a fresh simulation: the ghost is where the car is, frame by frame.
    a.load();
    tv::Object* ghost = a.ghost();
    ASSERT_NE(ghost, nullptr);
    // A ghost with a controller or box colliders could drive by itself or push the player's car,
    // and the second run would no longer repeat the first. The children are searched too, as
    // colliders may sit below the root.
    EXPECT_EQ(ghost->getComponent<tv::VehicleController>(), nullptr);
    std::vector<tv::BoxCollider*> colliders;
    ghost->getComponentsInChildren<tv::BoxCollider>(colliders, true);
    EXPECT_TRUE(colliders.empty());
    size_t frame = 0;
    int driftingFrames = 0;
    float worstMetres = 0, worstDegrees = 0;
    a.drive(true, [&] {
        tv::Object* car = a.player();
        const size_t f = frame++;
        ASSERT_LT(f, first.size());
        // The fresh run repeats the first (the simulation is deterministic) ...
        EXPECT_LT(tv::length(car->position() - first[f].position), 1e-4f) << f;
        // ... and, while the clock runs, the ghost shows the recorded poses of it (then it
        // stands where the run ended).
        if (car->getComponent<CarDrifting>()->isGameOver) return;
        // Only the largest distance and angle are kept, so a drifting ghost gives one failure
        // after the run instead of one for each frame.
        worstMetres = std::max(worstMetres, tv::length(ghost->position() - car->position()));
        worstDegrees = std::max(worstDegrees, tv::angleBetween(ghost->rotation(), car->rotation()));
        EXPECT_EQ(ghost->getComponent<GhostCar>()->drifting, first[f].drifting) << f;
        driftingFrames += first[f].drifting ? 1 : 0;
    });
    EXPECT_LT(worstMetres, 1e-3f);
    EXPECT_LT(worstDegrees, 0.1f);
    // Guards the drifting comparison above: if the car never slid, both sides would be false
    // throughout and the check would prove nothing.
    EXPECT_GT(driftingFrames, 10);
    // The same score does not beat the ghost, and the kept file stays as it was.
    EXPECT_EQ(a.score(), score);
    EXPECT_FALSE(a.recorder()->beatGhost);
    EXPECT_FALSE(a.recorder()->kept);
    EXPECT_EQ(a.fileBytes(), before);

    // The cities have no ghost.
    a.engine().requestSceneLoad("City");
    a.frames(2);
    ASSERT_EQ(a.engine().sceneName(), "City");
    EXPECT_EQ(a.engine().findAnyByName("GhostCar"), nullptr);
}

struct Said {
    const char* code;
    const char* text;
};

class GhostBeatenLine : public ::testing::TestWithParam<Said> {};

TEST_P(GhostBeatenLine, IsInTheStoredLanguage) {
    Arena a;
    // The language is stored before start(), so the session finds it when it opens.
    a.profile.prepare([](tv::SqliteStore& s) { s.setString("Language", GetParam().code); });
    a.start();
    a.load();
    a.frames(1);
    // The line is still hidden at this point, so it is looked up with findAnyByName(), which also
    // finds objects that are not shown.
    EXPECT_EQ(a.engine().findAnyByName("Text_GhostBeaten")->getComponent<tv::Text>()->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ghost, GhostBeatenLine,
                         ::testing::Values(Said{"TR", "Hayaletini geçtin!"}, Said{"ALM", "Du hast deinen Geist geschlagen!"},
                                           Said{"ENG", "You beat your ghost!"}),
                         [](const auto& info) { return std::string(info.param.code); });

struct Kept {
    const char* name;
    int keptScore;     // of the file there before the run
    bool slide;        // the run drifts (else it scores nothing)
    bool replaced;
};

class WhichRunIsKept : public ::testing::TestWithParam<Kept> {};

// Puts a one-pose ghost with a chosen score in place, makes one run and checks that the file, the
// recorder and the game-over panel agree on whether it was beaten.
TEST_P(WhichRunIsKept, OnlyAHigherScoreReplacesTheGhost) {
    Arena a;
    GhostRecording old;
    old.score = GetParam().keptScore;
    // One pose is enough for a ghost to appear. The temporary array lives to the end of this
    // statement, so the pointer to its four zero spins must not be kept longer.
    old.poses.push_back(GhostPose::of({0, 0.3f, -80}, {}, 0, std::array<float, 4>{}.data(), false));
    {
        // The inner block closes the stream, so the bytes are on disk before fileBytes() and the
        // session read them.
        std::ofstream f(a.file(), std::ios::binary);
        f << ghostfile::encode(old);
    }
    const std::string before = a.fileBytes();
    a.start();
    a.load();
    ASSERT_NE(a.ghost(), nullptr);
    EXPECT_FALSE(a.engine().findAnyByName("Text_GhostBeaten")->isShown());
    a.drive(GetParam().slide, [] {});
    a.frames(60);   // the car slows down and the game-over panel shows
    ASSERT_TRUE(a.engine().findAnyByName("Panel_GameOver")->isShown());
    tv::Object* beaten = a.engine().findAnyByName("Text_GhostBeaten");
    EXPECT_EQ(beaten->isShown(), GetParam().replaced);
    EXPECT_EQ(beaten->getComponent<tv::Text>()->text, "You beat your ghost!");
    std::string reason;
    const auto now = ghostfile::decode(a.fileBytes(), 0, reason);
    ASSERT_TRUE(now) << reason;
    if (GetParam().replaced) {
        EXPECT_EQ(now->score, a.recorder()->recording().score);
        EXPECT_GT(now->score, 1);
        // The old file held a single pose, so more than 100 shows that the whole new run was
        // written and not just its score.
        EXPECT_GT(now->poses.size(), 100u);
    } else {
        EXPECT_EQ(a.fileBytes(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Ghost, WhichRunIsKept,
                         ::testing::Values(Kept{"higher_score", 1, true, true},
                                           Kept{"lower_score", 1000000, true, false},
                                           Kept{"no_score", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GhostRun, AnUnusableFileIsIgnoredWithOneLineAndTheRunStillKept) {
    for (const Broken& b : kBroken) {
        Arena a;
        {
            std::ofstream f(a.file(), std::ios::binary);
            f << b.spoil(ghostfile::encode(sampleRun(50)));
        }
        a.start();
        a.load();
        EXPECT_EQ(a.ghost(), nullptr) << b.name;
        int lines = 0;
        // rfind() with position 0 matches only at the start of the line, so this counts lines that
        // begin with the prefix.
        for (const std::string& l : a.engine().log) lines += l.rfind("ghost: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1) << b.name;
        // Loading is checked for each damaged file, the longer drive for one only. That run has to
        // leave a readable file in place of the unusable one.
        if (std::string(b.name) != "random_bytes") continue;
        a.drive(true, [] {});
        std::string reason;
        EXPECT_TRUE(ghostfile::decode(a.fileBytes(), 0, reason)) << reason;
    }
}

TEST(GhostRun, SwitchedOffInTheSettingsTheGhostIsNotShown) {
    Arena a;
    {
        std::ofstream f(a.file(), std::ios::binary);
        // A usable recording, so that its absence from the arena can only come from the setting.
        GhostRecording run;
        run.score = 5;
        run.poses.push_back({});
        f << ghostfile::encode(run);
    }
    a.profile.prepare([](tv::SqliteStore& s) {
        s.setInt("FirstPlay", 1);
        s.setString("LastGiftDateTime", "December 23, 2026");
    });
    a.start();
    a.run("click Button_Settings");
    a.frames(1);
    EXPECT_EQ(a.engine().findAnyByName("Toggle_Ghost_Text")->getComponent<tv::Text>()->text, "Ghost");
    a.run("click Button_Language_German");
    a.frames(1);
    EXPECT_EQ(a.engine().findAnyByName("Toggle_Ghost_Text")->getComponent<tv::Text>()->text, "Geist");
    a.run("toggle Toggle_Ghost off");
    a.frames(1);
    // The stored value is inverted: 1 means the ghost is switched off.
    EXPECT_EQ(a.session->store().getInt(keys::Ghost), 1);
    a.load();
    EXPECT_EQ(a.ghost(), nullptr);
    // The tag lookup above sees shown objects only. Finding the object by name here proves that
    // the ghost was built and then hidden, not left out because its file was refused.
    ASSERT_NE(a.engine().findAnyByName("GhostCar"), nullptr);
    EXPECT_FALSE(a.engine().findAnyByName("GhostCar")->isShown());
}

} // namespace
