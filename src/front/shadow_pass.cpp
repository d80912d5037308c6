#include "front/shadow_pass.h"

#include <algorithm>
#include <cmath>

#include "front/shaders.h"

namespace tv::front {

namespace {

constexpr float kShadowReach = 4.0f;   // metres a moving thing's shadow reaches past it

} // namespace

int shadowMapSize(int qualityLevel) { return qualityLevel <= 0 ? 0 : qualityLevel == 1 ? 1024 : 2048; }
int shadowTaps(int qualityLevel) { return qualityLevel <= 0 ? 0 : 4; }

ShadowPass::~ShadowPass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &stillFbo_);
    glDeleteTextures(1, &stillTex_);
}

bool ShadowPass::init(std::string& error) {
    if (!depth_.build("shadow", kDepthVs, kDepthFs, error)) return false;
    glGenBuffers(1, &vbo_);
    return true;
}

void ShadowPass::ensureSize(int size) {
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
// What stands still is drawn once into a map of its own; each frame that map's copy under the
// moving things of the last frame is restored and the moving things are drawn over it. A thing
// counts as still once its placement has not changed for kStillFrames frames; things of cars
// always move. The still map covers more than the view needs and follows the view in steps.
Mat4 ShadowPass::draw(const SceneSnapshot& scene, const ViewPose& view, const std::array<Plane, 6>& viewPlanes,
                       const GraphicsSettings& settings, Vec3 lightDir, int size, GLuint target, SceneMeshes& meshes) {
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
        return d.mesh >= 0 ? meshes.modelMesh(d, 0.5f * texelMetres, true) : shapeMesh(d, view.position, kCoarseBelow * 3.0f);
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
    auto byMesh = [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; };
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
        meshes.uploadInstances(stillCasters_, vbo_);
        meshes.drawGroups(stillCasters_, vbo_, false);
        copyRect(0, 0, size, size);
        stillValid_ = true;
        ++stillBuilds_;
    } else if (dirty_[2] > dirty_[0] && dirty_[3] > dirty_[1]) {
        copyRect(dirty_[0], dirty_[1], dirty_[2] - dirty_[0], dirty_[3] - dirty_[1]);
    }
    // The moving things, and the texels they cover (restored from the still map next frame).
    dirty_ = {size, size, 0, 0};
    const float texelsPerMetre = static_cast<float>(size) / (2.0f * stillRadius_);
    for (const DrawItem& item : casters_) {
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
        meshes.uploadInstances(casters_, vbo_);
        meshes.drawGroups(casters_, vbo_, false);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return stillViewProj_;
}
// Copies a rectangle of texels of the still map into the map the scene is lit with.
void ShadowPass::copyRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (glCopyTexels(stillTex_, shadowTex_, x, y, w, h)) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
}
} // namespace tv::front
