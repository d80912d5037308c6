// The GLSL sources of the scene's programs, written for OpenGL 3.3 core; gl.h's glslForContext
// turns them into their ES form in the browser.
#include "front/shaders.h"

namespace tv::front {

// Linear light to the screen's sRGB values: untouched up to the knee, then a filmic shoulder
// that rolls everything brighter towards white instead of clipping it. The shoulder scales by
// the brightest channel, so that a lit orange stays orange, with a little of each channel's
// own roll-off so that the brightest lights still whiten as on film; the encode is a close fit
// of the sRGB curve made of a square root, cheaper on a software rasterizer than pow.
const char* const kToneMap = R"(
// sRGB to linear light: a close polynomial fit of the curve, three multiply-adds.
vec3 toLinear(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }
vec3 toneMap(vec3 c) {
    const float knee = 0.6;
    c = max(c, 0.0);
    vec3 over = max(c - knee, 0.0);
    vec3 each = min(c, knee) + over / (1.0 + over / (1.0 - knee));
    float m = max(c.r, max(c.g, c.b));
    float mo = max(m - knee, 0.0);
    vec3 hue = c * ((min(m, knee) + mo / (1.0 + mo / (1.0 - knee))) / max(m, 1e-4));
    vec3 t = mix(hue, each, 0.25);
    return clamp(1.14 * sqrt(t) - 0.14 * t, 0.0, 1.0);
}
)";

// The vertex shader after a "#version" line and "#define TEXTURED n".
const char* const kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aRim;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;   // w: smoothness
layout(location = 9) in vec4 iExtra;      // metres a texture repeat covers (x, y), metallic (z), texture layer (w)
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uEmissionGain;   // 1 on screen; into a probe, how much brighter than white lamps are
// Few outputs, the instance's own values flat: the software rasterizer sets up every varying of
// every triangle on the submitting thread.
out vec4 vWorldRim;          // world position, rim weight
out vec3 vNormal;
flat out vec4 vColor;
flat out vec4 vMaterial;     // emission, smoothness
flat out vec2 vMetalLayer;   // metallic, texture layer
out vec4 vShadow;
#if TEXTURED
out vec2 vUv;
#endif
void main() {
#if TEXTURED
    // Metres from the unit shape's -x, -y, -z corner, along the face: side faces run their
    // width along the ground (left to right seen from outside) and their height up from the
    // bottom; top and bottom faces run along x and z.
    vec3 size = vec3(length(iM0.xyz), length(iM1.xyz), length(iM2.xyz));
    vec3 q = (aPos + 0.5) * size;
    vec3 an = abs(aNormal);
    vec2 uv;
    if (an.y >= max(an.x, an.z)) uv = vec2(q.x, q.z);
    else if (an.x >= an.z) uv = vec2(aNormal.x > 0.0 ? q.z : size.z - q.z, q.y);
    else uv = vec2(aNormal.z > 0.0 ? size.x - q.x : q.x, q.y);
    // Image rows run top to bottom: the first repeat starts at the image's lower edge.
    vUv = vec2(uv.x, -uv.y) / iExtra.xy;
#endif
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vWorldRim = vec4(w.xyz, aRim);
    // Normals turn by the cofactors of the model matrix (the inverse transpose up to scale);
    // a mirrored matrix turns them inside out.
    vec3 c0 = cross(iM1.xyz, iM2.xyz), c1 = cross(iM2.xyz, iM0.xyz), c2 = cross(iM0.xyz, iM1.xyz);
    vNormal = sign(dot(iM0.xyz, c0)) * mat3(c0, c1, c2) * aNormal;
    // Colours are given as they look on screen (sRGB); light adds up in linear values.
    vColor = vec4(toLinear(iColor.rgb), iColor.a);
    // Light given off, added as it is; lamps and light strips (strong emission, not a faint
    // glow) are brighter than white in an environment probe.
    float lamp = clamp(iEmission.r + iEmission.g + iEmission.b - 1.0, 0.0, 1.0);
    vMaterial = vec4(iEmission.rgb * mix(1.0, uEmissionGain, lamp), iEmission.w);
    vMetalLayer = iExtra.zw;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// The fragment shader after a "#version" line and "#define SHADOW_TAPS n" (0, 1 or 4): the
// software rasterizer runs every branch of a shader, so the shadow taps are chosen when the
// program is built, not by a uniform.
const char* const kLitFs = R"(
in vec4 vWorldRim;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec4 vMaterial;
flat in vec2 vMetalLayer;
in vec4 vShadow;
#if TEXTURED
in vec2 vUv;
uniform sampler2DArray uTexture;   // every world texture, one layer each
#endif
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uSkyZenith;
uniform vec3 uGroundColor;
uniform vec2 uFog;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform float uOutputScale;   // < 1: the linear colour scaled (a capture), not tone mapped
uniform float uGlow;          // 1: the alpha carries the glow of lights and glints for the bloom
#if REFLECTIONS
precision highp samplerCube;
uniform samplerCube uEnvProbe;   // the surroundings, each mip level blurrier
uniform float uEnvLevels;        // its blurriest level
uniform float uEnvScale;         // a texel's value to light
#endif
out vec4 fragColor;
float shadowAt(vec3 p) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    // Outside the map (clamped coordinates compare against its edge) counts as lit.
    float inside = step(0.0, p.x) * step(p.x, 1.0) * step(0.0, p.y) * step(p.y, 1.0) * step(p.z, 1.0);
    vec3 q = vec3(clamp(p.xy, 0.0, 1.0), p.z - 0.0015);
#if SHADOW_TAPS == 1
    float s = texture(uShadowMap, q);
#else
    float s = 0.25 * (texture(uShadowMap, q + vec3(-0.6, -0.6, 0.0) * uShadowTexel) +
                      texture(uShadowMap, q + vec3(0.6, -0.6, 0.0) * uShadowTexel) +
                      texture(uShadowMap, q + vec3(-0.6, 0.6, 0.0) * uShadowTexel) +
                      texture(uShadowMap, q + vec3(0.6, 0.6, 0.0) * uShadowTexel));
#endif
    return mix(1.0, s, inside);
#endif
}
void main() {
    vec3 vWorld = vWorldRim.xyz, vEmission = vMaterial.rgb;
    float vRim = vWorldRim.w, vSmooth = vMaterial.w, vMetal = vMetalLayer.x;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = mix(vColor.rgb, vec3(0.58, 0.58, 0.61), vRim);
#if TEXTURED
    base *= toLinear(texture(uTexture, vec3(vUv, vMetalLayer.y)).rgb);   // filtered, then decoded: one decode a pixel
#endif
    float ndl = max(dot(n, -uLightDir), 0.0);
    float shadow = shadowAt(vShadow.xyz / vShadow.w * 0.5 + 0.5);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 toEye = uCameraPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 0.001);
    vec3 h = normalize(v - uLightDir);
    // Highlights by squaring (cheaper than pow on a software rasterizer): a broad one of power
    // 16 and the clear coat's sharp one of power 256.
    float spec = max(dot(n, h), 0.0);
    spec *= spec;
    spec *= spec;
    spec *= spec;
    spec *= spec;
    float lit = shadow * ndl;
