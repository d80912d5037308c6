// WebRequest on libcurl's multi interface. Every transfer lives in one multi handle that
// pollNetwork() moves on once a frame without waiting; nothing here blocks the frame loop.
// Every request is bounded (connect and total time, body size, image size), goes to no proxy
// and speaks http and https only.
#include <algorithm>
#include <mutex>

#include <curl/curl.h>
#include <stb_image.h>

#include "net/net.h"
#include "platform/app.h"
#include "platform/web.h"

namespace tv {
namespace {

/// The multi handle and the limits. Made once and never destroyed: a request may be dropped
/// during static destruction, after any other static object is gone.
struct Network {
    // Guards the members below and the curl calls on the multi handle. It is not recursive, so
    // code that holds it must not call netLimits() or destroy an unfinished request.
    std::mutex mutex;
    CURLM* multi = nullptr;
    NetLimits limits;
    int running = 0;   // easy handles in the multi handle

    Network() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        if (!multi) logLine("net: cannot start the network (curl_multi_init failed)");
    }
};

Network& network() {
    static Network* net = new Network;
    return *net;
}

// Keeps the result between 1 ms and one day. The lower bound matters because curl reads a timeout
// of 0 as its default or as no limit: 0 seconds becomes 1, 10 seconds becomes 10000.
long toMilliseconds(double seconds) {
    return static_cast<long>(std::clamp(seconds, 0.001, 86400.0) * 1000.0);
}

// One GET transfer: start() adds it to the multi handle, pollNetwork() moves it on and calls
// finish(), and detach() takes it out again. Once start() has returned, easy_ is set exactly while
// the transfer is in the multi handle. Curl keeps raw pointers to this object, so it must stay at
// one address until then.
class CurlRequest final : public WebRequest {
public:
    CurlRequest(std::string url, NetLimits limits) : url_(std::move(url)), limits_(limits) {}

    // Dropping the last reference cancels a running transfer; without the detach curl would go on
    // writing into freed memory.
    ~CurlRequest() override {
        if (!easy_) return;
        Network& net = network();
        std::lock_guard lock(net.mutex);
        detach(net);
    }

    /// Adds the transfer to the multi handle; a request that cannot start is done at once.
    void start() {
        Network& net = network();
        std::lock_guard lock(net.mutex);
        if (!net.multi) return fail("the network is not available");
        easy_ = curl_easy_init();
        if (!easy_) return fail("cannot create the transfer");
        errorText_[0] = '\0';
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        // Lets pollNetwork() find the request that belongs to a finished handle.
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::onData);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        // Keeps curl from using signals for timeouts, since they would affect the whole process.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // The asterisk matches every host, so proxy settings from the environment are ignored too.
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects have their own scheme list.
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(limits_.connectTimeoutSeconds));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, toMilliseconds(limits_.totalTimeoutSeconds));
        // Stops an answer whose announced size is too large; onData() counts the received bytes
        // for answers that announce none.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Torvaline");
        // Cleaned up here rather than through detach(), which would also lower a count not yet
        // raised. Clearing easy_ first makes fail() mark the request as done.
        if (curl_multi_add_handle(net.multi, easy_) != CURLM_OK) {
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
            return fail("cannot start the transfer");
        }
        ++net.running;
        int stillRunning = 0;
        // Even if the transfer ends within this call, its message waits in the multi handle until
        // the next pollNetwork().
        curl_multi_perform(net.multi, &stillRunning); // begins resolving and connecting; does not wait
    }

    /// Called by pollNetwork (network mutex held) when curl reports the transfer finished.
    void finish(Network& net, CURLcode result) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (result != CURLE_OK) {
            // When onData() refuses a piece, curl only reports a write error; the flag restores
            // the real reason.
            if (overCap_ || result == CURLE_FILESIZE_EXCEEDED)
                fail("answer larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
            else
                fail(errorText_[0] ? errorText_ : curl_easy_strerror(result));
        } else if (status_ >= 400) {
            // The received body stays available through text(), so a 404 has both an error and its
            // page.
            fail("HTTP " + std::to_string(status_));
        }
        // fail() does not set done_ while the handle exists, so the request becomes done only
        // here, after its results are in place.
        detach(net);
        done_ = true;
    }

    bool isDone() const override { return done_; }
    const std::optional<std::string>& error() const override { return error_; }
    const std::string& text() const override { return body_; }
    long status() const override { return status_; }

    // Decodes on the first call after the request is done and keeps the outcome, even a null one.
    // A failed decode can therefore set error() after isDone() was already true.
    std::shared_ptr<Texture> texture() override {
        if (!done_) return nullptr;
        if (!decoded_) {
            decoded_ = true;
            texture_ = decode();
        }
        return texture_;
    }

