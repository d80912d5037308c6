#include "front/gl.h"

#include <SDL.h>

#include <cstring>

namespace tv::front {

void requestGlContext() {
    if constexpr (kGlEs) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
}

bool glContextSufficient(std::string& error) {
#ifdef __EMSCRIPTEN__
    // The page only starts the game where WebGL 2 is there, and SDL made an ES 3.0 context.
    (void)error;
    return true;
#else
    if (epoxy_gl_version() >= 33) return true;
    error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
#endif
}

bool hasGlCopyImage() {
#ifdef __EMSCRIPTEN__
    return false;   // not in ES 3.0
#else
    return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
#endif
}

std::string glslForContext(const char* source) {
    static constexpr char kDesktop[] = "#version 330 core\n";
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
