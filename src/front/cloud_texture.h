// The sky's clouds: a tiling texture of value noise, made once when the renderer starts.
#pragma once
#include "front/gl.h"

namespace tv::front {

/// A 128 x 128 tiling R8 texture of soft cloud shapes (four octaves of value noise), mipmapped and repeating.
GLuint makeCloudTexture();

} // namespace tv::front
