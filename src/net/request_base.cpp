/*
 * Collects an answer's body and first error for a transport, and turns the body into a picture on
 * request. The transport feeds append() and reports trouble through fail(); texture() yields null
 * until done_ is set. Decoding waits for the first texture() call, so a request that finished
 * without an error can still gain one there.
 */
#include "net/request_base.h"

#include <algorithm>
#include <mutex>

#include <stb_image.h>

#include "platform/app.h"
#include "engine/world.h"

namespace tv {
NetLimits netLimits() {
    const NetLimits* limits = currentWorld().net;
    return limits ? *limits : NetLimits{};
}

namespace net {

std::shared_ptr<Texture> RequestBase::texture() {
    if (!done_) return nullptr;
    if (!decoded_) {
        // Set before decoding, so a body that is no picture is tried once and later calls return
        // the same null.
        decoded_ = true;
        texture_ = decode();
    }
    return texture_;
}

void RequestBase::fail(std::string why, bool inFlight) {
    if (!error_) {
        error_ = std::move(why);
        logLine("net: GET " + url_ + ": " + *error_);
    }
    // For a transfer in flight, the transport sets done_ itself after detaching.
    if (!inFlight) done_ = true;
}

bool RequestBase::append(const char* data, size_t length) {
    // Compares with the room left, which min() keeps from wrapping below zero: with a bound of 100
    // and 90 bytes held, a piece of 11 is refused whole.
    if (length > limits_.maxBodyBytes - std::min(body_.size(), limits_.maxBodyBytes)) {
        overCap_ = true;
        return false;
    }
    body_.append(data, length);
    return true;
}

std::shared_ptr<Texture> RequestBase::decode() {
    auto* bytes = reinterpret_cast<const stbi_uc*>(body_.data());
    int length = static_cast<int>(std::min<size_t>(body_.size(), 0x7fffffff));
    int width = 0, height = 0, channels = 0;
    if (body_.empty() || !stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
        fail(std::string("not an image: ") + (body_.empty() ? "empty answer" : stbi_failure_reason()));
        return nullptr;
    }
    // Checked from the picture's header, before memory for its pixels is allocated.
    if (width > limits_.maxImageWidth || height > limits_.maxImageHeight) {
        fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is larger than " +
             std::to_string(limits_.maxImageWidth) + "x" + std::to_string(limits_.maxImageHeight));
        return nullptr;
    }
    stbi_set_flip_vertically_on_load_thread(0); // rows top to bottom, whatever the renderer set
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (!pixels) {
        fail(std::string("not an image: ") + stbi_failure_reason());
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->width = width;
    texture->height = height;
    // Four bytes per pixel were requested above, whatever count channels reports.
    texture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return texture;
}

} // namespace net
} // namespace tv
