// The OpenGL entry points the renderer draws with: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The same code and shaders serve both; this
// header is where the window's code learns which (the context itself is the host's choice,
// host/host.h).
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace tv::front {

#ifdef __EMSCRIPTEN__
/// True where the context is OpenGL ES 3.0 (the browser's WebGL 2).
inline constexpr bool kGlEs = true;
/// The current context's version, major * 10 + minor.
inline int glContextVersion() { return 30; }   // the page only starts the game where WebGL 2 is there
/// True when the current context copies texels between textures (glCopyImageSubData).
inline bool hasGlCopyImage() { return false; }   // not in ES 3.0
/// Copies a rectangle of level 0 between two 2D textures of the same format when the context
/// can (hasGlCopyImage); false, copying nothing, when it cannot.
inline bool glCopyTexels(GLuint, GLuint, int, int, int, int) { return false; }
/// Cube maps filtered across their faces' seams (always so in OpenGL ES 3).
inline void glSeamlessCubeMaps() {}
#else
inline constexpr bool kGlEs = false;
inline int glContextVersion() { return epoxy_gl_version(); }
inline bool hasGlCopyImage() { return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image"); }
inline bool glCopyTexels(GLuint from, GLuint to, int x, int y, int w, int h) {
    if (!hasGlCopyImage()) return false;
    glCopyImageSubData(from, GL_TEXTURE_2D, 0, x, y, 0, to, GL_TEXTURE_2D, 0, x, y, 0, w, h, 1);
    return true;
}
inline void glSeamlessCubeMaps() { glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS); }
#endif

/// Asks SDL for the host's context (host::glAttributes); call before the window is made.
void requestGlContext();
/// False with a sentence in error when the current context is older than the host asked for.
bool glContextSufficient(std::string& error);
/// A shader's source for this build: its `#version 330 core` line swapped for the ES one with
/// default precisions where the context is ES; other sources unchanged.
std::string glslForContext(const char* source);

} // namespace tv::front
