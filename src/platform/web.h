// Asynchronous HTTP GET requests, polled by the frame loop.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"

namespace tv {

/// An RGBA picture decoded at run time.
struct Texture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;   ///< width * height * 4 bytes, rows top to bottom
};

/// One GET request. Start it with get(), `co_await until(...)` or `co_await *request` in a
/// sequence, then read the error or the body.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    static std::shared_ptr<WebRequest> get(std::string url); ///< starts a request at once
    virtual bool isDone() const = 0;                         ///< finished, with or without an error
    virtual const std::optional<std::string>& error() const = 0; ///< absent on success
    virtual const std::string& text() const = 0;             ///< the body as text
    /// The body decoded as a picture; empty (and error() set) when it is not one.
    virtual std::shared_ptr<Texture> texture() = 0;
    virtual long status() const = 0;                         ///< HTTP status, 0 when none arrived
};

/// `co_await *request` inside a sequence: resumes once the request is done.
inline WaitUntil operator co_await(WebRequest& request) {
    return until([&request] { return request.isDone(); });
}

} // namespace tv
