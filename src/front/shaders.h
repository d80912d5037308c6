// The GLSL sources of the scene's programs (OpenGL 3.3 core; GlProgram makes them ES in the browser).
#pragma once

namespace tv::front {

/// toLinear(vec3 srgb) and toneMap(vec3 linear) -> the screen's sRGB values, to come before the
/// lit and sky shaders' main.
extern const char* const kToneMap;
/// The lit shapes' vertex shader, to follow a "#version" line, "#define TEXTURED n" and kToneMap.
extern const char* const kLitVs;
/// The lit shapes' fragment shader, to follow a "#version" line and the TEXTURED, SHADOW_TAPS
/// (0, 1 or 4) and REFLECTIONS defines and kToneMap.
extern const char* const kLitFs;
/// The sky's vertex shader: one triangle over the whole screen at the far plane.
extern const char* const kSkyVs;
/// The sky's fragment shader, to follow a "#version" line and kToneMap: zenith, horizon, ground below it and the sun's disc and haze.
extern const char* const kSkyFs;
/// The shadow map's vertex shader: instanced shapes through the light's view-projection.
extern const char* const kDepthVs;
/// The shadow map's fragment shader: depth only.
extern const char* const kDepthFs;
/// The particles' vertex shader: billboards with their ground height, lighting and seed.
extern const char* const kParticleVs;
/// The particles' fragment shader: lit billowing smoke, unlit glowing flames and sparks.
extern const char* const kParticleFs;

} // namespace tv::front
