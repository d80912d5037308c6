// [SECTION] index: shaders · set-up · culling · shadow pass · main pass · particles
#include "front/scene_renderer.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "config/config.h"
#include "front/meshes.h"
#include "front/mip_levels.h"
#include "platform/app.h"

namespace tv::front {

// [SECTION] shaders

namespace {

constexpr int kInstanceFloats = 28;   // model (16), colour (4), emission and smoothness (4), tiles and metallic (4)
constexpr float kCoarseBelow = 0.035f;  // radius over distance under which the coarse mesh will do
constexpr float kFarBelow = 0.016f;     // ... and the far one (a shape a few pixels across)
constexpr int kDetails = 3;             // fine, coarse, far
constexpr int kShapeMeshes = 6 * kDetails;   // six shapes at each detail; the model meshes follow

// The mesh of a shape at the detail its size at that distance needs (coarseBelow: the radius
// over distance under which the coarse mesh will do).
int shapeMesh(const DrawInstance& d, Vec3 eye, float coarseBelow) {
    const Vec3 to = d.centre - eye;
    const float r2 = d.radius * d.radius, far2 = dot(to, to);
    const float farBelow = coarseBelow * (kFarBelow / kCoarseBelow);
    const int detail = r2 < farBelow * farBelow * far2 ? 2 : r2 < coarseBelow * coarseBelow * far2 ? 1 : 0;
    return static_cast<int>(d.shape) * kDetails + detail;
}
// Triangles of the lit scene handed to the drawing threads at a time: the software rasterizer
// only starts on what was flushed, so it works on the first ones while the rest are set up.
constexpr long kFlushTriangles = 5000;
constexpr float kModelPixels = 0.75f;   // pixels a model's simplified outline may stray by
constexpr float kSmallestPartPixels = 2.5f;   // pixels across under which a model's part is left out
constexpr float kShadowReach = 4.0f;     // metres a moving thing's shadow reaches past it
constexpr float kOccluderRadius = 6.0f;   // metres: still boxes this big hide what is behind them
constexpr float kOccludedFrom = 12.0f;    // metres from the eye: nearer things are always drawn
constexpr float kOneTapTexelPixels = 1.5f;   // pixels a shadow map texel may cover where one look-up will do
constexpr int kLayerSide = 256;         // texels a side of each layer of the world's texture array

// The vertex shader after a "#version" line and "#define TEXTURED n".
const char* kLitVs = R"(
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
    vColor = iColor;
    vMaterial = iEmission;
    vMetalLayer = iExtra.zw;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// The fragment shader after a "#version" line and "#define SHADOW_TAPS n" (0, 1 or 4): the
// software rasterizer runs every branch of a shader, so the shadow taps are chosen when the
// program is built, not by a uniform.
const char* kLitFs = R"(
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
    vec3 base = mix(vColor.rgb, vec3(0.78, 0.78, 0.8), vRim);
#if TEXTURED
    base *= texture(uTexture, vec3(vUv, vMetalLayer.y)).rgb;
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
    float coat = spec * spec;
    coat *= coat;
    coat *= coat;
    // The sky (and the ground below the horizon) mirrored, more at grazing angles.
    vec3 r = reflect(-v, n);
    vec3 env = r.y > 0.0 ? mix(uFogColor, uSkyZenith, sqrt(r.y)) : mix(uFogColor, uGroundColor, min(-r.y * 4.0, 1.0));
    float edge = 1.0 - max(dot(n, v), 0.0);
    float edge2 = edge * edge;
    vec3 f0 = mix(vec3(0.04), base, vMetal);
    vec3 fresnel = f0 + (1.0 - f0) * (edge2 * edge2 * edge);
    float gloss = vSmooth * vSmooth;
    vec3 colour = base * (1.0 - 0.9 * vMetal * vMetal) * (ambient + uLightColor * lit) +
                  env * fresnel * gloss * (0.55 + 0.45 * shadow) +
                  uLightColor * ((spec * 0.5 * vSmooth + coat * 1.2 * gloss) * lit) + vEmission;
#else
    // The lowest quality: no mirrored sky, no clear coat; metals keep some of their shine.
    vec3 colour = base * (1.0 - 0.5 * vMetal * vMetal) * (ambient + uLightColor * lit) +
                  uLightColor * (spec * 0.6 * vSmooth * lit) + vEmission;
#endif
    // Haze: far things fade into the horizon's colour.
    float fog = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(mix(colour, uFogColor, fog * (2.0 - fog)), vColor.a);
}
)";

// The sky: a triangle over the whole screen at the far plane, drawn where nothing else was.
const char* kSkyVs = R"(#version 330 core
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

