// Mip levels made on the processor: Mesa's software renderer builds a drawing program of its
// own for glGenerateMipmap (one per texture format and kind), which costs far more at start-up
// than averaging a few small pictures here.
#pragma once
#include "front/gl.h"

#include <cstdint>
#include <vector>

namespace tv::front {

/// The next smaller mip level of a picture of `channels` bytes a texel, rows packed: each texel
/// the rounded mean of the 2 x 2 texels above it (an odd last row or column is taken once more).
/// width and height become the new level's size (each at least 1).
std::vector<std::uint8_t> halvePicture(const std::uint8_t* texels, int& width, int& height, int channels);

/// Levels 1 and down of the GL_TEXTURE_2D bound now, whose level 0 is `texels`
/// (format GL_RED with 1 channel, GL_RGBA with 4; internal format as given).
void uploadMipLevels2D(GLint internalFormat, const std::uint8_t* texels, int width, int height, int channels);

/// Levels 1 and down of the bound GL_TEXTURE_2D_ARRAY of RGBA8 square layers of `side` texels.
void uploadMipLevelsArray(const std::vector<std::vector<std::uint8_t>>& layers, int side);

} // namespace tv::front