#if REFLECTIONS
    float coatSpec = spec * spec;
    coatSpec *= coatSpec;
    coatSpec *= coatSpec;
    vec3 r = reflect(-v, n);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float edge2 = edge * edge;
    float grazing = edge2 * edge2 * edge;
    float gloss = vSmooth * vSmooth;
    // The clear coat: a lacquer over polished dielectrics and paints (smoothness from 0.6), a
    // second, sharp lobe with the lacquer's own reflectance.
    float coat = clamp((vSmooth - 0.55) * 6.0, 0.0, 1.0) * (1.0 - vMetal * vMetal);
    float coatF = coat * (0.04 + 0.96 * grazing);
    // Under a coat, a paint's metal share is its flakes (below); bare metal mirrors in its colour.
    float bareMetal = vMetal * (1.0 - coat);
    vec3 f0 = mix(vec3(0.04), base, bareMetal);
    vec3 fresnel = f0 + (1.0 - f0) * grazing;
    // What stands round the car, from the probe, one look-up: blurred by the surface's roughness
    // (its mip levels are ever blurrier); under a clear coat, whose mirror dominates, its
    // sharpest level. Shade dims it.
    float shade = 0.55 + 0.45 * shadow;
    vec3 env = textureLod(uEnvProbe, r, (1.0 - vSmooth) * (1.0 - coat) * uEnvLevels).rgb * (uEnvScale * shade);
    // Metallic paint (a paint part metal): flakes a few millimetres across that widen the
    // highlight in the paint's colour, some of them glinting at their own tilt.
    float flakes = clamp(vMetal * (1.0 - vMetal) * 4.0, 0.0, 1.0) * coat;
    vec3 cell = fract(floor(vWorld * 350.0) * 0.1031);
    cell += dot(cell, cell.zyx + 31.32);
    float glint = fract((cell.x + cell.y) * cell.z);
    float sparkle = flakes * max(glint - 0.8, 0.0) * 5.0;
    vec3 under = base * (1.0 - 0.9 * bareMetal * bareMetal) * (ambient + uLightColor * lit) +
                 env * (fresnel * gloss + base * (sparkle * 0.12)) +
                 uLightColor * ((spec * (0.5 * vSmooth + sparkle * spec) + coatSpec * 1.2 * gloss * (1.0 - coat)) * lit) +
                 base * uLightColor * (spec * flakes * 0.4 * lit);
    // The sun in the coat: the smoother the surface (glass), the smaller and brighter its image.
    float pinpoint = coatSpec * coatSpec;
    pinpoint *= pinpoint;
    float sunInCoat = mix(coatSpec * 1.6, pinpoint * 4.0, clamp((vSmooth - 0.8) * 6.0, 0.0, 1.0));
    vec3 colour = under + env * coatF + uLightColor * (sunInCoat * coat * lit) + vEmission;