const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uSkyZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundColor;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 sky = d.y > 0.0 ? mix(uHorizon, uSkyZenith, sqrt(d.y)) : mix(uHorizon, uGroundColor, min(-d.y * 6.0, 1.0));
    float s = max(dot(d, uSunDir), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow;          // power 16: the haze round the sun
    float disc = glow * glow;
    disc *= disc;
    disc *= disc;
    disc *= disc;          // power 256 and sharper: the sun itself
    fragColor = vec4(sky + uSunColor * (glow * 0.25 + min(disc * disc * 4.0, 1.0)), 1.0);
}
)";

const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* kDepthFs = R"(#version 330 core
void main() {}
)";

const char* kParticleVs = R"(#version 330 core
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
const char* kParticleFs = R"(#version 330 core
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

// A tiling texture of soft billows (value noise over three octaves) that breaks a smoke puff's
// round outline and shading into lumps.
GLuint makeBillowTexture() {
    constexpr int kSide = 64;
    auto lattice = [](int x, int y, int period) {
        std::uint32_t h = static_cast<std::uint32_t>((x % period + period) % period) * 73856093u ^
                          static_cast<std::uint32_t>((y % period + period) % period) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFF) / 65535.0f;
    };
    std::vector<std::uint8_t> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float sum = 0, weight = 0, amp = 1;
            for (int cells = 4; cells <= 16; cells *= 2) {
                const float fx = static_cast<float>(x) * cells / kSide, fy = static_cast<float>(y) * cells / kSide;
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                float tx = fx - ix, ty = fy - iy;
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                const float top = lattice(ix, iy, cells) + (lattice(ix + 1, iy, cells) - lattice(ix, iy, cells)) * tx;
                const float bottom = lattice(ix, iy + 1, cells) + (lattice(ix + 1, iy + 1, cells) - lattice(ix, iy + 1, cells)) * tx;
                sum += amp * (top + (bottom - top) * ty);
                weight += amp;
                amp *= 0.5f;
            }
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

// The six planes of a view-projection matrix, pointing inwards.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
    std::array<Plane, 6> p{};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            Plane& q = p[static_cast<size_t>(i * 2 + s)];
            q = {m.at(3, 0) + sign * m.at(i, 0), m.at(3, 1) + sign * m.at(i, 1), m.at(3, 2) + sign * m.at(i, 2),
                 m.at(3, 3) + sign * m.at(i, 3)};
            float n = std::sqrt(q.a * q.a + q.b * q.b + q.c * q.c);
            if (n > 0) q = {q.a / n, q.b / n, q.c / n, q.d / n};
        }
    return p;
}

bool insideAll(const std::array<Plane, 6>& planes, Vec3 c, float r, int count) {
    for (int i = 0; i < count; ++i) {
        const Plane& p = planes[static_cast<size_t>(i)];
        if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
    }
    return true;
}

Color scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// Ground, roads, pavements and markings: nothing of them stands higher than a kerb.
bool liesFlatOnTheGround(const DrawInstance& d) {
    float height = std::fabs(d.model.at(1, 0)) + std::fabs(d.model.at(1, 1)) + std::fabs(d.model.at(1, 2));
    return d.centre.y + 0.5f * height < 0.25f;
}

} // namespace

int shadowMapSize(int qualityLevel) { return qualityLevel <= 0 ? 0 : qualityLevel == 1 ? 1024 : 2048; }
int shadowTaps(int qualityLevel) { return qualityLevel <= 0 ? 0 : 4; }

// [SECTION] set-up

namespace {

// A mesh into vertex and index buffers, with the instance attributes read from instanceVbo.
void uploadMesh(const Mesh& mesh, GLuint instanceVbo, GLuint& vao, GLuint& vbo, GLuint& ibo,
                GLsizei& indexCount) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    indexCount = static_cast<GLsizei>(mesh.indices.size());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(24));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

} // namespace

SceneRenderer::SceneRenderer() : models_(contentFolder() / "models") {}

