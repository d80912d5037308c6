// A screenshot read back for the window tests: RGB pixels, rows from the top.
#pragma once
#include <stb_image.h>

#include <filesystem>
#include <vector>

namespace tv::testing {

/// The pixels of a PNG file; empty (0 x 0) when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

/// Reads a PNG file as RGB.
inline Picture loadPicture(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

} // namespace tv::testing
