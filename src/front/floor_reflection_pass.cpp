/*
 * Mirrors the moving shapes in a polished floor, in two steps. drawMirrored picks the floor, flips
 * the shapes through its plane and draws them into a small picture of its own; blendOverFloor then
 * lays that picture over the floor's top in the bound framebuffer, tested against the depth there.
 * The two share floor_, floorY_, box_ and the picture, and a null floor_ means there is nothing to
 * blend. floor_ points into the caller's draw list data, so those instances must stay alive and in
 * place until the blend is done.
 */
#include "front/floor_reflection_pass.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tv::front {

namespace {

// The mirrored shapes, lit by the mirrored sun (the same light on the same faces); alpha is the
// reflection's strength, fading with the depth under the floor.
const char* kMirroredVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
flat out vec4 vColor;
flat out vec3 vEmission;
void main() {
    mat4 model = mat4(iM0, iM1, iM2, iM3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(model) * aNormal;
    vColor = iColor;
    vEmission = iEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

// The strength falls with the square of the fade: 0.8 m under the floor fade is 0.5 and a is 0.25,
// and from 1.6 m it is 0. A glowing shape keeps up to 0.55 at any depth, so lamps still show where
// the body has faded out.
const char* kMirroredFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec3 vEmission;
uniform vec3 uLightDir;     // mirrored
uniform vec3 uLightColor;
uniform float uFloorY;
out vec4 fragColor;
void main() {
    float depth = uFloorY - vWorld.y;
    if (depth < 0.0) discard;   // what stands below the floor is not mirrored
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 colour = vColor.rgb * (vec3(0.3) + uLightColor * ndl * 0.8) + vEmission;
    float glow = min(dot(vEmission, vec3(0.33)) * 2.0, 1.0);
    float fade = clamp(1.0 - depth / 1.6, 0.0, 1.0);
    float a = max(fade * fade, glow * 0.55) * vColor.a;
    fragColor = vec4(colour * a, a);   // premultiplied: the blur averages what covers a texel
}
)";

// The floor's top: the mirrored picture, blurred by its size, stronger at grazing angles.
const char* kBlendVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
out vec3 vWorld;
void main() {
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The picture is premultiplied and the blend multiplies by alpha again, so the colour is divided
// by its alpha first: a texel of (0.2, 0.1, 0, 0.5) gives the colour (0.4, 0.2, 0). Seen straight
// down graze is 0 and the strength is 0.55 * 0.55, about 0.30; at a grazing angle it nears the
// full 0.55.
const char* kBlendFs = R"(#version 330 core
in vec3 vWorld;
uniform sampler2D uMirrored;
uniform vec2 uScreen;       // the framebuffer's size
uniform vec3 uEye;
uniform float uStrength;
out vec4 fragColor;
void main() {
    vec2 uv = gl_FragCoord.xy / uScreen;
    // one bilinear tap of the quarter-size picture: four of its texels, sixteen pixels of the screen's
    vec4 c = texture(uMirrored, uv);
    vec3 v = normalize(uEye - vWorld);
    float graze = 1.0 - v.y;
    float strength = uStrength * (0.55 + 0.45 * graze * graze);
    if (c.a <= 0.002) discard;
    fragColor = vec4(c.rgb / max(c.a, 0.002), c.a * strength);
}
)";

constexpr int kShrink = 4;           // the mirrored picture's size: the screen's over this
constexpr float kPolished = 0.9f;     // smoothness from which a floor mirrors
constexpr float kWideFloor = 4.0f;    // metres: a floor is at least this big round
constexpr float kLift = 0.02f;        // metres the blended top stands over the floor (over a turntable on it)
constexpr float kStrength = 0.55f;    // the reflection's share at grazing angles (0.55 of it looking straight down)

// The world height of a unit cube under this model matrix: each of its three edges adds the size
// of its y part. A level box 0.2 high gives 0.2, so its top is 0.1 above its centre.
float extentY(const DrawInstance& d) {
    return std::fabs(d.model.at(1, 0)) + std::fabs(d.model.at(1, 1)) + std::fabs(d.model.at(1, 2));
}

// The cars: the room's lights show in their paint, and mirroring them too would spread the
// work over the whole floor.
bool mirrors(const DrawInstance& d) { return d.moves; }

// The pixels (x0, y0, x1, y1) a ball covers on screen, or the whole screen when it reaches the eye's plane.
std::array<int, 4> screenBounds(const Mat4& viewProj, Vec3 c, float r, int width, int height) {
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    // The corners of the cube round the ball, one sign per bit of i: 5 is +x, -y, +z. The cube
    // holds the whole ball, so the bounds can be too wide but not too narrow.
    for (int i = 0; i < 8; ++i) {
        const Vec3 p{c.x + (i & 1 ? r : -r), c.y + (i & 2 ? r : -r), c.z + (i & 4 ? r : -r)};
        const float w = viewProj.at(3, 0) * p.x + viewProj.at(3, 1) * p.y + viewProj.at(3, 2) * p.z + viewProj.at(3, 3);
        // At or behind the eye's plane the division by w would blow up or flip the sides, so no
        // tighter bounds can be had.
        if (w <= 0.05f) return {0, 0, width, height};
        const Vec3 q = transformPoint(viewProj, p);
        x0 = std::min(x0, q.x / w);
        x1 = std::max(x1, q.x / w);
        y0 = std::min(y0, q.y / w);
        y1 = std::max(y1, q.y / w);
    }
    // Clamped before the cast, so a far-off corner cannot overflow the int. On a width of 1280,
    // -0.5 gives 0.25 * 1280 = 320.
    auto px = [](float ndc, int size) { return static_cast<int>(std::clamp((ndc * 0.5f + 0.5f) * static_cast<float>(size), 0.0f, static_cast<float>(size))); };
    // The upper bounds are exclusive and the cast rounds down, hence the one more.
    return {px(x0, width), px(y0, height), px(x1, width) + 1, px(y1, height) + 1};
}

} // namespace

// GL ignores the name 0, so this also holds when init failed or no picture was ever needed. The GL
// context must still be current.
FloorReflectionPass::~FloorReflectionPass() {
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

bool FloorReflectionPass::init(std::string& error) {
    // A failure returns before any buffer is made, with the second program not tried if the first
    // one failed. The picture's texture and framebuffer wait for ensureTarget, which knows the
    // size.
    if (!mirrored_.build("floor reflection", kMirroredVs, kMirroredFs, error) ||
        !blend_.build("floor reflection blend", kBlendVs, kBlendFs, error))
        return false;
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return true;
}

// Makes the picture's storage on first use and again only when the size changes, keeping the same
// GL names. When it does so it leaves fbo_ bound, so the caller must have noted the earlier
// binding beforehand.
void FloorReflectionPass::ensureTarget(int width, int height) {
    if (fbo_ && width == targetWidth_ && height == targetHeight_) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &colour_);
        glGenRenderbuffers(1, &depth_);
    }
    targetWidth_ = width;
    targetHeight_ = height;
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has no mip levels, and the default minifying filter would need them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void FloorReflectionPass::drawMirrored(const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& seeThrough,
                                       const LitFrame& frame, SceneMeshes& meshes, int width, int height) {
    drawn_ = 0;
    // Cleared before the first early return, so that the blend cannot use an older frame's floor.
    floor_ = nullptr;
    if (frame.qualityLevel < 1 || !frame.view || width < 4 || height < 4) return;
    // The polished floor: the widest one drawn.
    const DrawInstance* floor = nullptr;
    for (const DrawItem& item : opaque) {
        const DrawInstance& d = *item.d;
        // Only a plain box will do, since the blend covers the floor with the top face of a unit
        // box.
        if (d.mesh >= 0 || d.shape != tv::Shape::Box || d.smoothness < kPolished || !item.ground || d.radius < kWideFloor)
            continue;
        if (!floor || d.radius > floor->radius) floor = &d;
    }
    if (!floor) return;
    const float floorY = floor->centre.y + 0.5f * extentY(*floor);
    floorY_ = floorY;

    // What stands over it, mirrored in its plane: y' = 2 floorY - y.
    Mat4 mirror;
    // With the floor at 0.1, a point at 0.9 goes to 0.2 - 0.9 = -0.7: 0.8 above becomes 0.8 below.
    mirror.at(1, 1) = -1.0f;
    mirror.at(1, 3) = 2.0f * floorY;
    // The copies are all made before any pointer to them is taken, because a growing vector moves
    // its elements and would leave items_ dangling. The second loop walks the same lists with the
    // same test, so k meets the copies in order; a change to one test must be made in the other
    // too.
    instances_.clear();
    for (const auto* list : {&opaque, &seeThrough})
        for (const DrawItem& item : *list)
            if (mirrors(*item.d) && item.d->centre.y + item.d->radius > floorY) instances_.push_back(*item.d);
    if (instances_.empty()) return;
    items_.clear();
    size_t k = 0;
    for (const auto* list : {&opaque, &seeThrough})
        for (const DrawItem& item : *list)
            if (mirrors(*item.d) && item.d->centre.y + item.d->radius > floorY) {
                DrawInstance& d = instances_[k++];
                // Only the matrix is mirrored. The copy's centre keeps its real place, which is
                // why the screen bounds below mirror it themselves.
                d.model = mirror * d.model;
                DrawItem copy = item;
                copy.d = &d;
                items_.push_back(copy);
            }
    std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
    drawn_ = static_cast<int>(items_.size());
    // Only where the mirrored shapes fall on screen is drawn (at both sizes), a few pixels more.
    std::array<int, 4> box{width, height, 0, 0};
    // Starts inside out, so the first shape's bounds replace it and the later ones widen it.
    for (const DrawInstance& d : instances_) {
        const auto b = screenBounds(frame.viewProj, {d.centre.x, 2.0f * floorY - d.centre.y, d.centre.z}, d.radius, width, height);
        box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
    }
    box = {std::max(box[0] - 6, 0), std::max(box[1] - 6, 0), std::min(box[2] + 6, width), std::min(box[3] + 6, height)};
    if (box[2] <= box[0] || box[3] <= box[1]) return;
    box_ = box;
    floor_ = floor;

    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const int w = std::max(width / kShrink, 1), h = std::max(height / kShrink, 1);
    ensureTarget(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w, h);
    // The scissor limits the clear as well as the drawing. Texels outside the box keep what
    // earlier frames left there, so the blend must stay inside the same box.
    glEnable(GL_SCISSOR_TEST);
    // (a texel more each side: the blend's filter reads the texels round each pixel)
    const int sx = std::max(box[0] / kShrink - 1, 0), sy = std::max(box[1] / kShrink - 1, 0);
    // Pixels 100 to 300 give sx = 25 - 1 = 24 and a width of 75 + 2 - 24 = 53, which is texels 24
    // to 76.
    glScissor(sx, sy, box[2] / kShrink + 2 - sx, box[3] / kShrink + 2 - sy);
    glClearColor(0, 0, 0, 0);
    // glClear leaves the depth alone while depth writes are off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Alpha holds the reflection's strength here and has to be stored as it is, not blended.
    glDisable(GL_BLEND);
    mirrored_.use();
    glUniformMatrix4fv(mirrored_.uniform("uViewProj"), 1, GL_FALSE, frame.viewProj.data());
    // The model matrices flip the normals' y as well, so flipping the light's keeps the angle
    // between the two.
    glUniform3f(mirrored_.uniform("uLightDir"), frame.lightDir.x, -frame.lightDir.y, frame.lightDir.z);
    glUniform3f(mirrored_.uniform("uLightColor"), frame.lightColour.r, frame.lightColour.g, frame.lightColour.b);
    glUniform1f(mirrored_.uniform("uFloorY"), floorY);
    meshes.uploadInstances(items_, instanceVbo_);
    meshes.drawGroups(items_, instanceVbo_, false);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    // The viewport is set rather than restored: the caller is taken to draw over the whole width
    // by height from the corner.
    glViewport(0, 0, width, height);
}

void FloorReflectionPass::blendOverFloor(const LitFrame& frame, int width, int height) {
    if (!floor_ || !frame.view) return;
    const DrawInstance* floor = floor_;
    const float floorY = floorY_;
    const auto& box = box_;
    // Each picture is blended once; another call without a new drawMirrored does nothing.
    floor_ = nullptr;
    // Over the floor's top, where the floor is what the eye sees.
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    float quad[18];
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        const Vec3 p = transformPoint(floor->model, {corners[i][0], 0.5f, corners[i][1]});
        quad[i * 3] = p.x;
        // Only x and z come from the model. The height is the one the shapes were mirrored at,
        // plus the lift that keeps the quad in front of the floor in the depth test.
        quad[i * 3 + 1] = floorY + kLift;
        quad[i * 3 + 2] = p.z;
    }
    blend_.use();
    glUniformMatrix4fv(blend_.uniform("uViewProj"), 1, GL_FALSE, frame.viewProj.data());
    glUniform1i(blend_.uniform("uMirrored"), 0);
    // This must be the full framebuffer's size, as the shader divides pixel positions by it to
    // find the matching place in the smaller picture.
    glUniform2f(blend_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform3f(blend_.uniform("uEye"), frame.view->position.x, frame.view->position.y, frame.view->position.z);
    glUniform1f(blend_.uniform("uStrength"), kStrength);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // Whatever stands in front of the floor hides the reflection, provided the depth test is
    // already on: it is not turned on here.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // Puts back the depth function and depth writes that drawMirrored also sets; culling returns
    // only if it was on before.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace tv::front