SceneRenderer::~SceneRenderer() {
    for (auto& s : meshes_) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
        glDeleteBuffers(1, &s.ibo);
    }
    glDeleteTextures(1, &textureArray_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &shadowVbo_);
    glDeleteBuffers(1, &transparentVbo_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteTextures(1, &billows_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteBuffers(1, &particleVbo_);
}

bool SceneRenderer::init(std::string& error) {
    // Reflections cost with shadows only: the level without shadows has neither. The last
    // program draws what lies beyond the shadow map at the levels with shadows.
    const int taps[kLitPrograms] = {0, 1, 4, 0};
    const bool reflections[kLitPrograms] = {false, true, true, true};
    for (int i = 0; i < kLitPrograms; ++i)
        for (int textured = 0; textured < 2; ++textured) {
            std::string head = "#version 330 core\n#define TEXTURED " + std::to_string(textured) + "\n";
            std::string vs = head + kLitVs;
            std::string fs = head + "#define SHADOW_TAPS " + std::to_string(taps[i]) + "\n#define REFLECTIONS " +
                             (reflections[i] ? "1" : "0") + "\n" + kLitFs;
            if (!lit_[static_cast<size_t>(i)][static_cast<size_t>(textured)].build("scene", vs.c_str(), fs.c_str(), error))
                return false;
        }
    if (!depth_.build("shadow", kDepthVs, kDepthFs, error) || !particle_.build("particles", kParticleVs, kParticleFs, error) ||
        !sky_.build("sky", kSkyVs, kSkyFs, error))
        return false;
    glGenVertexArrays(1, &skyVao_);
    if (!skidMarks_.init(error)) return false;
    glGenBuffers(1, &instanceVbo_);
    glGenBuffers(1, &shadowVbo_);
    glGenBuffers(1, &transparentVbo_);
    meshes_.resize(kShapeMeshes);
    for (int i = 0; i < kShapeMeshes; ++i) {
        Mesh mesh = buildMesh(static_cast<tv::Shape>(i / kDetails), static_cast<Detail>(i % kDetails));
        MeshGl& m = meshes_[static_cast<size_t>(i)];
        uploadMesh(mesh, instanceVbo_, m.vao, m.vbo, m.ibo, m.indexCount);
    }
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(36));
    billows_ = makeBillowTexture();
    glBindVertexArray(0);
    return true;
}

int SceneRenderer::modelMesh(const DrawInstance& d, float toleratedMetres) const {
    return kShapeMeshes + models_.meshWithin(d.mesh, toleratedMetres / std::max(d.radius, 1e-3f));
}

void SceneRenderer::uploadModelMeshes() {
    while (static_cast<int>(meshes_.size()) < kShapeMeshes + models_.meshCount()) {
        const Mesh& mesh = models_.mesh(static_cast<int>(meshes_.size()) - kShapeMeshes);
        MeshGl m;
        uploadMesh(mesh, instanceVbo_, m.vao, m.vbo, m.ibo, m.indexCount);
        meshes_.push_back(m);
    }
}

