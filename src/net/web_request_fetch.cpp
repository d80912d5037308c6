// WebRequest on the browser's fetch (emscripten_fetch): the answers arrive between frames on
// the one thread there is; pollNetwork() has nothing to move on. The same bounds hold as on
// the desktop: the total time, the body size (checked as it arrives, the transfer aborted past
// it) and the picture size; http and https only. A server on another origin must send CORS
// headers, or the browser hides its answer (reported as a failed connection).
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "net/request_base.h"
#include "platform/app.h"

namespace tv {
namespace {

class FetchRequest;

/// Transfers in flight and their requests. A request dropped before its answer leaves its
/// transfer here with no owner: it is closed when the browser finishes it (closing one in
/// flight would free what the browser still writes into).
std::unordered_map<emscripten_fetch_t*, FetchRequest*>& transfers() {
    static auto* map = new std::unordered_map<emscripten_fetch_t*, FetchRequest*>;
    return *map;
}

bool httpAddress(const std::string& url) {
    auto starts = [&](const char* p) { return url.size() > std::strlen(p) && strncasecmp(url.c_str(), p, std::strlen(p)) == 0; };
    return starts("http://") || starts("https://");
}

class FetchRequest final : public net::RequestBase {
public:
    FetchRequest(std::string url, NetLimits limits) : RequestBase(std::move(url), limits) {}

    ~FetchRequest() override {
        if (fetch_) transfers()[fetch_] = nullptr;   // closed when the browser finishes it
    }

    void start() {
        if (!httpAddress(url_)) return fail("only http and https addresses are fetched");
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(std::clamp(limits_.totalTimeoutSeconds, 0.001, 86400.0) * 1000.0);
        attr.onsuccess = &FetchRequest::onSuccess;
        attr.onerror = &FetchRequest::onError;
        attr.onprogress = &FetchRequest::onProgress;
        fetch_ = emscripten_fetch(&attr, url_.c_str());
        if (!fetch_) return fail("cannot start the transfer");
        transfers()[fetch_] = this;
    }

private:
    /// The request still waiting for this transfer (none once it was dropped).
    static FetchRequest* owner(emscripten_fetch_t* fetch) {
        auto& map = transfers();
        auto it = map.find(fetch);
        return it == map.end() ? nullptr : it->second;
    }

    /// Forgets a finished transfer and frees it; one no longer listed was closed already.
    static void close(emscripten_fetch_t* fetch) {
        auto& map = transfers();
        auto it = map.find(fetch);
        if (it == map.end()) return;
        if (it->second) it->second->fetch_ = nullptr;
        map.erase(it);
        emscripten_fetch_close(fetch);
    }

    static void onProgress(emscripten_fetch_t* fetch) {
        FetchRequest* self = owner(fetch);
        if (!self) return;
        const auto bound = static_cast<unsigned long long>(self->limits_.maxBodyBytes);
        if (fetch->totalBytes > bound || fetch->dataOffset + fetch->numBytes > bound) {
            // The browser's transfer is aborted (it calls back no more) and the request ends here.
            EM_ASM({ if (typeof Fetch !== 'undefined' && Fetch.xhrs[$0 - 1]) Fetch.xhrs[$0 - 1].abort(); }, fetch->id);
            close(fetch);
            self->failOverCap();
        }
    }

    static void onSuccess(emscripten_fetch_t* fetch) {
        FetchRequest* self = owner(fetch);
        const long status = fetch->status;
        const bool fits = !self || self->append(fetch->data, static_cast<size_t>(fetch->numBytes));
        close(fetch);
        if (!self) return;
        self->status_ = status;
        if (!fits) self->failOverCap();
        else if (status >= 400) self->fail("HTTP " + std::to_string(status));
        self->done_ = true;
    }

    static void onError(emscripten_fetch_t* fetch) {
        FetchRequest* self = owner(fetch);
        const long status = fetch->status;
        close(fetch);
        if (!self) return;
        self->status_ = status > 0 && status < 1000 ? status : 0;
        if (self->status_ >= 400) self->fail("HTTP " + std::to_string(self->status_));
        else self->fail("could not connect or no answer in time (" + self->url_ + ")");
        self->done_ = true;
    }

    emscripten_fetch_t* fetch_ = nullptr;
};

} // namespace

std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    auto request = std::make_shared<FetchRequest>(std::move(url), netLimits());
    request->start();
    return request;
}

int runningRequestCount() {
    return static_cast<int>(std::count_if(transfers().begin(), transfers().end(), [](const auto& t) { return t.second != nullptr; }));
}

void pollNetwork() {}

} // namespace tv
