/*
 * Shrinks pictures by half again and again and uploads each result as the next level of the bound
 * texture, down to 1 x 1. The halving writes the new size back through its arguments, and the
 * upload loops use that as their progress. Level 0 is left to the caller.
 */
#include "front/mip_levels.h"

#include <algorithm>

namespace tv::front {

std::vector<std::uint8_t> halvePicture(const std::uint8_t* texels, int& width, int& height, int channels) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < h; ++y) {
        // The clamp matters when a side is a single texel: both indices are then 0, so a 4 x 1
        // picture is averaged in pairs.
        const size_t y0 = static_cast<size_t>(std::min(2 * y, height - 1)), y1 = static_cast<size_t>(std::min(2 * y + 1, height - 1));
        for (int x = 0; x < w; ++x) {
            const size_t x0 = static_cast<size_t>(std::min(2 * x, width - 1)) * static_cast<size_t>(channels);
            const size_t x1 = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * static_cast<size_t>(channels);
            for (int c = 0; c < channels; ++c) {
                const unsigned sum = texels[y0 * row + x0 + c] + texels[y0 * row + x1 + c] + texels[y1 * row + x0 + c] +
                                     texels[y1 * row + x1 + c];
                // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 1 and 1 sum to 2 and give
                // 1, where plain division would give 0.
                out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * static_cast<size_t>(channels) +
                    static_cast<size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    width = w;
    height = h;
    return out;
}

namespace {
// Unpacked rows of any width: the alignment is 1 while levels go up, then what it was.
struct PackedRows {
    // Small levels need this: a one-channel row of 2 texels is 2 bytes, but at OpenGL's default
    // alignment of 4 it would be read as 4.
    GLint before = 4;
    PackedRows() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &before);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, before); }
};
} // namespace

void uploadMipLevels2D(GLint internalFormat, const std::uint8_t* texels, int width, int height, int channels) {
    // Anything but 1 channel is sent as four bytes a texel, so channels has to be 1 or 4.
    const GLenum format = channels == 1 ? GL_RED : GL_RGBA;
    PackedRows packed;
    std::vector<std::uint8_t> level;
    const std::uint8_t* source = texels;
    // An 8 x 2 picture gives 4 x 1, 2 x 1 and 1 x 1 as levels 1 to 3; a 1 x 1 picture uploads
    // nothing.
    for (int n = 1; width > 1 || height > 1; ++n) {
        // source may point into level itself; the old buffer is released only once the new picture
        // is complete, and source is then set anew.
        level = halvePicture(source, width, height, channels);
        source = level.data();
        glTexImage2D(GL_TEXTURE_2D, n, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, source);
    }
}

void uploadMipLevelsArray(const std::vector<std::vector<std::uint8_t>>& layers, int side) {
    PackedRows packed;
    // A working copy, since each round replaces the layers with their halves.
    std::vector<std::vector<std::uint8_t>> current(layers.begin(), layers.end());
    for (int n = 1, size = side; size > 1; ++n) {
        int w = size, h = size;
        for (auto& layer : current) {
            // halvePicture shrinks w and h, so each layer has to start again from the full size of
            // the round.
            w = h = size;
            layer = halvePicture(layer.data(), w, h, 4);
        }
        size = w;
        // Reserves the whole level without data; the layers lie in separate buffers and are filled
        // in one by one.
        glTexImage3D(GL_TEXTURE_2D_ARRAY, n, GL_RGBA8, size, size, static_cast<GLsizei>(current.size()), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        for (size_t i = 0; i < current.size(); ++i)
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, n, 0, 0, static_cast<GLint>(i), size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            current[i].data());
    }
}

} // namespace tv::front
