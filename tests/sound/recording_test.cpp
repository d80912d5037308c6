// Rendered drives, end to end: the program run headless with --audio-out. Each car's engine,
// standing on the handbrake at steady revs, shows its layout's order pattern and differs from
// the others by measure; the whole drive (launch, slide, lift) keeps its headroom and has no
// clicks; the same script gives the same file, as long as the game ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "signal.h"
#include "startup/run_binary.h"
#include "startup/session_fixture.h"

using namespace soundtest;

namespace {

// A drift-arena drive: steady revs on the handbrake, then a launch, a slide and a lift.
const char* kDrive = R"(set store LastGiftDateTime "December 23, 2026"
frames 6
click Button_Drive
click Button_DriftArena
frames 1
drive handbrake 1
drive throttle 0.6
frames 45
print engine
frames 45
print engine
drive handbrake 0
drive throttle 1
frames 100
drive steer -1
drive handbrake 1
frames 6
drive handbrake 0
drive steer 0.25
frames 50
drive throttle 0
frames 30
drive throttle 1
frames 40
print engine
)";

struct Rendered {
    std::vector<float> left;
    int rate = 0;
    std::vector<std::vector<double>> engine;   // the lines of print engine: RPM GEAR THROTTLE SECONDS
    std::string bytes;
};

Rendered render(int car, const std::string& name) {
    TempProfile profile;
    // Music off from the start, so the engine is heard alone.
    profile.prepare([&](tv::SqliteStore& s) { s.setInt("Music", 1); });
    const auto wav = profile.dir / (name + ".wav");
    RunResult r = runGame(profile.dir, "--now 2026-12-23T10:00:00 --locale en_US --audio-out '" + wav.string() + "'",
                          "set store SelectedCar " + std::to_string(car) + "\n" + kDrive);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    Rendered out;
    out.left = readWavChannel(wav.string(), 0, &out.rate);
    out.bytes = readAll(wav);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<double> v(4);
        if (words >> v[0] >> v[1] >> v[2] >> v[3]) out.engine.push_back(v);
    }
    return out;
}

// Half orders 0.5 .. 8 of the steady stretch (between the two prints), dB from the strongest.
std::vector<double> orders(const Rendered& r) {
    const double rpm = r.engine[0][0];
    const size_t from = static_cast<size_t>((r.engine[0][3] + 0.1) * r.rate), to = static_cast<size_t>(r.engine[1][3] * r.rate);
    std::vector<double> e;
    double most = 0;
    for (int k = 1; k <= 16; ++k) most = std::max(most, e.emplace_back(energyAt(r.left, rpm / 60.0 * 0.5 * k, r.rate, from, to)));
    for (double& v : e) v = decibels(v / most);
    return e;
}

double oddHalfOrders(const std::vector<double>& db) {
    double sum = 0;
    for (int k : {0, 2, 4, 6}) sum += std::pow(10.0, db[static_cast<size_t>(k)] / 10.0);
    return decibels(sum);
}

struct Car {
    int index;
    const char* name;
    double firingOrder;
    bool burble;   // a cross-plane V8
};
const Car kCars[] = {{0, "Nomad, inline 4", 2.0, false}, {4, "Onyx, cross-plane V8", 4.0, true}, {10, "Aurora, V12", 6.0, false}};

TEST(RenderedDrives, EachCarsEngineShowsItsLayoutAndTheCarsDifferByMeasure) {
    std::vector<std::vector<double>> profiles;
    for (const Car& c : kCars) {
        const Rendered r = render(c.index, "car" + std::to_string(c.index));
        ASSERT_EQ(r.engine.size(), 3u) << c.name;
        ASSERT_NEAR(r.engine[0][0], r.engine[1][0], 1.0) << c.name << ": the revs stand still on the handbrake";
        const auto db = orders(r);
        const int firing = static_cast<int>(c.firingOrder * 2) - 1;
        if (c.burble) {
            EXPECT_GT(oddHalfOrders(db), db[static_cast<size_t>(firing)] - 25.0) << c.name;
        } else {
            for (int k = 0; k < firing; ++k)
                EXPECT_LT(db[static_cast<size_t>(k)], db[static_cast<size_t>(firing)] - 4.0) << c.name << ": order " << 0.5 * (k + 1);
            EXPECT_LT(oddHalfOrders(db), db[static_cast<size_t>(firing)] - 25.0) << c.name;
        }
        profiles.push_back(db);
    }
    // Any two cars apart by more than 8 dB an order on average.
    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b) {
            double sum = 0;
            for (size_t k = 0; k < 16; ++k) sum += std::fabs(profiles[a][k] - profiles[b][k]);
            EXPECT_GT(sum / 16.0, 8.0) << kCars[a].name << " against " << kCars[b].name;
        }
}

