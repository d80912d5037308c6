// The promotion service for local play and tests: serves the check, link and image endpoints
// from a folder on a loopback port, and can answer any endpoint in a broken way on purpose.
//
//   promo_server --folder DIR [--port N] [--fail ENDPOINT=MODE]... [--log FILE]
//
// DIR holds check.txt, link.txt and image.png (or image.jpg); a missing file answers 404.
// "/" answers "ok" (a connectivity probe; "probe" names it for --fail). --port 0 (the default) takes a free port; the first
// line on stdout is always "listening on http://127.0.0.1:PORT". The server stops on SIGTERM or
// SIGINT, and when the program that started it ends. Modes of --fail:
//   silence     never answers (the connection stays open until the client gives up)
//   late        the usual answer, one second after the request
//   error       status 500
//   wrong-case  the endpoint's text in lower case ("show")
//   line-break  the endpoint's text followed by a line break ("Show\n")
//   huge        a 64 MiB answer, sent in chunks
//   not-image   a text answer labelled as a PNG picture
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kEndpoints = {"check", "link", "image"};
const std::vector<std::string> kModes = {"silence", "late", "error", "wrong-case", "line-break", "huge", "not-image"};
constexpr size_t kHugeBytes = 64u * 1024 * 1024;

std::atomic<bool> stopping{false};

struct Served {
    std::string body;
    std::string type;
    bool found = false;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// What the folder holds for an endpoint.
Served fromFolder(const fs::path& folder, const std::string& endpoint) {
    if (endpoint == "image") {
        for (auto [name, type] : {std::pair{"image.png", "image/png"}, std::pair{"image.jpg", "image/jpeg"},
                                  std::pair{"image.jpeg", "image/jpeg"}})
            if (fs::is_regular_file(folder / name)) return {readFile(folder / name), type, true};
        return {};
    }
    fs::path file = folder / (endpoint + ".txt");
    if (!fs::is_regular_file(file)) return {};
    return {readFile(file), "text/plain; charset=utf-8", true};
}

class RequestLog {
public:
    explicit RequestLog(const std::string& file) {
        if (!file.empty()) out_.open(file, std::ios::app);
    }
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        if (!out_.is_open()) return;
        out_ << line << "\n";
        out_.flush();
    }

private:
    std::mutex mutex_;
    std::ofstream out_;
};

void answer(const Served& plain, const std::string& mode, httplib::Response& res) {
    if (mode == "silence") {
        // Hold the answer back until the client has long given up (or the server stops).
        for (int i = 0; i < 1200 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.status = 503;
        return;
    }
    if (mode == "late") {
        for (int i = 0; i < 10 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (mode == "error") {
        res.status = 500;
        res.set_content("internal error", "text/plain");
        return;
    }
    if (mode == "wrong-case") {
        std::string text = plain.found ? plain.body : "Show";
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        res.set_content(text, "text/plain; charset=utf-8");
        return;
    }
    if (mode == "line-break") {
        res.set_content((plain.found ? plain.body : "Show") + "\n", "text/plain; charset=utf-8");
        return;
    }
    if (mode == "huge") {
        res.set_chunked_content_provider("application/octet-stream", [sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
            static const std::string block(64 * 1024, 'x');
            if (stopping || sent >= kHugeBytes) {
                sink.done();
                return true;
            }
            sent += block.size();
            return sink.write(block.data(), block.size());
        });
        return;
    }
    if (mode == "not-image") {
        res.set_content("this is not a picture", "image/png");
        return;
    }
    if (!plain.found) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    res.set_content(plain.body, plain.type);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Torvaline promotion server: check, link and image endpoints on a loopback port"};
    std::string folder, logFile;
    int port = 0;
    std::vector<std::string> failures;
    cli.add_option("--folder", folder, "folder with check.txt, link.txt and image.png or image.jpg")->required();
    cli.add_option("--port", port, "loopback port; 0 takes a free one")->check(CLI::Range(0, 65535));
    cli.add_option("--fail", failures, "ENDPOINT=MODE: answer that endpoint in a broken way")->take_all();
    cli.add_option("--log", logFile, "append one line per request (\"GET /check\") to this file");
    CLI11_PARSE(cli, argc, argv);

    std::map<std::string, std::string> modes;
    for (const std::string& f : failures) {
        auto eq = f.find('=');
        std::string endpoint = f.substr(0, eq), mode = eq == std::string::npos ? "" : f.substr(eq + 1);
        if ((endpoint != "probe" && std::find(kEndpoints.begin(), kEndpoints.end(), endpoint) == kEndpoints.end()) ||
            std::find(kModes.begin(), kModes.end(), mode) == kModes.end()) {
            std::fprintf(stderr, "promo_server: --fail %s: expected probe|check|link|image=silence|late|error|wrong-case|"
                                 "line-break|huge|not-image\n", f.c_str());
            return 2;
        }
        modes[endpoint] = mode;
    }
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "promo_server: --folder %s is not a folder\n", folder.c_str());
        return 2;
    }

    prctl(PR_SET_PDEATHSIG, SIGTERM);   // never outlive the test or game that started us
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);   // every thread inherits the mask; main waits below

    RequestLog log(logFile);
    httplib::Server server;
    server.set_keep_alive_max_count(1);   // one request a connection: stopping never waits for idle clients
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        log.add("GET /");
        auto mode = modes.find("probe");
        answer(Served{"ok", "text/plain", true}, mode == modes.end() ? "" : mode->second, res);
    });
    for (const std::string& endpoint : kEndpoints) {
        server.Get("/" + endpoint, [&, endpoint](const httplib::Request&, httplib::Response& res) {
            log.add("GET /" + endpoint);
            auto mode = modes.find(endpoint);
            answer(fromFolder(folder, endpoint), mode == modes.end() ? "" : mode->second, res);
        });
    }

    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "promo_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);

    std::thread listener([&] { server.listen_after_bind(); });
    int received = 0;
    sigwait(&signals, &received);
    stopping = true;
    server.stop();
    listener.join();
    return 0;
}
