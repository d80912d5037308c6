/*
 * Carries the host's choice of context to SDL, checks the context that results, and rewrites
 * shader text to suit it. The request and the check both read host::glAttributes, while the
 * rewrite depends on the build alone, through kGlEs.
 */
#include "front/gl.h"

#include <SDL.h>

#include <cstring>

#include "host/host.h"

namespace tv::front {

void requestGlContext() {
    const host::GlAttributes a = host::glAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
}

bool glContextSufficient(std::string& error) {
    const host::GlAttributes a = host::glAttributes();
    const int version = glContextVersion();
    // Versions compare as major * 10 + minor: where 3.3 is asked for, a driver with 4.1 passes as
    // 41 against 33.
    if (version >= a.major * 10 + a.minor) return true;
    error = (a.es ? "OpenGL ES " : "OpenGL ") + std::to_string(a.major) + "." + std::to_string(a.minor) +
            " is needed, the driver offers " + std::to_string(version / 10) + "." + std::to_string(version % 10);
    return false;
}

std::string glslForContext(const char* source) {
    static constexpr char kDesktop[] = "#version 330 core\n";
    // Only a source that starts with exactly this line, newline included, is rewritten. sizeof
    // counts the closing null, hence the - 1 here and in the offset that skips the line below.
    if (!kGlEs || std::strncmp(source, kDesktop, sizeof kDesktop - 1) != 0) return source;
    // ES has no default precision for floats in fragment shaders nor for most sampler kinds.
    return std::string("#version 300 es\n"
                       "precision highp float;\n"
                       "precision highp int;\n"
                       "precision highp sampler2D;\n"
                       "precision highp sampler2DShadow;\n"
                       "precision highp sampler2DArray;\n"
                       "precision highp sampler2DArrayShadow;\n"
                       "precision highp sampler3D;\n") +
           (source + sizeof kDesktop - 1);
}

} // namespace tv::front