#else
    // The lowest quality: no mirrored surroundings, no clear coat; metals keep some of their shine.
    vec3 colour = base * (1.0 - 0.5 * vMetal * vMetal) * (ambient + uLightColor * lit) +
                  uLightColor * (spec * 0.6 * vSmooth * lit) + vEmission;
#endif
    // Haze: far things fade into the horizon's colour.
    float fog = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    colour = mix(colour, uFogColor, fog * (2.0 - fog));
    // Lights and glints brighter than white spread in the bloom: the emission by its look on
    // screen, the rest by what the tone map's shoulder would squeeze.
    float bright = max(colour.r, max(colour.g, colour.b));
    float glow = clamp(max(vEmission.r, max(vEmission.g, vEmission.b)) * 4.0 + (bright - 1.1) * 0.35, 0.0, 1.0);
    fragColor = uOutputScale < 1.0 ? vec4(colour * uOutputScale, vColor.a)
                                   : vec4(toneMap(colour), mix(vColor.a, glow * (1.0 - fog), uGlow));
}
)";

// The sky: a triangle over the whole screen at the far plane, drawn where nothing else was.
const char* const kSkyVs = R"(#version 330 core
uniform vec3 uForward;   // the view's axes, right and up scaled to the screen's half extent
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vDir;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vDir = uForward + p.x * uRight + p.y * uUp;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// No version line here: the caller puts "#version" and kToneMap in front, since toneMap is called
// below. The gradient takes the square root of d.y above the horizon (0.25 is already halfway to
// the zenith colour) and reaches the full ground colour at d.y = -1/6; both start from uHorizon,
// so no seam shows. The added 0.12 keeps the cloud plane's division finite at the horizon, and
// cover is 0 from there down. Clouds hide the disc but leave the haze and halo. uSunDir must be
// unit length and point opposite to kLitFs's uLightDir. With uOutputScale below 1, alpha is 1 and
// uGlow has no effect.
const char* const kSkyFs = R"(
in vec3 vDir;
uniform vec3 uSkyZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundColor;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
uniform sampler2D uClouds;
uniform float uCloudiness; // 0: indoors, no clouds
uniform float uGlow;
uniform float uOutputScale;   // < 1: the linear colour scaled (a capture), not tone mapped
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 sky = d.y > 0.0 ? mix(uHorizon, uSkyZenith, sqrt(d.y)) : mix(uHorizon, uGroundColor, min(-d.y * 6.0, 1.0));
    float s = max(dot(d, uSunDir), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow;          // power 16: the haze round the sun
    float halo = glow * glow;
    halo *= halo;          // power 64: the bright ring close to it
    float sun = smoothstep(0.99985, 0.99993, s);   // the disc, about a degree across
    // Clouds on a plane overhead: two looks at the noise, thinning out towards the horizon
    // where they would crowd into stripes; lit from the sun's side, greyer away from it.
    vec2 p = d.xz / (max(d.y, 0.0) + 0.12) * 0.09;
    float n = texture(uClouds, p).r * 0.65 + texture(uClouds, p * 2.9 + vec2(0.37, 0.11)).r * 0.35;
    float cover = smoothstep(0.5, 0.72, n) * uCloudiness * smoothstep(0.0, 0.2, d.y);
    vec3 cloud = mix(uHorizon * 0.9 + uSkyZenith * 0.1, uSunColor * 0.8 + uHorizon * 0.35, 0.3 + 0.7 * glow) * (0.85 + 0.3 * n);
    sky = mix(sky, cloud, cover);
    sun *= 1.0 - cover;
    vec3 colour = sky + uSunColor * (glow * 0.22 + halo * 0.5 + sun * 6.0);
    fragColor = uOutputScale < 1.0 ? vec4(colour * uOutputScale, 1.0)
                                   : vec4(toneMap(colour), mix(1.0, min(sun + halo * 0.3, 1.0), uGlow));
}
)";