// The layer of a texture slot (+1; 0: no texture). Each texture is read on first use and
// scaled to the array's layer size; the array is built again when a new one comes, so that all
// textured shapes share one binding and draw near to far in as few calls as possible.
int SceneRenderer::textureLayer(int slot) {
    if (slot < 0) return 0;
    const auto& names = models_.textureNames();
    if (layerOf_.size() < names.size()) {
        while (layerOf_.size() < names.size()) {
            const std::string& name = names[layerOf_.size()];
            const bool plainName = name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != ".." &&
                                   name != ".";
            const std::string path = (contentFolder() / "textures" / name).string();
            int w = 0, h = 0, channels = 0;
            stbi_set_flip_vertically_on_load_thread(0);
            stbi_uc* pixels = plainName ? stbi_load(path.c_str(), &w, &h, &channels, 4) : nullptr;
            if (!pixels) {
                logLine("render: texture \"" + name + "\" " +
                        (plainName ? std::string("cannot be read (") + stbi_failure_reason() + ")"
                                   : std::string("is not a plain file name")) +
                        "; its materials draw their plain colour");
                layerOf_.push_back(0);
                continue;
            }
            std::vector<std::uint8_t> layer(static_cast<size_t>(kLayerSide * kLayerSide * 4));
            if (w == kLayerSide && h == kLayerSide) {
                std::copy(pixels, pixels + layer.size(), layer.begin());
            } else {
                // A repeat still spans the whole picture, so scaling keeps the look.
                stbir_resize_uint8_srgb_edgemode(pixels, w, h, 0, layer.data(), kLayerSide, kLayerSide, 0, 4, 3, 0,
                                                 STBIR_EDGE_WRAP);
            }
            stbi_image_free(pixels);
            layerPixels_.push_back(std::move(layer));
            layerOf_.push_back(static_cast<int>(layerPixels_.size()));
        }
        if (!layerPixels_.empty()) {
            if (!textureArray_) glGenTextures(1, &textureArray_);
            glBindTexture(GL_TEXTURE_2D_ARRAY, textureArray_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kLayerSide, kLayerSide, static_cast<GLsizei>(layerPixels_.size()), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            for (size_t i = 0; i < layerPixels_.size(); ++i)
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(i), kLayerSide, kLayerSide, 1, GL_RGBA,
                                GL_UNSIGNED_BYTE, layerPixels_[i].data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            uploadMipLevelsArray(layerPixels_, kLayerSide);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            arrayFilterLevel_ = -1;
        }
    }
    return slot < static_cast<int>(layerOf_.size()) ? layerOf_[static_cast<size_t>(slot)] : 0;
}

void SceneRenderer::ensureShadowMap(int size) {
    if (size == shadowSize_) return;
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &stillFbo_);
    glDeleteTextures(1, &stillTex_);
    shadowFbo_ = shadowTex_ = stillFbo_ = stillTex_ = 0;
    shadowSize_ = size;
    stillValid_ = false;
    tracks_.clear();
    dirty_ = {0, 0, 0, 0};
    if (size == 0) return;
    for (int i = 0; i < 2; ++i) {
        GLuint& tex = i == 0 ? shadowTex_ : stillTex_;
        GLuint& fbo = i == 0 ? shadowFbo_ : stillFbo_;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);   // ES has only the plural form
        glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::uploadInstances(const std::vector<Item>& list, GLuint vbo) {
    instanceData_.resize(list.size() * kInstanceFloats);
    float* out = instanceData_.data();
    for (const Item& item : list) {
        const DrawInstance* d = item.d;
        std::copy(d->model.m.begin(), d->model.m.end(), out);
        const float colour[12] = {d->color.r,    d->color.g,    d->color.b,    d->color.a,
                                  d->emission.r, d->emission.g, d->emission.b, d->smoothness,
                                  d->tileWidth,  d->tileHeight, d->metallic,   static_cast<float>(std::max(item.texture - 1, 0))};
        std::copy(colour, colour + 12, out + 16);
        out += kInstanceFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);
}

void SceneRenderer::bindInstanceAttributes(GLuint vbo, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (GLuint a = 3; a <= 9; ++a) {
        size_t offset = (first * kInstanceFloats + (a - 3) * 4) * sizeof(float);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    }
}

// Draws each run of one mesh, plain or textured, in the (sorted, uploaded) list from first to
// end as one instanced call. With cull (the lit scene), closed shapes hide their back faces; planes
// are one-sided and drawn from both sides; and every kFlushTriangles the work so far is flushed.
void SceneRenderer::drawGroups(const std::vector<Item>& list, GLuint vbo, bool cull, size_t first, size_t end) {
    size_t i = first;
    end = std::min(end, list.size());
    while (i < end) {
        size_t j = i;
        while (j < end && list[j].mesh == list[i].mesh && (list[j].texture != 0) == (list[i].texture != 0)) ++j;
        if (cull && (list[i].d->mesh >= 0 || list[i].d->shape != tv::Shape::Plane)) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        MeshGl& m = meshes_[static_cast<size_t>(list[i].mesh)];
        glBindVertexArray(m.vao);
        bindInstanceAttributes(vbo, i);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        if (cull) {
            unflushedTriangles_ += static_cast<long>(m.indexCount / 3) * static_cast<long>(j - i);
            if (unflushedTriangles_ >= kFlushTriangles) {
                glFlush();
                unflushedTriangles_ = 0;
            }
        }
        i = j;
    }
    glBindVertexArray(0);
}

// [SECTION] shadow pass

// What stands still is drawn once into a map of its own; each frame that map's copy under the
// moving things of the last frame is restored and the moving things are drawn over it. A thing
// counts as still once its placement has not changed for kStillFrames frames; things of cars
// always move. The still map covers more than the view needs and follows the view in steps.
Mat4 SceneRenderer::drawShadows(const SceneSnapshot& scene, const ViewPose& view, const std::array<Plane, 6>& viewPlanes,
                                const GraphicsSettings& settings, Vec3 lightDir, int size, GLuint target) {
    constexpr int kStillFrames = 20;
    ++frame_;
    const float radius = std::clamp(settings.shadowDistance * 0.5f, 10.0f, 150.0f) * 1.3f;
    const Vec3 forward = rotate(view.rotation, {0, 0, 1});
    const Vec3 focus = view.position + forward * (radius * 0.6f);
    bool rebuild = !stillValid_ || stillSize_ != size || dot(lightDir, stillLight_) < 0.99999f ||
                   distance(focus, stillFocus_) > radius * 0.3f;
    if (rebuild) {
        const Vec3 up = std::fabs(lightDir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        const Mat4 lightView = viewFrom({}, lookRotation(lightDir, up));
        Vec3 c = transformPoint(lightView, focus);
        const float texel = 2.0f * radius / static_cast<float>(size);
        c.x = std::floor(c.x / texel) * texel;   // whole texels
        c.y = std::floor(c.y / texel) * texel;
        stillViewProj_ = orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - 200.0f,
                                      -c.z + radius + 50.0f) *
                         lightView;
        stillFocus_ = focus;
        stillLight_ = lightDir;
        stillSize_ = size;
        stillRadius_ = radius;
    }
    const auto lightPlanes = frustumPlanes(stillViewProj_);
    const float texelMetres = 2.0f * stillRadius_ / static_cast<float>(size);
    auto meshFor = [&](const DrawInstance& d) {
        // A model's outline may move by half a texel: more opens gaps in its shadow.
        return d.mesh >= 0 ? modelMesh(d, 0.5f * texelMetres) : shapeMesh(d, view.position, kCoarseBelow * 3.0f);
    };
    casters_.clear();
    stillCasters_.clear();
    for (const DrawInstance& d : scene.instances) {
        // What lies flat on the ground only shades itself.
        if (!d.castShadows || d.color.a <= 0.5f || liesFlatOnTheGround(d)) continue;
        Track& t = tracks_[{d.source, d.part}];
        const bool same = t.seen == frame_ - 1 && t.model.m == d.model.m && t.mesh == d.mesh;
        t.still = same ? std::min(t.still + 1, kStillFrames) : 0;
        t.model = d.model;
        t.mesh = d.mesh;
        t.seen = frame_;
        const bool still = !d.moves && t.still >= kStillFrames;
        if (still != t.inStill) {
            rebuild = true;
            t.inStill = still;
        }
        if (!insideAll(lightPlanes, d.centre, d.radius, 4)) continue;
        // A moving thing is drawn each frame only where its shadow can fall in view (it reaches
        // a few metres past the thing with the sun this high); the still map keeps everything.
        if (!still && !insideAll(viewPlanes, d.centre, d.radius + kShadowReach, 4)) continue;
        (still ? stillCasters_ : casters_).push_back({&d, meshFor(d)});
    }
    // Gone since the last frame: a still one leaves the still map.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.seen != frame_) {
            if (it->second.inStill) rebuild = true;
            it = tracks_.erase(it);
        } else {
            ++it;
        }
    }
    auto byMesh = [](const Item& a, const Item& b) { return a.mesh < b.mesh; };
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glViewport(0, 0, size, size);
    depth_.use();
    glUniformMatrix4fv(depth_.uniform("uViewProj"), 1, GL_FALSE, stillViewProj_.data());
    if (rebuild) {
        std::sort(stillCasters_.begin(), stillCasters_.end(), byMesh);
        glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        uploadInstances(stillCasters_, shadowVbo_);
        drawGroups(stillCasters_, shadowVbo_, false);
        copyShadowRect(0, 0, size, size);
        stillValid_ = true;
        ++stillBuilds_;
    } else if (dirty_[2] > dirty_[0] && dirty_[3] > dirty_[1]) {
        copyShadowRect(dirty_[0], dirty_[1], dirty_[2] - dirty_[0], dirty_[3] - dirty_[1]);
    }
    // The moving things, and the texels they cover (restored from the still map next frame).
    dirty_ = {size, size, 0, 0};
    const float texelsPerMetre = static_cast<float>(size) / (2.0f * stillRadius_);
    for (const Item& item : casters_) {
        Vec3 p = transformPoint(stillViewProj_, item.d->centre);
        const float r = item.d->radius * texelsPerMetre + 2.0f;
        const float x = (p.x * 0.5f + 0.5f) * static_cast<float>(size), y = (p.y * 0.5f + 0.5f) * static_cast<float>(size);
        dirty_[0] = std::min(dirty_[0], std::max(0, static_cast<int>(std::floor(x - r))));
        dirty_[1] = std::min(dirty_[1], std::max(0, static_cast<int>(std::floor(y - r))));
        dirty_[2] = std::max(dirty_[2], std::min(size, static_cast<int>(std::ceil(x + r))));
        dirty_[3] = std::max(dirty_[3], std::min(size, static_cast<int>(std::ceil(y + r))));
    }
    if (!casters_.empty()) {
        std::sort(casters_.begin(), casters_.end(), byMesh);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        uploadInstances(casters_, shadowVbo_);
        drawGroups(casters_, shadowVbo_, false);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return stillViewProj_;
}

