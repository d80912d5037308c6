/*
 * Computes tiling single-channel noise on the CPU and uploads it with its mip levels. Each octave
 * blends hashed heights of a square lattice, and the octaves are summed with falling weights. A GL
 * context must be current, and the caller owns the returned texture.
 */
#include "front/noise_texture.h"

#include <cstdint>
#include <vector>

#include "front/mip_levels.h"

namespace tv::front {

GLuint makeNoiseTexture(const NoiseTexture& noise) {
    const int kSide = noise.side;
    auto lattice = [&noise](int x, int y, int period) {
        // Coordinates wrap at the octave's cell count, so that opposite edges meet: with 4 cells,
        // point 4 hashes like point 0.
        std::uint32_t h = static_cast<std::uint32_t>((x % period + period) % period) * noise.hashX ^
                          static_cast<std::uint32_t>((y % period + period) % period) * noise.hashY ^
                          static_cast<std::uint32_t>(period) * noise.hashPeriod;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFF) / 65535.0f;
    };
    std::vector<std::uint8_t> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float sum = 0, weight = 0, amp = 1;
            // coarsestCells must be at least 1, since doubling 0 would never end the loop. From 4
            // to 32 the octaves are 4, 8, 16 and 32.
            for (int cells = noise.coarsestCells; cells <= noise.finestCells; cells *= 2) {
                const float fx = static_cast<float>(x) * cells / kSide, fy = static_cast<float>(y) * cells / kSide;
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                float tx = fx - ix, ty = fy - iy;
                // Flattens the blend at both ends, 0.25 becoming 0.15625, so no creases show along
                // the lattice lines.
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                const float top = lattice(ix, iy, cells) + (lattice(ix + 1, iy, cells) - lattice(ix, iy, cells)) * tx;
                const float bottom = lattice(ix, iy + 1, cells) + (lattice(ix + 1, iy + 1, cells) - lattice(ix, iy + 1, cells)) * tx;
                sum += amp * (top + (bottom - top) * ty);
                weight += amp;
                amp *= noise.falloff;
            }
            // Dividing by the summed weights, 1.75 for three octaves at falloff 0.5, keeps the
            // value within 0 to 255.
            texels[static_cast<size_t>(y * kSide + x)] = static_cast<std::uint8_t>(255.0f * sum / weight);
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSide, kSide, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    uploadMipLevels2D(GL_R8, texels.data(), kSide, kSide, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

GLuint makeCloudTexture() {
    return makeNoiseTexture({.side = 128, .coarsestCells = 4, .finestCells = 32, .falloff = 0.55f,
                             .hashX = 2654435761u, .hashY = 40503u, .hashPeriod = 97u});
}

} // namespace tv::front