// Reads only the position and the model matrix, at the same locations as kLitVs, so the vertex
// arrays SceneMeshes sets up serve both programs; moving a location here means moving it in
// uploadMesh, bindInstanceAttributes and kLitVs too. The matrix columns are the first 16 of an
// instance's 28 floats: for instance 2, iM0 starts at byte 2 * 28 * 4 = 224 and iM1 at 240. The
// brackets keep it to two matrix-by-vector products a vertex. For a shadow map, uViewProj must be
// the matrix kLitVs later gets as uLightViewProj, or shadows land beside their casters.
const char* const kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// Depth comes from the rasterizer, so main has nothing to do, but the stage has to exist: OpenGL
// ES in the browser does not link a program without a fragment shader. It declares no colour
// output, so a colour buffer attached to the target would get undefined values unless its writes
// are masked off. Nothing is discarded and no alpha is read: whatever is drawn with it fills its
// whole outline in the depth map, see-through or not, so leaving things out is up to the list that
// is drawn.
const char* const kDepthFs = R"(#version 330 core
void main() {}
)";

// Positions arrive in world space with the billboard already spread out, so only uViewProj
// applies. aUv is measured from the puff's centre: kParticleFs drops what lies beyond length 1.
// All corners of a puff need the same seed, kept from frame to frame, or its billows would shear
// or jump. A seed of 0.25 turns the patch a quarter and shifts it by (0.7825, 0.9275), which can
// run past 1, so the texture must repeat. vAbove goes negative under the road, where lit smoke is
// clamped to nothing; 0.09 above gives 0.2 of its opacity. A vLit of 0 bypasses billows, shading
// and that fade.
const char* const kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aGroundLit;   // the road's height under the puff, 1 for lit smoke, a seed
uniform mat4 uViewProj;
out vec2 vUv;
out vec2 vNoiseUv;
out vec4 vColor;
out float vAbove;
out float vLit;
void main() {
    vUv = aUv;
    vColor = aColor;
    vAbove = aPos.y - aGroundLit.x;
    vLit = aGroundLit.y;
    // Each puff shows its own turned patch of the billow texture.
    float a = aGroundLit.z * 6.2831853;
    mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
    vNoiseUv = turn * aUv * 0.35 + vec2(fract(aGroundLit.z * 7.13), fract(aGroundLit.z * 3.71));
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Smoke is lit as a soft ball (a normal made from the billboard's coordinates, wrapped light so
// that the shaded side is not black) and fades out where it meets the road instead of ending
// in a straight line; flames and sparks glow unlit.
const char* const kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec2 vNoiseUv;
in vec4 vColor;
in float vAbove;
in float vLit;
uniform sampler2D uBillows;
uniform vec3 uLightLocal;    // towards the sun in billboard space (right, up, towards the eye)
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    float r2 = dot(vUv, vUv);
    if (r2 > 1.0) discard;
    float a = (1.0 - r2) * sqrt(1.0 - r2);
    float billow = texture(uBillows, vNoiseUv).r;
    a *= mix(1.0, clamp(billow * 2.6 - 0.75, 0.0, 1.5), vLit);
    vec3 n = vec3(vUv, sqrt(1.0 - r2));
    float wrap = clamp((dot(n, uLightLocal) + 0.6) / 1.6, 0.0, 1.0);
    vec3 lit = vColor.rgb * (uAmbient + uLightColor * wrap * 0.75) * (0.8 + 0.35 * billow);
    vec3 rgb = mix(vColor.rgb, lit, vLit);
    float ground = mix(1.0, clamp(vAbove / 0.45, 0.0, 1.0), vLit);
    fragColor = vec4(rgb, vColor.a * a * ground);
}
)";

} // namespace tv::front
