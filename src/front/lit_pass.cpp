#include "front/lit_pass.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "config/config.h"
#include "front/noise_texture.h"
#include "front/mip_levels.h"
#include "front/env_probe_pass.h"
#include "front/shaders.h"
#include "front/shadow_pass.h"

namespace tv::front {

namespace {

constexpr float kOneTapTexelPixels = 1.5f;   // pixels a shadow map texel may cover where one look-up will do
constexpr int kLayerSide = 256;              // texels a side of each layer of the world's texture array
constexpr float kMatteBelow = 0.5f;          // smoothness under which a non-metal mirrors nothing

// A colour as it looks on screen to the linear light the shaders add up.
Vec3 linear(float r, float g, float b) {
    auto one = [](float c) { return std::pow(std::max(c, 0.0f), 2.2f); };
    return {one(r), one(g), one(b)};
}

} // namespace

LitPass::~LitPass() {
    glDeleteTextures(1, &textureArray_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &transparentVbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteTextures(1, &clouds_);
}

bool LitPass::init(std::string& error) {
    // Reflections cost with shadows only: the level without shadows has neither. The last
    // program draws what lies beyond the shadow map at the levels with shadows.
    const int taps[kPrograms] = {0, 1, 4, 0, 1, 4};
    const bool reflections[kPrograms] = {false, true, true, true, false, false};
    for (int i = 0; i < kPrograms; ++i)
        for (int textured = 0; textured < 2; ++textured) {
            std::string head = "#version 330 core\n#define TEXTURED " + std::to_string(textured) + "\n";
            std::string vs = head + kToneMap + kLitVs;
            std::string fs = head + "#define SHADOW_TAPS " + std::to_string(taps[i]) + "\n#define REFLECTIONS " +
                             (reflections[i] ? "1" : "0") + "\n" + kToneMap + kLitFs;
            if (!lit_[static_cast<size_t>(i)][static_cast<size_t>(textured)].build("scene", vs.c_str(), fs.c_str(), error))
                return false;
        }
    const std::string skyFs = std::string("#version 330 core\n") + kToneMap + kSkyFs;
    if (!sky_.build("sky", kSkyVs, skyFs.c_str(), error)) return false;
    glGenVertexArrays(1, &skyVao_);
    clouds_ = makeCloudTexture();
    sky_.use();
    glUniform1i(sky_.uniform("uClouds"), 3);
    glUseProgram(0);
    glGenBuffers(1, &instanceVbo_);
    glGenBuffers(1, &transparentVbo_);
    return true;
}

// The layer of a texture slot (+1; 0: no texture). Each texture is read on first use and
// scaled to the array's layer size; the array is built again when a new one comes, so that all
// textured shapes share one binding and draw near to far in as few calls as possible.
int LitPass::textureLayer(int slot, const ModelLibrary& models) {
    if (slot < 0) return 0;
    const auto& names = models.textureNames();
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
void LitPass::begin(const LitFrame& frame, int width, int height) {
    frame_ = frame;
    prepared_ = {};
    // The sky from the camera's background: deeper overhead, paler at the horizon; haze and
    // reflections take the same colours.
    const Color bg = frame.view->background;
    bgLight_ = std::min((0.3f * bg.r + 0.5f * bg.g + 0.2f * bg.b) / 0.5f, 1.0f);
    zenith_ = {bg.r * 0.78f, bg.g * 0.85f, bg.b * 0.95f};
    horizon_ = {bg.r + (1.0f - bg.r) * 0.5f * bgLight_, bg.g + (1.0f - bg.g) * 0.5f * bgLight_,
                bg.b + (1.0f - bg.b) * 0.45f * bgLight_};
    ground_ = {0.16f + 0.1f * bgLight_, 0.16f + 0.09f * bgLight_, 0.16f + 0.08f * bgLight_};
    zenithLinear_ = linear(zenith_.x, zenith_.y, zenith_.z);
    horizonLinear_ = linear(horizon_.x, horizon_.y, horizon_.z);
    groundLinear_ = linear(ground_.x, ground_.y, ground_.z);
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);   // the sky fills every pixel nothing else covers
    // The world is left-handed; the view's mirror turns outward faces clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(frame.cubeFace ? GL_CCW : GL_CW);   // a cube map's faces are seen mirrored
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // The probe the shiny surfaces mirror; none while one of its own faces is drawn.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, frame.envProbe);
    glActiveTexture(GL_TEXTURE0);
}

// A program's uniforms are set the first time it is used in the frame; after that, near to
// far switches between programs only select it.
void LitPass::prepare(size_t program, int textured) {
    GlProgram& lit = lit_[program][static_cast<size_t>(textured)];
    lit.use();
    if (prepared_[program][static_cast<size_t>(textured)]) return;
    prepared_[program][static_cast<size_t>(textured)] = true;
    const ViewPose& view = *frame_.view;
    const Color bg = view.background;
    const Vec3 lightDir = frame_.lightDir;
    const Color lightColour = frame_.lightColour;
    const int shadowSize = frame_.shadowSize;
    glUniformMatrix4fv(lit.uniform("uViewProj"), 1, GL_FALSE, frame_.viewProj.data());
    glUniformMatrix4fv(lit.uniform("uLightViewProj"), 1, GL_FALSE, frame_.lightViewProj.data());
    glUniform3f(lit.uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(lit.uniform("uLightColor"), lightColour.r, lightColour.g, lightColour.b);
    const Vec3 ambientSky = linear(0.25f + 0.3f * bg.r, 0.25f + 0.3f * bg.g, 0.28f + 0.3f * bg.b);
    const Vec3 ambientGround = linear(0.24f, 0.22f, 0.2f);
    glUniform3f(lit.uniform("uAmbientSky"), ambientSky.x, ambientSky.y, ambientSky.z);
    glUniform3f(lit.uniform("uAmbientGround"), ambientGround.x, ambientGround.y, ambientGround.z);
    glUniform3f(lit.uniform("uCameraPos"), view.position.x, view.position.y, view.position.z);
    glUniform3f(lit.uniform("uFogColor"), horizonLinear_.x, horizonLinear_.y, horizonLinear_.z);
    glUniform3f(lit.uniform("uSkyZenith"), zenithLinear_.x, zenithLinear_.y, zenithLinear_.z);
    glUniform3f(lit.uniform("uGroundColor"), groundLinear_.x, groundLinear_.y, groundLinear_.z);
    glUniform1f(lit.uniform("uGlow"), frame_.glow ? 1.0f : 0.0f);
    glUniform2f(lit.uniform("uFog"), view.farClip * 0.12f, view.farClip * 0.95f);
    glUniform1f(lit.uniform("uShadowTexel"), shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f);
    glUniform1i(lit.uniform("uShadowMap"), 0);
    glUniform1i(lit.uniform("uTexture"), 1);
    glUniform1i(lit.uniform("uEnvProbe"), 2);
    glUniform1f(lit.uniform("uEnvLevels"), frame_.envLevels);
    glUniform1f(lit.uniform("uEnvScale"), kEnvProbeRange);
    glUniform1f(lit.uniform("uOutputScale"), frame_.outputScale);
    glUniform1f(lit.uniform("uEmissionGain"), frame_.emissionGain);
}

void LitPass::drawOpaque(std::vector<DrawItem>& visible, SceneMeshes& meshes) {
    const ViewPose& view = *frame_.view;
    const int shadowSize = frame_.shadowSize;
    // Each shape's program: its shadow look-ups near the eye, one where a shadow map texel is
    // about a pixel on screen and none where the shadow map does not reach.
    nearProgram_ = shadowSize == 0 ? 0 : shadowTaps(frame_.qualityLevel) == 1 ? 1 : 2;
    const auto shadowPlanes = frustumPlanes(frame_.lightViewProj);
    const float oneTapBeyond = shadowSize == 0 ? 0.0f
                                               : 2.0f * frame_.shadowRadius / static_cast<float>(shadowSize) /
                                                     (kOneTapTexelPixels * frame_.pixelAngle);
    if (shadowSize > 0)
        for (DrawItem& item : visible) {
            const DrawInstance& d = *item.d;
            if (!insideAll(shadowPlanes, d.centre, d.radius, 4)) item.program = 3;
            else if (distance(d.centre, view.position) - d.radius > oneTapBeyond) item.program = 1;
            else item.program = nearProgram_;
            // Matte shapes (walls, roads, most of a city) mirror too little to pay for the probe's
            // look-up: the same taps without reflections.
            if (d.smoothness < kMatteBelow && d.metallic < 0.5f) item.program = item.program == 3 ? 0 : item.program + 3;
        }
    // Near to far, so that the depth test rejects hidden pixels before they are shaded: drawn by
    // mesh instead, a city frame shaded 1.6 screens of pixels, near to far 1.05. By program
    // first, nearest (and dearest) first; neighbours of one mesh still share an instanced call.
    // The textured ground comes last, as what stands on it hides most of it; its pieces go by
    // texture, so that where two lie in one plane the same one always shows.
    std::sort(visible.begin(), visible.end(), [eye = view.position](const DrawItem& a, const DrawItem& b) {
        // By lit_ index: four taps, one, beyond the map; the shiny before the matte.
        constexpr int kNearRank[kPrograms] = {5, 2, 0, 4, 3, 1};
        const bool groundA = a.ground && a.texture != 0, groundB = b.ground && b.texture != 0;
        if (groundA != groundB) return groundB;
        if (groundA && a.texture != b.texture) return a.texture < b.texture;
        if (a.program != b.program) return kNearRank[a.program] < kNearRank[b.program];
        if (groundA && a.mesh != b.mesh) return a.mesh < b.mesh;
        Vec3 da = a.d->centre - eye, db = b.d->centre - eye;
        return dot(da, da) < dot(db, db);
    });
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame_.shadowMap);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureArray_);
    if (textureArray_ && arrayFilterLevel_ != frame_.qualityLevel) {
        // The lowest level reads one mip level a pixel instead of blending two.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                        frame_.qualityLevel <= 0 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        arrayFilterLevel_ = frame_.qualityLevel;
    }
    meshes.uploadInstances(visible, instanceVbo_);
    for (size_t i = 0; i < visible.size();) {
        size_t j = i;
        const bool textured = visible[i].texture != 0;
        while (j < visible.size() && visible[j].program == visible[i].program && (visible[j].texture != 0) == textured) ++j;
        prepare(static_cast<size_t>(visible[i].program), textured ? 1 : 0);
        meshes.drawGroups(visible, instanceVbo_, true, i, j);
        i = j;
    }
    glFlush();   // the drawing threads finish the opaque scene while the rest is put together
    meshes.flushed();
}

void LitPass::drawSky() {
    const ViewPose& view = *frame_.view;
    const Vec3 lightDir = frame_.lightDir;
    const Color lightColour = frame_.lightColour;
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    sky_.use();
    const float ty = std::tan(view.fieldOfView * 0.00872665f), tx = ty * frame_.aspect;
    Vec3 f = rotate(view.rotation, {0, 0, 1}), rgt = rotate(view.rotation, {1, 0, 0}) * tx,
         up = rotate(view.rotation, {0, 1, 0}) * ty;
    if (frame_.cubeFace) {
        f = frame_.skyForward;
        rgt = frame_.skyRight;
        up = frame_.skyUp;
    }
    glUniform3f(sky_.uniform("uForward"), f.x, f.y, f.z);
    glUniform3f(sky_.uniform("uRight"), rgt.x, rgt.y, rgt.z);
    glUniform3f(sky_.uniform("uUp"), up.x, up.y, up.z);
    glUniform3f(sky_.uniform("uSkyZenith"), zenithLinear_.x, zenithLinear_.y, zenithLinear_.z);
    glUniform3f(sky_.uniform("uHorizon"), horizonLinear_.x, horizonLinear_.y, horizonLinear_.z);
    glUniform3f(sky_.uniform("uGroundColor"), groundLinear_.x, groundLinear_.y, groundLinear_.z);
    glUniform1f(sky_.uniform("uGlow"), frame_.glow ? 1.0f : 0.0f);
    // Clouds under an open sky: a bright background is one; a dark one (the garage) is a room.
    glUniform1f(sky_.uniform("uCloudiness"), std::clamp((bgLight_ - 0.45f) * 2.5f, 0.0f, 1.0f));
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, clouds_);
    glUniform3f(sky_.uniform("uSunDir"), -lightDir.x, -lightDir.y, -lightDir.z);
    glUniform3f(sky_.uniform("uSunColor"), lightColour.r * bgLight_, lightColour.g * bgLight_, lightColour.b * bgLight_);
    glUniform1f(sky_.uniform("uOutputScale"), frame_.outputScale);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
}

void LitPass::drawSeeThrough(std::vector<DrawItem>& transparent, SceneMeshes& meshes) {
    if (transparent.empty()) return;
    const Vec3 eye = frame_.view->position;
    std::sort(transparent.begin(), transparent.end(), [&](const DrawItem& a, const DrawItem& b) {
        return distance(a.d->centre, eye) > distance(b.d->centre, eye);
    });
    glEnable(GL_BLEND);
    // The glow of what lies behind (kept in the target's alpha) shows through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    prepare(static_cast<size_t>(nearProgram_), 0);   // the sky's program is the one in use
    glUniform1f(lit_[static_cast<size_t>(nearProgram_)][0].uniform("uGlow"), 0.0f);
    meshes.uploadInstances(transparent, transparentVbo_);
    meshes.drawEach(transparent, transparentVbo_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace tv::front