// Copies a rectangle of texels of the still map into the map the scene is lit with.
void SceneRenderer::copyShadowRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
#ifndef __EMSCRIPTEN__
    if (hasGlCopyImage()) {
        glCopyImageSubData(stillTex_, GL_TEXTURE_2D, 0, x, y, 0, shadowTex_, GL_TEXTURE_2D, 0, x, y, 0, w, h, 1);
        return;
    }
#endif
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
}

// [SECTION] main pass (with the shadow pass before it)

namespace {

// The view's projection; the sun's direction and the shadow map's size, as the scene and settings set them.
Mat4 viewProjection(const ViewPose& view, int width, int height) {
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    return perspective(view.fieldOfView, aspect, view.nearClip, view.farClip) * viewFrom(view.position, view.rotation);
}

Vec3 sunDirection(const SceneSnapshot& scene) {
    return normalized(scene.light ? rotate(scene.lightRotation, {0, 0, 1}) : normalized({0.35f, -1.0f, 0.45f}));
}

int shadowMapSizeFor(const SceneSnapshot& scene, const GraphicsSettings& settings) {
    return scene.light && scene.light->shadows ? shadowMapSize(settings.qualityLevel) : 0;
}

} // namespace

void SceneRenderer::drawShadowMap(const SceneSnapshot& scene, const ViewPose& view, int width, int height,
                                  const GraphicsSettings& settings) {
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    uploadModelMeshes();
    const int shadowSize = shadowMapSizeFor(scene, settings);
    ensureShadowMap(shadowSize);
    if (shadowSize > 0)
        lightViewProj_ = drawShadows(scene, view, frustumPlanes(viewProjection(view, width, height)), settings,
                                     sunDirection(scene), shadowSize, static_cast<GLuint>(target));
    // Flushed now, the shadow map is drawn while the caller gathers the rest of the frame: the
    // first draw that reads it waits until it is done.
    if (shadowSize > 0) glFlush();
    shadowMapDrawn_ = true;
}