TEST(RenderedDrives, ADriveKeepsItsHeadroomHasNoClicksAndRendersTheSameEveryTime) {
    const Rendered first = render(4, "first"), again = render(4, "again");
    ASSERT_FALSE(first.left.empty());
    EXPECT_EQ(first.bytes, again.bytes) << "the same script gives the same samples";
    // As long as the game ran: the last print's clock is the file's end (to a frame).
    ASSERT_EQ(first.engine.size(), 3u);
    EXPECT_NEAR(static_cast<double>(first.left.size()) / first.rate, first.engine[2][3], 1.0 / 30.0 + 1e-3);
    float peak = 0;
    for (float v : first.left) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 0.9f) << "the limiter's ceiling holds, well short of full scale";
    EXPECT_GT(rms(first.left), 0.02);
    EXPECT_LT(worstClick(first.left, first.rate), 30.0);
}

/// Every file and folder under a folder, by its path inside it, with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string name = std::filesystem::relative(e.path(), dir).string();
        if (e.is_directory()) {
            files[name] = "<folder>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[name] = bytes.str();
        }
    }
    return files;
}

struct RefusedStart {
    const char* name;
    std::string args;        // {dir} stands for the test's folder
    std::string errorPart;
};

void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

std::string inFolder(std::string text, const std::filesystem::path& dir) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

class RefusedStarts : public ::testing::TestWithParam<RefusedStart> {};

// A start refused with exit code 2 changes no file: neither a profile that was never made nor
// one that has been played, nor the sound file's place.
TEST_P(RefusedStarts, ChangeNoFileOfAFreshOrAUsedProfile) {
    const RefusedStart& c = GetParam();
    TempProfile folder;
    const std::filesystem::path used = folder.dir / "used", fresh = folder.dir / "fresh";
    RunResult first = runGame(used, "--system-language English", "frames 6\nset store Money 1234\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto before = snapshot(used);
    ASSERT_FALSE(before.empty());
    for (const auto& profile : {used, fresh}) {
        RunResult r = runGame(profile, "--system-language Turkish " + inFolder(c.args, folder.dir),
                              "frames 6\nprint store Language\n");
        EXPECT_EQ(r.exitCode, 2) << profile << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the run must not have started";
    }
    EXPECT_EQ(snapshot(used), before) << "the used profile was changed";
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "a fresh profile was made";
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "sound.wav")) << "the sound file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStarts,
    ::testing::Values(
        RefusedStart{"audio_out_in_a_missing_folder", "--audio-out /nonexistent/x.wav",
                     "--audio-out /nonexistent/x.wav: cannot be written (No such file or directory)"},
        RefusedStart{"audio_out_is_a_folder", "--audio-out '{dir}'", "cannot be written (Is a directory)"},
        // The sound file opens, then the start fails: the file made for it goes again.
        RefusedStart{"bad_clock_after_the_audio_out", "--audio-out '{dir}/sound.wav' --now yesterday",
                     "--now yesterday: expected YYYY-MM-DDTHH:MM:SS"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording whose disk fills mid-run: the run goes on to its end, and the program says why
// the file is incomplete with exit code 3 (the run ended, an output could not be written).
TEST(RenderedDrives, ADiskThatFillsDuringTheRunEndsWithExitCode3AndTheReason) {
    TempProfile profile;
    RunResult r = runGame(profile.dir / "p", "--audio-out /dev/full", "frames 60\nprint scene\nquit\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "Garage\n") << "the run went on to its end";
    EXPECT_NE(r.err.find("sound: the recording stopped: a write failed (No space left on device)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--audio-out /dev/full: the sound could not be written whole (No space left on device)"),
              std::string::npos) << r.err;
}

} // namespace
