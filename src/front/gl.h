// The OpenGL entry points the renderer draws with: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The same code and shaders serve both.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace tv::front {

/// True where the context is OpenGL ES 3.0 (the browser's WebGL 2).
#ifdef __EMSCRIPTEN__
inline constexpr bool kGlEs = true;
#else
inline constexpr bool kGlEs = false;
#endif

/// Asks SDL for this build's context (3.3 core, or ES 3.0); call before the window is made.
void requestGlContext();
/// False with a sentence in error when the current context is older than this build needs.
bool glContextSufficient(std::string& error);
/// True when the current context copies texels between textures (glCopyImageSubData).
bool hasGlCopyImage();
/// A shader's source for this build: its `#version 330 core` line swapped for the ES one with
/// default precisions where the context is ES; other sources unchanged.
std::string glslForContext(const char* source);

} // namespace tv::front