void SceneRenderer::render(const SceneSnapshot& scene, const ViewPose& view, const std::vector<Particle>& particles,
                           int width, int height, const GraphicsSettings& settings, const SkidMarks* skidMarks) {
    if (!shadowMapDrawn_) drawShadowMap(scene, view, width, height, settings);
    shadowMapDrawn_ = false;
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const Mat4 viewProj = viewProjection(view, width, height);
    const auto planes = frustumPlanes(viewProj);

    // Culling: opaque and see-through shapes in view, each with the detail its size on
    // screen needs.
    visible_.clear();
    transparent_.clear();
    const float pixelAngle = 2.0f * std::tan(view.fieldOfView * 0.00872665f) / static_cast<float>(std::max(height, 1));
    auto meshFor = [&](const DrawInstance& d, float coarseBelow) {
        // A model's outline may move by most of a pixel.
        return d.mesh >= 0 ? modelMesh(d, kModelPixels * pixelAngle * distance(d.centre, view.position))
                           : shapeMesh(d, view.position, coarseBelow);
    };
    for (const DrawInstance& d : scene.instances) {
        if (d.color.a <= 0.001f || !insideAll(planes, d.centre, d.radius, 6)) continue;
        // Smaller than a pixel across (a model's small parts, as calipers and wheel nuts, a few
        // pixels): not drawn. Flat things on the ground seen far off at a grazing angle are
        // thinner still: the height they take on screen decides.
        Vec3 to = d.centre - view.position;
        const float far2 = dot(to, to), smallest = d.mesh >= 0 ? kSmallestPartPixels : 1.0f;
        if (4.0f * d.radius * d.radius < smallest * smallest * pixelAngle * pixelAngle * far2) continue;
        const bool flat = liesFlatOnTheGround(d);
        if (far2 > 4.0f * d.radius * d.radius && flat) {
            const float above = std::max(view.position.y - d.centre.y, 0.3f);
            if (d.radius * above < 1.5f * pixelAngle * far2) continue;
        }
        (d.color.a < 0.99f ? transparent_ : visible_).push_back({&d, meshFor(d, kCoarseBelow), textureLayer(d.texture), flat});
    }
    // What stands wholly behind the buildings from the eye is left out.
    occluders_.begin(view.position, rotate(view.rotation, {1, 0, 0}), rotate(view.rotation, {0, 1, 0}));
    for (const Item& item : visible_) {
        const DrawInstance& d = *item.d;
        if (d.mesh < 0 && d.shape == tv::Shape::Box && !d.moves && !item.ground && d.radius >= kOccluderRadius)
            occluders_.add(d.model, d.centre, d.radius);
    }
    occluders_.finish();
    if (occluders_.count() > 0)
        visible_.erase(std::remove_if(visible_.begin(), visible_.end(),
                                      [&](const Item& item) {
                                          const DrawInstance& d = *item.d;
                                          if (item.ground || distance(d.centre, view.position) <= kOccludedFrom) return false;
                                          return d.radius < kOccluderRadius ? occluders_.hide(d.centre, d.radius)
                                                                            : occluders_.hideBehindOne(d.centre, d.radius);
                                      }),
                       visible_.end());
    drawn_ = static_cast<int>(visible_.size() + transparent_.size());

    const Vec3 lightDir = sunDirection(scene);
    const Color lightColour = scene.light ? scaled(scene.light->color, scene.light->intensity) : Color{1, 0.97f, 0.9f, 1};
    const int shadowSize = shadowMapSizeFor(scene, settings);
    const Mat4& lightViewProj = lightViewProj_;

    // The sky from the camera's background: deeper overhead, paler at the horizon; haze and
    // reflections take the same colours.
    const Color bg = view.background;
    const float bgLight = std::min((0.3f * bg.r + 0.5f * bg.g + 0.2f * bg.b) / 0.5f, 1.0f);
    const Vec3 zenith{bg.r * 0.78f, bg.g * 0.85f, bg.b * 0.95f};
    const Vec3 horizon{bg.r + (1.0f - bg.r) * 0.5f * bgLight, bg.g + (1.0f - bg.g) * 0.5f * bgLight,
                       bg.b + (1.0f - bg.b) * 0.45f * bgLight};
    const Vec3 ground{0.16f + 0.1f * bgLight, 0.16f + 0.09f * bgLight, 0.16f + 0.08f * bgLight};
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);   // the sky fills every pixel nothing else covers
    // The world is left-handed; the view's mirror turns outward faces clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    // Each shape's program: its shadow look-ups near the eye, one where a shadow map texel is
    // about a pixel on screen and none where the shadow map does not reach.
    const int nearProgram = shadowSize == 0 ? 0 : shadowTaps(settings.qualityLevel) == 1 ? 1 : 2;
    const auto shadowPlanes = frustumPlanes(lightViewProj);
    const float oneTapBeyond =
        shadowSize == 0 ? 0.0f : 2.0f * stillRadius_ / static_cast<float>(shadowSize) / (kOneTapTexelPixels * pixelAngle);
    if (shadowSize > 0)
        for (Item& item : visible_) {
            const DrawInstance& d = *item.d;
            if (!insideAll(shadowPlanes, d.centre, d.radius, 4)) item.program = 3;
            else if (distance(d.centre, view.position) - d.radius > oneTapBeyond) item.program = 1;
            else item.program = nearProgram;
        }
    // Near to far, so that the depth test rejects hidden pixels before they are shaded: drawn by
    // mesh instead, a city frame shaded 1.6 screens of pixels, near to far 1.05. By program
    // first, nearest (and dearest) first; neighbours of one mesh still share an instanced call.
    // The textured ground comes last, as what stands on it hides most of it; its pieces go by
    // texture, so that where two lie in one plane the same one always shows.
    std::sort(visible_.begin(), visible_.end(), [eye = view.position](const Item& a, const Item& b) {
        constexpr int kNearRank[kLitPrograms] = {0, 1, 0, 2};   // by lit_ index: four taps, one, beyond the map
        const bool groundA = a.ground && a.texture != 0, groundB = b.ground && b.texture != 0;
        if (groundA != groundB) return groundB;
        if (groundA && a.texture != b.texture) return a.texture < b.texture;
        if (a.program != b.program) return kNearRank[a.program] < kNearRank[b.program];
        if (groundA && a.mesh != b.mesh) return a.mesh < b.mesh;
        Vec3 da = a.d->centre - eye, db = b.d->centre - eye;
        return dot(da, da) < dot(db, db);
    });
    // A program's uniforms are set the first time it is used in the frame; after that, near to
    // far switches between programs only select it.
    std::array<std::array<bool, 2>, kLitPrograms> prepared{};
    auto prepare = [&](size_t program, int textured) {
        GlProgram& lit = lit_[program][static_cast<size_t>(textured)];
        lit.use();
        if (prepared[program][static_cast<size_t>(textured)]) return;
        prepared[program][static_cast<size_t>(textured)] = true;
        glUniformMatrix4fv(lit.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
        glUniformMatrix4fv(lit.uniform("uLightViewProj"), 1, GL_FALSE, lightViewProj.data());
        glUniform3f(lit.uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(lit.uniform("uLightColor"), lightColour.r, lightColour.g, lightColour.b);
        glUniform3f(lit.uniform("uAmbientSky"), 0.25f + 0.3f * bg.r, 0.25f + 0.3f * bg.g, 0.28f + 0.3f * bg.b);
        glUniform3f(lit.uniform("uAmbientGround"), 0.24f, 0.22f, 0.2f);
        glUniform3f(lit.uniform("uCameraPos"), view.position.x, view.position.y, view.position.z);
        glUniform3f(lit.uniform("uFogColor"), horizon.x, horizon.y, horizon.z);
        glUniform3f(lit.uniform("uSkyZenith"), zenith.x, zenith.y, zenith.z);
        glUniform3f(lit.uniform("uGroundColor"), ground.x, ground.y, ground.z);
        glUniform2f(lit.uniform("uFog"), view.farClip * 0.12f, view.farClip * 0.95f);
        glUniform1f(lit.uniform("uShadowTexel"), shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f);
        glUniform1i(lit.uniform("uShadowMap"), 0);
        glUniform1i(lit.uniform("uTexture"), 1);
    };
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureArray_);
    if (textureArray_ && arrayFilterLevel_ != settings.qualityLevel) {
        // The lowest level reads one mip level a pixel instead of blending two.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                        settings.qualityLevel <= 0 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        arrayFilterLevel_ = settings.qualityLevel;
    }
    uploadInstances(visible_, instanceVbo_);
    for (size_t i = 0; i < visible_.size();) {
        size_t j = i;
        const bool textured = visible_[i].texture != 0;
        while (j < visible_.size() && visible_[j].program == visible_[i].program && (visible_[j].texture != 0) == textured) ++j;
        prepare(static_cast<size_t>(visible_[i].program), textured ? 1 : 0);
        drawGroups(visible_, instanceVbo_, true, i, j);
        i = j;
    }
    glFlush();   // the drawing threads finish the opaque scene while the rest is put together
    unflushedTriangles_ = 0;
    if (skidMarks) skidMarks_.draw(*skidMarks, viewProj, view.position);

    // The sky where nothing was drawn.
    {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        sky_.use();
        const float ty = std::tan(view.fieldOfView * 0.00872665f), tx = ty * aspect;
        const Vec3 f = rotate(view.rotation, {0, 0, 1}), rgt = rotate(view.rotation, {1, 0, 0}) * tx,
                   up = rotate(view.rotation, {0, 1, 0}) * ty;
        glUniform3f(sky_.uniform("uForward"), f.x, f.y, f.z);
        glUniform3f(sky_.uniform("uRight"), rgt.x, rgt.y, rgt.z);
        glUniform3f(sky_.uniform("uUp"), up.x, up.y, up.z);
        glUniform3f(sky_.uniform("uSkyZenith"), zenith.x, zenith.y, zenith.z);
        glUniform3f(sky_.uniform("uHorizon"), horizon.x, horizon.y, horizon.z);
        glUniform3f(sky_.uniform("uGroundColor"), ground.x, ground.y, ground.z);
        glUniform3f(sky_.uniform("uSunDir"), -lightDir.x, -lightDir.y, -lightDir.z);
        glUniform3f(sky_.uniform("uSunColor"), lightColour.r * bgLight, lightColour.g * bgLight, lightColour.b * bgLight);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
    }

    // See-through shapes, far to near, over the opaque ones.
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(), [&](const Item& a, const Item& b) {
            return distance(a.d->centre, view.position) > distance(b.d->centre, view.position);
        });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        prepare(static_cast<size_t>(nearProgram), 0);   // the sky's program is the one in use
        uploadInstances(transparent_, transparentVbo_);
        for (size_t i = 0; i < transparent_.size(); ++i) {
            // See-through textured shapes draw their plain colour.
            MeshGl& m = meshes_[static_cast<size_t>(transparent_[i].mesh)];
            glBindVertexArray(m.vao);
            bindInstanceAttributes(transparentVbo_, i);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    drawParticles(particles, view, viewProj, lightDir, lightColour);
    glDisable(GL_DEPTH_TEST);
}

