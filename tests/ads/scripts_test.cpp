// Runs the console scripts of tests/ads/scripts/ against the game program, headless, with the
// promotion server (which is also the connectivity probe) on a free loopback port.
//
// A script is fed to the game's standard input line by line. Lines starting with "#!" are
// comments to the game and directions to this runner:
//   #! fail: ENDPOINT=MODE     the server answers that endpoint in a broken way (whole script)
//   #! args: ARGS              more command-line arguments for every run (blank-separated)
//   #! run-args: ARGS          more arguments for this run only (after those of every run)
//   #! restart                 the game quits here (quit steps, store flushed) and starts again
//                              on the same profile: a new run
//   #! log: TEXT               this run's log must hold a line containing TEXT
//   #! requests: PATH...       the promotion paths this run requested, in any order ("none":
//                              no request; the probe "/" is not listed)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "promo_server.h"

namespace adtest {
namespace {

namespace fs = std::filesystem;

fs::path scriptFolder() { return fs::path(TORVALINE_SOURCE_DIR) / "tests" / "ads" / "scripts"; }

std::vector<std::string> scriptNames() {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(scriptFolder()))
        if (entry.path().extension() == ".tvs") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

/// One run of the game: its lines and what its log and the server must show.
struct GameRun {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::vector<std::string> logs;
    bool checkRequests = false;
    std::vector<std::string> requests;
};

struct Script {
    std::vector<std::string> failures, args;
    std::vector<GameRun> runs{1};
};

Script parse(const fs::path& file) {
    Script s;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        GameRun& run = s.runs.back();
        if (startsWith(line, "#! fail:")) {
            for (auto& w : words(line.substr(8))) s.failures.push_back(w);
        } else if (startsWith(line, "#! args:")) {
            for (auto& w : words(line.substr(8))) s.args.push_back(w);
        } else if (startsWith(line, "#! run-args:")) {
            for (auto& w : words(line.substr(12))) run.args.push_back(w);
        } else if (startsWith(line, "#! restart")) {
            s.runs.emplace_back();
        } else if (startsWith(line, "#! log:")) {
            std::string text = line.substr(7);
            run.logs.push_back(text.substr(text.find_first_not_of(' ')));
        } else if (startsWith(line, "#! requests:")) {
            run.checkRequests = true;
            for (auto& w : words(line.substr(12)))
                if (w != "none") run.requests.push_back(w);
        } else {
            run.lines.push_back(line);
        }
    }
    return s;
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

/// Starts the game with the script on its standard input and feeds it. Scripts wait for the local
/// server's answers with the console's own `wait-network`.
Outcome play(const std::vector<std::string>& args, const std::vector<std::string>& lines, const fs::path& work) {
    Outcome result;
    fs::path outFile = work / "out.txt", errFile = work / "err.txt";
    int input[2];
    if (pipe(input) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = args;
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (rc != 0) {
        close(input[1]);
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    auto send = [&](const std::string& line) {
        std::string text = line + "\n";
        return write(input[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    bool open = true;
    for (const std::string& line : lines) {
        if (!open) break;
        open = send(line);
    }
    close(input[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

class AdScriptTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }   // a failing game closes its input early
};

TEST_P(AdScriptTest, Passes) {
    Script script = parse(scriptFolder() / (GetParam() + ".tvs"));
    PromoServer server({}, script.failures);
    ASSERT_GT(server.port(), 0);
    TempFolder work("torvaline-ads-script-");
    fs::create_directories(work.dir / "profile");
    std::vector<std::string> args = {TORVALINE_BINARY, "--headless", "--profile", (work.dir / "profile").string(),
                                     "--script", "-", "--now", "2026-12-23T10:00:00", "--locale", "en_US"};
    for (auto& o : server.overrides()) args.insert(args.end(), {"--set", o});
    args.insert(args.end(), script.args.begin(), script.args.end());

    size_t seen = 0;
    for (size_t i = 0; i < script.runs.size(); ++i) {
        const GameRun& run = script.runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1) + " of " + GetParam());
        std::vector<std::string> runArgs = args;
        runArgs.insert(runArgs.end(), run.args.begin(), run.args.end());
        Outcome o = play(runArgs, run.lines, work.dir);
        EXPECT_EQ(o.exitCode, 0) << "--- stdout\n" << o.out << "--- stderr\n" << o.err;
        for (const std::string& text : run.logs)
            EXPECT_NE(o.err.find(text), std::string::npos) << "no log line holds: " << text << "\n--- stderr\n" << o.err;
        std::vector<std::string> all = server.requests(), promotion;
        for (size_t r = seen; r < all.size(); ++r)
            if (all[r] != "/") promotion.push_back(all[r]);
        seen = all.size();
        if (run.checkRequests) {
            // The link and the image run side by side: their order is free.
            auto sorted = [](std::vector<std::string> v) {
                std::sort(v.begin(), v.end());
                return v;
            };
            EXPECT_EQ(sorted(promotion), sorted(run.requests));
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, AdScriptTest, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace adtest
