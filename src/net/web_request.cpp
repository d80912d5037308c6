// WebRequest on libcurl's multi interface. Every transfer lives in one multi handle that
// pollNetwork() moves on once a frame without waiting; nothing here blocks the frame loop.
// Every request is bounded (connect and total time, body size, image size), goes to no proxy
// and speaks http and https only.
#include <algorithm>
#include <mutex>

#include <curl/curl.h>

#include "net/request_base.h"
#include "platform/app.h"

namespace tv {
namespace {

/// The multi handle. Made once and never destroyed: a request may be dropped
/// during static destruction, after any other static object is gone.
struct Network {
    std::mutex mutex;
    CURLM* multi = nullptr;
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

long toMilliseconds(double seconds) {
    return static_cast<long>(std::clamp(seconds, 0.001, 86400.0) * 1000.0);
}

class CurlRequest final : public net::RequestBase {
public:
    CurlRequest(std::string url, NetLimits limits) : RequestBase(std::move(url), limits) {}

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
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::onData);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(limits_.connectTimeoutSeconds));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, toMilliseconds(limits_.totalTimeoutSeconds));
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Torvaline");
        if (curl_multi_add_handle(net.multi, easy_) != CURLM_OK) {
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
            return fail("cannot start the transfer");
        }
        ++net.running;
        int stillRunning = 0;
        curl_multi_perform(net.multi, &stillRunning); // begins resolving and connecting; does not wait
    }

    /// Called by pollNetwork (network mutex held) when curl reports the transfer finished.
    void finish(Network& net, CURLcode result) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (result != CURLE_OK) {
            if (overCap_ || result == CURLE_FILESIZE_EXCEEDED)
                failOverCap(true);
            else
                fail(errorText_[0] ? errorText_ : curl_easy_strerror(result), true);
        } else if (status_ >= 400) {
            fail("HTTP " + std::to_string(status_), true);
        }
        detach(net);
        done_ = true;
    }

private:
    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        size_t length = size * count;
        return self->append(data, length) ? length : 0; // 0: curl ends the transfer with CURLE_WRITE_ERROR
    }

    void detach(Network& net) {
        if (!easy_) return;
        curl_multi_remove_handle(net.multi, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        --net.running;
    }

    CURL* easy_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
};

} // namespace

std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    auto request = std::make_shared<CurlRequest>(std::move(url), netLimits());
    request->start();
    return request;
}

int runningRequestCount() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    return net.running;
}

void pollNetwork() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    if (!net.multi || net.running == 0) return;
    curl_multi_poll(net.multi, nullptr, 0, 0, nullptr);
    int stillRunning = 0;
    curl_multi_perform(net.multi, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(net.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        CURLcode result = message->data.result; // read before the handle goes
        if (owner) reinterpret_cast<CurlRequest*>(owner)->finish(net, result);
    }
}

} // namespace tv