// [SECTION] particles

void SceneRenderer::drawParticles(const std::vector<Particle>& particles, const ViewPose& view, const Mat4& viewProj,
                                  Vec3 lightDir, Color lightColour) {
    if (particles.empty()) return;
    Vec3 right = rotate(view.rotation, {1, 0, 0}), up = rotate(view.rotation, {0, 1, 0});
    Vec3 fwd = rotate(view.rotation, {0, 0, 1});
    std::vector<const Particle*> order;
    order.reserve(particles.size());
    for (auto& p : particles) order.push_back(&p);
    // Smoke far to near; the glowing flames after it (their order does not matter when added).
    std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        if (a->additive != b->additive) return !a->additive;
        return dot(a->position - view.position, fwd) > dot(b->position - view.position, fwd);
    });
    particleData_.clear();
    size_t firstAdditive = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        const Particle& p = *order[i];
        if (p.additive && firstAdditive == order.size()) firstAdditive = i;
        float h = 0.5f * p.size();
        Color c = p.colour();
        // Falling sparks are drawn as streaks along their flight, the rest as round billboards.
        Vec3 across = right * h, along = up * h;
        if (p.gravity > 0.0f) {
            Vec3 v = p.velocity - fwd * dot(p.velocity, fwd);
            const float speed = length(v);
            if (speed > 0.5f) {
                along = v * ((h + speed * 0.035f) / speed);
                across = normalized(cross(fwd, v)) * h;
            }
        }
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : corners) {
            Vec3 at = p.position + across * k[0] + along * k[1];
            particleData_.insert(particleData_.end(),
                                 {at.x, at.y, at.z, k[0], k[1], c.r, c.g, c.b, c.a, p.ground, p.additive ? 0.0f : 1.0f, p.seed});
        }
    }
    particle_.use();
    glUniformMatrix4fv(particle_.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
    const Vec3 toSun = lightDir * -1.0f;
    glUniform3f(particle_.uniform("uLightLocal"), dot(toSun, right), dot(toSun, up), -dot(toSun, fwd));
    glUniform3f(particle_.uniform("uLightColor"), lightColour.r, lightColour.g, lightColour.b);
    glUniform1i(particle_.uniform("uBillows"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, billows_);
    glActiveTexture(GL_TEXTURE0);
    const Color bg = view.background;
    glUniform3f(particle_.uniform("uAmbient"), 0.42f + 0.3f * bg.r, 0.42f + 0.3f * bg.g, 0.44f + 0.3f * bg.b);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (firstAdditive > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(firstAdditive * 6));
    }
    if (firstAdditive < order.size()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstAdditive * 6),
                     static_cast<GLsizei>((order.size() - firstAdditive) * 6));
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace tv::front
