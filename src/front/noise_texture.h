// Tiling textures of value noise (the sky's clouds, the smoke's billows), made once when a pass starts.
#pragma once
#include <cstdint>

#include "front/gl.h"

namespace tv::front {

/// What a noise texture is made of: its side, its octaves and the lattice's hash.
struct NoiseTexture {
    int side = 64;                 ///< texels a side (a power of two)
    int coarsestCells = 4;         ///< lattice cells a side of the first octave; each next one doubles
    int finestCells = 16;          ///< lattice cells a side of the last octave
    float falloff = 0.5f;          ///< each octave's weight against the one before
    std::uint32_t hashX = 0, hashY = 0, hashPeriod = 0;   ///< the lattice hash's multipliers
};

/// A tiling R8 texture of the noise, mipmapped and repeating.
GLuint makeNoiseTexture(const NoiseTexture& noise);

/// The sky's clouds: 128 x 128, four octaves of soft shapes.
GLuint makeCloudTexture();

} // namespace tv::front