private:
    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        size_t length = size * count;
        // Compares with the room left, and the min keeps that subtraction from wrapping below
        // zero. With a limit of 4194304 and 4194000 bytes held, 304 more are accepted and 305
        // refused.
        if (length > self->limits_.maxBodyBytes - std::min(self->body_.size(), self->limits_.maxBodyBytes)) {
            self->overCap_ = true;
            return 0; // curl ends the transfer with CURLE_WRITE_ERROR
        }
        self->body_.append(data, length);
        return length;
    }

    // Needs the network mutex held. The handle leaves the multi handle before it is freed, and a
    // second call does nothing.
    void detach(Network& net) {
        if (!easy_) return;
        curl_multi_remove_handle(net.multi, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        --net.running;
    }

    // The first reason wins and is the only one logged, so a decode failure after an HTTP error
    // does not hide that error.
    void fail(std::string why) {
        if (!error_) {
            error_ = std::move(why);
            logLine("net: GET " + url_ + ": " + *error_);
        }
        if (!easy_) done_ = true;
    }

    std::shared_ptr<Texture> decode() {
        auto* bytes = reinterpret_cast<const stbi_uc*>(body_.data());
        int length = static_cast<int>(std::min<size_t>(body_.size(), 0x7fffffff));
        int width = 0, height = 0, channels = 0;
        // Reads only the image header, so the size limits are checked before memory for the pixels
        // is taken.
        if (body_.empty() || !stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
            fail(std::string("not an image: ") + (body_.empty() ? "empty answer" : stbi_failure_reason()));
            return nullptr;
        }
        if (width > limits_.maxImageWidth || height > limits_.maxImageHeight) {
            fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is larger than " +
                 std::to_string(limits_.maxImageWidth) + "x" + std::to_string(limits_.maxImageHeight));
            return nullptr;
        }
        stbi_set_flip_vertically_on_load_thread(0); // rows top to bottom, whatever the renderer set
        // The final 4 asks for RGBA whatever the source holds; channels still reports the source's
        // own count.
        stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
        if (!pixels) {
            fail(std::string("not an image: ") + stbi_failure_reason());
            return nullptr;
        }
        auto texture = std::make_shared<Texture>();
        texture->width = width;
        texture->height = height;
        // The product is formed in size_t so that it cannot overflow int: 4096 x 4096 pixels take
        // 67108864 bytes.
        texture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        stbi_image_free(pixels);
        return texture;
    }

    std::string url_;
    NetLimits limits_;
    CURL* easy_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
    std::string body_;
    bool overCap_ = false;
    bool done_ = false;
    long status_ = 0;
    std::optional<std::string> error_;
    bool decoded_ = false;
    std::shared_ptr<Texture> texture_;
};

} // namespace

// The request may come back already done with an error if it could not start. The caller must keep
// the pointer, as the multi handle does not own the request.
std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    auto request = std::make_shared<CurlRequest>(std::move(url), netLimits());
    request->start();
    return request;
}

void setNetLimits(NetLimits limits) {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    net.limits = limits;
}

NetLimits netLimits() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    return net.limits;
}

int runningRequestCount() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    return net.running;
}

// Holds the mutex throughout, which is why finish() is given the network and does not lock again.
void pollNetwork() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    if (!net.multi || net.running == 0) return;
    // With a timeout of 0 this returns at once.
    curl_multi_poll(net.multi, nullptr, 0, 0, nullptr);
    int stillRunning = 0;
    curl_multi_perform(net.multi, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(net.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        CURLcode result = message->data.result; // read before the handle goes
        // finish() frees the easy handle, so message must not be used after this call.
        if (owner) reinterpret_cast<CurlRequest*>(owner)->finish(net, result);
    }
}

} // namespace tv
