// WebRequest against local servers on 127.0.0.1: answers, failures, limits and pictures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <stb_image_write.h>

#include "app/game_world.h"
#include "net/net.h"
#include "platform/web.h"

namespace tv {
namespace {

/// A PNG (or JPEG) of the given size whose pixel (x, y) is (x, y, x + y, 255).
std::string makeImage(int width, int height, bool jpeg = false) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The casts keep the low eight bits: x = 300 is stored as 44.
            p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x + y), p[3] = 255;
        }
    std::string out;
    // No captures, so the lambda converts to the plain function pointer the writer takes; the
    // string travels through `context`. The writer may call it several times, hence the append.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<size_t>(size));
    };
    // JPEG is lossy and carries no alpha, so the pixel formula holds exactly for PNG only; the
    // JPEG test looks at the size alone.
    if (jpeg) stbi_write_jpg_to_func(append, &out, width, height, 4, pixels.data(), 90);
    else stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

/// A listening socket on loopback that accepts connections and never answers.
class SilentServer {
public:
    // There is no accept(): the kernel completes the handshake for connections in the listen
    // queue, so a client connects, sends its request and then waits until its own time limit.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // ADD_FAILURE rather than ASSERT, which returns from the function and so cannot be used in
        // a constructor.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot open a loopback socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

/// A port on loopback where nothing listens.
int closedPort() {
    SilentServer probe;
    return probe.port(); // closed again when probe goes
}

/// An HTTP server on a random loopback port with the answers the tests ask for.
class WebRequestTest : public ::testing::Test {
protected:
    app::GameWorld world_;   // the requests' limits are its own
    void SetUp() override {
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Show", "text/plain");
        });
        server_.Get("/teapot", [](const httplib::Request&, httplib::Response& res) {
            res.status = 418;
            res.set_content("short and stout", "text/plain");
        });
        // Each hop counts one down: /redirect/3 takes three redirects to reach "arrived",
        // /redirect/4 takes four, one more than the client follows. The pattern admits digits
        // alone, so stoi() has a number to read.
        server_.Get(R"(/redirect/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            if (left == 0) res.set_content("arrived", "text/plain");
            else res.set_redirect(base() + "/redirect/" + std::to_string(left - 1));
        });
        // Sent with a Content-Length, so the client can know the size before the body; /chunked
        // below gives none and must be cut off by counting.
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // httplib calls the provider again and again with the number of bytes sent so far. At
            // 64 KiB a call it takes 1024 calls to reach 64 MiB; a false from write(), once the
            // client has gone, ends it sooner.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 64u * 1024 * 1024) { // bounded, far beyond any cap here
                    sink.done();
                    return true;
                }
                std::string chunk(64 * 1024, 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/in-pieces", [](const httplib::Request&, httplib::Response& res) {
            // Offset 0 sends "Sh", offset 2 sends "ow" and offset 4 ends the body, so "Show"
            // arrives as two chunks the client has to join.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 4) {
                    sink.done();
                    return true;
                }
                return sink.write(offset == 0 ? "Sh" : "ow", 2);
            });
        });
        server_.Get(R"(/image/(\d+)x(\d+)(\.jpg)?)", [](const httplib::Request& req, httplib::Response& res) {
            bool jpeg = req.matches[3].matched;
            res.set_content(makeImage(std::stoi(req.matches[1]), std::stoi(req.matches[2]), jpeg),
                            jpeg ? "image/jpeg" : "image/png");
        });
        server_.set_keep_alive_max_count(1); // no idle connections to wait for at stop()
        // Binding apart from listening makes the port known before the thread starts, so base() is
        // valid for the tests.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server loop is up, trying for at least five seconds, so that no request
        // or stop() runs ahead of it.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server_.is_running());
    }
    void TearDown() override {
        server_.stop();
        // gtest runs TearDown even when an ASSERT in SetUp has returned early, and then there may
        // be no thread to join.
        if (thread_.joinable()) thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    /// Polls as the frame loop does until the request is done (bounded).
    static void finish(const std::shared_ptr<WebRequest>& request) {
        for (int frame = 0; frame < 20000 && !request->isDone(); ++frame) {
            pollNetwork();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves just this function: fetch() still returns the unfinished request,
        // with the test already marked as failed.
        ASSERT_TRUE(request->isDone());
    }
    static std::shared_ptr<WebRequest> fetch(const std::string& url) {
        auto request = WebRequest::get(url);
        finish(request);
        return request;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(WebRequestTest, AnswersAndErrors) {
    struct Case { std::string path; long status; std::optional<std::string> error; std::string text; };
    // An error status is an error and an answer at once: the teapot's text is kept beside "HTTP
    // 418".
    for (const auto& c : {Case{"/text", 200, std::nullopt, "Show"},
                          Case{"/nothing-here", 404, "HTTP 404", ""},
                          Case{"/teapot", 418, "HTTP 418", "short and stout"},
                          Case{"/redirect/3", 200, std::nullopt, "arrived"},
                          Case{"/in-pieces", 200, std::nullopt, "Show"}}) {
        auto request = fetch(base() + c.path);
        EXPECT_EQ(request->status(), c.status) << c.path;
        EXPECT_EQ(request->error(), c.error) << c.path;
        EXPECT_EQ(request->text(), c.text) << c.path;
    }
}

TEST_F(WebRequestTest, FailuresWithoutAnAnswer) {
    SilentServer silent;
    NetLimits limits;
    // The silent server would never end the request; this limit does, and it keeps the test short.
    limits.totalTimeoutSeconds = 0.3;
    world_.net = limits;
    struct Case { std::string url; std::string errorPart; };
    // "onnect" and "rotocol" lack their first letter, so they match with a capital or without. The
    // ftp address points at a port that does take connections, so the error has to come from the
    // scheme and not from a failed connection.
    for (const auto& c : {Case{"http://127.0.0.1:" + std::to_string(closedPort()) + "/", "onnect"},
                          Case{"http://127.0.0.1:" + std::to_string(silent.port()) + "/", "timed out"},
                          Case{base() + "/redirect/4", "redirect"},
                          Case{"ftp://127.0.0.1:" + std::to_string(silent.port()) + "/", "rotocol"},
                          Case{"file:///etc/hostname", "rotocol"}, Case{"", "URL"}}) {
        auto request = fetch(c.url);
        ASSERT_TRUE(request->error().has_value()) << c.url;
        EXPECT_NE(request->error()->find(c.errorPart), std::string::npos) << c.url << ": " << *request->error();
        // Redirect answers did arrive in that case, so its status is left open; the others never
        // got an answer and must show 0.
        if (c.errorPart != "redirect") {
            EXPECT_EQ(request->status(), 0) << c.url;
        }
    }
}

TEST_F(WebRequestTest, AnswersOverTheBodyCapFail) {
    NetLimits limits;
    limits.maxBodyBytes = 1024 * 1024;
    world_.net = limits;
    for (const char* path : {"/big", "/chunked"}) {
        auto request = fetch(base() + path);
        EXPECT_EQ(request->error(), "answer larger than 1048576 bytes") << path;
        EXPECT_LE(request->text().size(), limits.maxBodyBytes) << path;
    }
}

TEST_F(WebRequestTest, PicturesAreDecoded) {
    auto request = fetch(base() + "/image/3x2");
    auto texture = request->texture();
    ASSERT_TRUE(texture) << request->error().value_or("");
    EXPECT_FALSE(request->error().has_value());
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    // Row by row from the top, four bytes a pixel: the last one is (2, 1), so 2, 1, 2 + 1 = 3,
    // 255.
    std::vector<std::uint8_t> want = {0, 0, 0, 255, 1, 0, 1, 255, 2, 0, 2, 255,
                                      0, 1, 1, 255, 1, 1, 2, 255, 2, 1, 3, 255};
    EXPECT_EQ(texture->rgba, want);
    EXPECT_EQ(request->texture(), texture); // decoded once

    // The request is a temporary and is gone after this line, so the texture has to outlive it.
    auto jpeg = fetch(base() + "/image/512x256.jpg")->texture();
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 512);
    EXPECT_EQ(jpeg->height, 256);
    EXPECT_EQ(jpeg->rgba.size(), 512u * 256 * 4);
}

TEST_F(WebRequestTest, NonPicturesAndOversizePicturesAreRefused) {
    NetLimits limits;
    limits.maxImageWidth = 32;
    limits.maxImageHeight = 16;
    world_.net = limits;
    struct Case { const char* path; const char* errorPart; };
    // One pixel too wide, then one too high; 32x16 below, exactly at both limits, must pass.
    for (auto c : {Case{"/text", "not an image"}, Case{"/image/33x16", "33x16 pixels is larger than 32x16"},
                   Case{"/image/32x17", "32x17 pixels is larger than 32x16"}, Case{"/nothing-here", "HTTP 404"}}) {
        auto request = fetch(base() + c.path);
        // Call texture() before error(): /text finishes without an error in AnswersAndErrors, so
        // "not an image" appears through this call.
        EXPECT_EQ(request->texture(), nullptr) << c.path;
        ASSERT_TRUE(request->error().has_value()) << c.path;
        EXPECT_NE(request->error()->find(c.errorPart), std::string::npos) << c.path << ": " << *request->error();
    }
    EXPECT_TRUE(fetch(base() + "/image/32x16")->texture());
}

TEST_F(WebRequestTest, ParallelRequestsAllFinish) {
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 5; ++i) requests.push_back(WebRequest::get(base() + "/text"));
    // pollNetwork() takes no request, so waiting for the first one moves the others on too.
    for (auto& r : requests) finish(r);
    for (auto& r : requests) EXPECT_EQ(r->text(), "Show");
    EXPECT_EQ(runningRequestCount(), 0);
}

TEST_F(WebRequestTest, DroppingAPendingRequestCancelsIt) {
    SilentServer silent;
    int before = runningRequestCount();
    auto pending = WebRequest::get("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
    auto streaming = WebRequest::get(base() + "/chunked");
    for (int frame = 0; frame < 20; ++frame) pollNetwork();
    // Only the silent request is sure to be running still; the stream may have hit the body cap
    // already, so one is all that can be asked.
    EXPECT_GE(runningRequestCount(), before + 1);
    EXPECT_FALSE(pending->isDone());
    pending.reset();
    streaming.reset();
    // No poll comes between: dropping the last reference has to take a request off the count at
    // once.
    EXPECT_EQ(runningRequestCount(), before);
    auto after = fetch(base() + "/text"); // the network goes on as before
    EXPECT_EQ(after->text(), "Show");
}

} // namespace
} // namespace tv
