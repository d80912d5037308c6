// The project's promotion server (src/tools/promo_server.cpp) started for one test on a free
// loopback port, with a folder of answers and optional failure modes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// inherits the test's environment.
extern char** environ;

namespace adtest {

namespace fs = std::filesystem;

/// The promotion server program: it is built beside the game.
inline fs::path promoServerProgram() { return fs::path(TORVALINE_BINARY).parent_path() / "promo_server"; }

/// A fresh folder under the temporary directory, removed with the object.
struct TempFolder {
    fs::path dir;
    // Two random draws in the name keep test processes running side by side out of each other's
    // folders.
    explicit TempFolder(const std::string& prefix = "torvaline-ads-") {
        std::random_device rd;
        dir = fs::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the test program.
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Writes a width x height PNG picture.
inline void writePng(const fs::path& file, int width, int height) {
    // Four bytes a pixel, each 200, alpha included. The cast comes first so that the product is
    // computed in size_t: 512 x 256 x 4 is 524288 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 200);
    stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4);
}

/// What the promotion folder answers.
struct PromoAnswers {
    // The game compares this exactly: other case or a trailing line break means no promotion.
    std::string check = "Show";
    std::string link = "https://promo.torvaline.example/game";
    // The promotion button takes the size of the picture, so tests can compare its layout with
    // these numbers.
    int imageWidth = 512, imageHeight = 256;
};

// Owns both the child process and its folder. A failed start is recorded as a test failure and
// leaves the port at 0, but the object can still be destroyed normally.
class PromoServer {
public:
    /// Starts the server on a free port; failures like "check=wrong-case" (see promo_server.cpp).
    explicit PromoServer(const PromoAnswers& answers = {}, const std::vector<std::string>& failures = {}) {
        // The temporary stream closes at the end of the statement, so the answer is completely
        // written before the server starts. No line break is added, as it would become part of the
        // answer.
        std::ofstream(folder_.dir / "check.txt", std::ios::binary) << answers.check;
        std::ofstream(folder_.dir / "link.txt", std::ios::binary) << answers.link;
        writePng(folder_.dir / "image.png", answers.imageWidth, answers.imageHeight);
        log_ = folder_.dir / "requests.log";
        start(failures);
    }
    ~PromoServer() {
        // The process is ended and reaped before the members go, so the folder is removed only
        // after the server has stopped using it. The test for a positive id matters: kill with -1
        // would signal every process it may reach.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    /// --set arguments that point the game's probe and promotion at this server.
    std::vector<std::string> overrides() const {
        return {"net.probeUrl=" + url("/"), "promotion.checkUrl=" + url("/check"),
                "promotion.linkUrl=" + url("/link"), "promotion.imageUrl=" + url("/image")};
    }
    /// The paths requested so far, in order ("/", "/check", ...).
    std::vector<std::string> requests() const {
        // The log is read afresh at each call, so polling sees new requests. A line "GET /check"
        // gives "/check"; a log not yet created gives an empty list.
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("GET ", 0) == 0) out.push_back(line.substr(4));
        return out;
    }

private:
    void start(const std::vector<std::string>& failures) {
        fs::path program = promoServerProgram();
        if (!fs::exists(program)) {
            ADD_FAILURE() << program << " is missing: build the promo_server target first";
            return;
        }
        int out[2];
        if (pipe(out) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        // Port 0 lets the system choose a free port; the real number is read back from the
        // server's first line below.
        std::vector<std::string> args = {program.string(), "--folder", folder_.dir.string(), "--port", "0",
                                         "--log", log_.string()};
        for (auto& f : failures) args.insert(args.end(), {"--fail", f});
        // These pointers lead into the strings of args, so they are taken only after the last
        // insertion; a growing vector could move the strings and leave them dangling.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the write end closed, read reports the end of the pipe if the
        // server exits early, instead of waiting for the deadline.
        close(out[1]);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << program;
            // Keeps the destructor from signalling or waiting for a process that was never
            // started.
            pid_ = -1;
            close(out[0]);
            return;
        }
        // First line: "listening on http://127.0.0.1:PORT".
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            // Waits in slices of 100 ms so that the deadline is checked even when the server
            // prints nothing.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = read(out[0], buffer, sizeof buffer);
            // The pipe ended before a full line came; the check of the text below reports it.
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        // The last colon is the one before the port, as "http:" holds an earlier one.
        auto colon = line.rfind(':');
        if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
            ADD_FAILURE() << "the promotion server did not start: \"" << line << "\"";
            return;
        }
        port_ = std::stoi(line.substr(colon + 1));
    }

    TempFolder folder_{"torvaline-promo-"};
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

/// Counts the entries of a list that equal a value.
inline long countOf(const std::vector<std::string>& list, const std::string& value) {
    return std::count(list.begin(), list.end(), value);
}

} // namespace adtest
