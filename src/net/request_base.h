// What every WebRequest transport shares: the answer kept as it arrives, the first error,
// the bounds in force when it started, and the picture decoding.
#pragma once
#include <optional>
#include <string>

#include "net/net.h"
#include "platform/web.h"

namespace tv::net {

/// A request's state; a transport fills in the body and status and calls fail() or done().
class RequestBase : public WebRequest {
public:
    RequestBase(std::string url, NetLimits limits) : url_(std::move(url)), limits_(limits) {}
    bool isDone() const override { return done_; }
    const std::optional<std::string>& error() const override { return error_; }
    const std::string& text() const override { return body_; }
    long status() const override { return status_; }
    std::shared_ptr<Texture> texture() override;

protected:
    /// Keeps the first error and logs it; finished unless `inFlight` (the transport still owns a transfer).
    void fail(std::string why, bool inFlight = false);
    /// Appends a piece of the body; false (and nothing kept) when the answer would pass its bound.
    bool append(const char* data, size_t length);
    /// fail() with the sentence for an answer past the size bound.
    void failOverCap(bool inFlight = false) { fail("answer larger than " + std::to_string(limits_.maxBodyBytes) + " bytes", inFlight); }

    std::string url_;
    NetLimits limits_;
    std::string body_;
    bool overCap_ = false;
    bool done_ = false;
    long status_ = 0;
    std::optional<std::string> error_;

private:
    std::shared_ptr<Texture> decode();
    bool decoded_ = false;
    std::shared_ptr<Texture> texture_;
};

} // namespace tv::net
