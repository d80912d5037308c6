#include "front/env_probe_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace tv::front {

namespace {

constexpr float kProbeHeight = 0.8f;        // metres above the car's origin: about the middle of its body
constexpr float kEmissionGain = 20.0f;      // lamps and light strips, this many times brighter than white
constexpr float kProbeFar = 250.0f;         // metres the probe sees at most
constexpr float kModelPixels = 1.0f;        // texels a model's simplified outline may stray by
constexpr float kSmallestTexels = 1.5f;     // texels across under which a shape is left out

// Each face of a cube map: the direction its middle looks along and those its texel columns
// and rows run along (the cube map's own layout).
struct Face {
    Vec3 forward, right, up;
};
constexpr std::array<Face, 6> kFaces = {{
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
}};

// Where the probe belongs: at the player's car (the first car when none is the player's), else
// where the camera stands.
Vec3 probePlace(const SceneSnapshot& scene, Vec3 eye) {
    const CarView* car = nullptr;
    for (const CarView& c : scene.cars)
        if (c.object && c.object->tag() == "Player") car = &c;
    if (!car && !scene.cars.empty()) car = &scene.cars.front();
    return car ? car->position + Vec3{0, kProbeHeight, 0} : eye;
}

// A face's view-projection: world directions to the face's texels, 90 degrees each way.
Mat4 faceViewProj(const Face& f, Vec3 at, float nearClip, float farClip) {
    Mat4 v;
    const Vec3 rows[3] = {f.right, f.up, f.forward * -1.0f};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = rows[r].x;
        v.at(r, 1) = rows[r].y;
        v.at(r, 2) = rows[r].z;
        v.at(r, 3) = -dot(rows[r], at);
    }
    return perspective(90.0f, 1.0f, nearClip, farClip) * v;
}

} // namespace

int envProbeSize(int qualityLevel) { return qualityLevel <= 0 ? 0 : qualityLevel == 1 ? 32 : 128; }

float envProbeRefreshMetres(int qualityLevel) { return qualityLevel >= 2 ? 40.0f : 0.0f; }

EnvProbePass::~EnvProbePass() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &cube_);
}

void EnvProbePass::ensureSize(int size) {
    if (size == size_) return;
    size_ = size;
    fresh_ = false;
    nextFace_ = 6;
    waitFrames_ = 1;
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &cube_);
    fbo_ = depth_ = cube_ = 0;
    levels_ = 0.0f;
    if (size <= 0) return;
    int levels = 1;
    while ((size >> levels) > 0) ++levels;
    levels_ = static_cast<float>(levels - 1);
    glGenTextures(1, &cube_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube_);
    // Ten bits a channel: the stored light is a 24th of its value, so that lamps keep their
    // brightness in the paint.
    for (int level = 0; level < levels; ++level)
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), level, GL_RGB10_A2, std::max(size >> level, 1),
                         std::max(size >> level, 1), 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, nullptr);
    // One level a look-up: the level follows a material's roughness, the same all over a shape.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glSeamlessCubeMaps();   // filtering across the faces' seams
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void EnvProbePass::update(const SceneSnapshot& scene, const LitFrame& frame, int qualityLevel, LitPass& lit,
                          SceneMeshes& meshes) {
    ensureSize(envProbeSize(qualityLevel));
    if (size_ <= 0) return;
    const Vec3 place = probePlace(scene, frame.view->position);
    int first = 0, end = 0;
    if (!fresh_) {
        // A new scene: a face a frame from its second frame on (its first frame, which reads the
        // scene's models and textures, is left alone), the probe in use once all six are drawn.
        if (waitFrames_ > 0) {
            --waitFrames_;
            return;
        }
        if (nextFace_ >= 6) {
            nextFace_ = 0;
            takingAt_ = place;
        }
        first = nextFace_;
        end = nextFace_ + 1;
    } else if (nextFace_ < 6) {
        first = nextFace_;
        end = nextFace_ + 1;
    } else if (const float far = envProbeRefreshMetres(qualityLevel); far > 0.0f && distance(place, takenAt_) > far) {
        takingAt_ = place;
        first = 0;
        end = 1;
    }
    if (first == end) return;
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    for (int face = first; face < end; ++face) drawFace(face, scene, frame, lit, meshes);
    nextFace_ = end;
    if (end == 6) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube_);
        glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        takenAt_ = takingAt_;
        fresh_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void EnvProbePass::drawFace(int face, const SceneSnapshot& scene, const LitFrame& frame, LitPass& lit, SceneMeshes& meshes) {
    const Face& f = kFaces[static_cast<size_t>(face)];
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                           cube_, 0);
    ViewPose view = *frame.view;
    view.position = takingAt_;
    view.nearClip = 0.1f;
    view.farClip = std::min(frame.view->farClip, kProbeFar);
    view.fieldOfView = 90.0f;
    LitFrame faceFrame = frame;
    faceFrame.view = &view;
    faceFrame.viewProj = faceViewProj(f, takingAt_, view.nearClip, view.farClip);
    faceFrame.shadowMap = 0;
    faceFrame.shadowSize = 0;   // the plain program: no shadow look-ups and no probe of its own
    faceFrame.pixelAngle = 2.0f / static_cast<float>(size_);
    faceFrame.aspect = 1.0f;
    faceFrame.envProbe = 0;
    faceFrame.cubeFace = true;
    faceFrame.skyForward = f.forward;
    faceFrame.skyRight = f.right;
    faceFrame.skyUp = f.up;
    faceFrame.outputScale = 1.0f / kEnvProbeRange;
    faceFrame.emissionGain = kEmissionGain;
    const auto planes = frustumPlanes(faceFrame.viewProj);
    const float pixelAngle = faceFrame.pixelAngle;
    items_.clear();
    // What stands still, opaque and big enough to see; the cars (the player's own among them)
    // move on and are left out.
    for (const DrawInstance& d : scene.instances) {
        if (d.moves || d.color.a < 0.99f || !insideAll(planes, d.centre, d.radius, 6)) continue;
        const Vec3 to = d.centre - view.position;
        const float far2 = dot(to, to);
        if (4.0f * d.radius * d.radius < kSmallestTexels * kSmallestTexels * pixelAngle * pixelAngle * far2) continue;
        const int mesh = d.mesh >= 0 ? meshes.modelMesh(d, kModelPixels * pixelAngle * std::sqrt(far2))
                                     : shapeMesh(d, view.position, kCoarseBelow);
        items_.push_back({&d, mesh, lit.textureLayer(d.texture, meshes.models()), liesFlatOnTheGround(d)});
    }
    lit.begin(faceFrame, size_, size_);   // the sky covers what nothing else does
    lit.drawOpaque(items_, meshes);
    lit.drawSky();
    ++facesDrawn_;
}

} // namespace tv::front
