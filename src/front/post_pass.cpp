#include "front/post_pass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/app.h"

namespace tv::front {

namespace {

// One triangle over the whole target; vUv runs 0..1 across it.
const char* const kFullScreenVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// A quarter of the pixels from four bilinear look-ups, each the mean of a 2 x 2 block: a 4 x 4
// box. From the view itself it keeps only what glows (the colour times the alpha).
const char* const kDownFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;      // the source's texel
uniform float uExtract;   // 1: the colour weighed by the glow in the alpha
out vec4 fragColor;
void main() {
    vec4 a = texture(uSource, vUv + vec2(-uTexel.x, -uTexel.y));
    vec4 b = texture(uSource, vUv + vec2(uTexel.x, -uTexel.y));
    vec4 c = texture(uSource, vUv + vec2(-uTexel.x, uTexel.y));
    vec4 d = texture(uSource, vUv + vec2(uTexel.x, uTexel.y));
    vec3 plain = a.rgb + b.rgb + c.rgb + d.rgb;
    vec3 glowing = a.rgb * a.a + b.rgb * b.a + c.rgb * c.a + d.rgb * d.a;
    fragColor = vec4(mix(plain, glowing, uExtract) * 0.25, 1.0);
}
)";

// The view scaled onto the window with the three bloom levels added, wider ones weaker.
const char* const kCompositeFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uHalf;
uniform sampler2D uQuarter;
uniform sampler2D uEighth;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 bloom = texture(uHalf, vUv).rgb * 0.55 + texture(uQuarter, vUv).rgb * 0.65 + texture(uEighth, vUv).rgb * 0.8;
    fragColor = vec4(c + bloom * (1.0 - c * 0.5), 1.0);
}
)";

// Edges found by the brightness of the four diagonal neighbours and blurred along themselves.
const char* const kFilterFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 nw = texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb;
    vec3 ne = texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb;
    vec3 sw = texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb;
    vec3 se = texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb;
    vec3 m = texture(uScene, vUv).rgb;
    float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se), lm = luma(m);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir / 6.0).rgb + texture(uScene, vUv + dir / 6.0).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lb = luma(b);
    fragColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

} // namespace

PostPass::~PostPass() {
    for (Target* t : {&msaa_, &scene_, &half_, &quarter_, &eighth_}) release(*t);
    glDeleteVertexArrays(1, &vao_);
}

bool PostPass::init(std::string& error) {
    if (!down_.build("bloom", kFullScreenVs, kDownFs, error) || !composite_.build("composite", kFullScreenVs, kCompositeFs, error) ||
        !filter_.build("edge filter", kFullScreenVs, kFilterFs, error))
        return false;
    glGenVertexArrays(1, &vao_);
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples_ = std::min(most, 4);
    if (samples_ < 2) samples_ = 0;
    composite_.use();
    glUniform1i(composite_.uniform("uScene"), 0);
    glUniform1i(composite_.uniform("uHalf"), 1);
    glUniform1i(composite_.uniform("uQuarter"), 2);
    glUniform1i(composite_.uniform("uEighth"), 3);
    filter_.use();
    glUniform1i(filter_.uniform("uScene"), 0);
    down_.use();
    glUniform1i(down_.uniform("uSource"), 0);
    glUseProgram(0);
    return true;
}

EdgeSmoothing PostPass::smoothingFor(int qualityLevel) const {
    if (qualityLevel <= 0) return EdgeSmoothing::None;
    if (const char* forced = std::getenv("TORVALINE_EDGE_SMOOTHING")) {
        if (!std::strcmp(forced, "filter")) return EdgeSmoothing::Filter;
        if (!std::strcmp(forced, "msaa") && samples_ > 0) return EdgeSmoothing::Multisample;
    }
    return EdgeSmoothing::None;
}

void PostPass::release(Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    if (glIsRenderbuffer(t.colour)) glDeleteRenderbuffers(1, &t.colour);
    else glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// A target of the size: multisampled renderbuffers (samples > 0) or a linearly filtered texture
// with a depth renderbuffer when asked for.
void PostPass::ensure(Target& t, int width, int height, int samples, bool withDepth) {
    if (t.fbo && t.width == width && t.height == height) return;
    release(t);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (samples > 0) {
        glGenRenderbuffers(1, &t.colour);
        glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
    } else {
        glGenTextures(1, &t.colour);
        glBindTexture(GL_TEXTURE_2D, t.colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    }
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) logLine("render: an offscreen target is incomplete");
    t.width = width;
    t.height = height;
}

void PostPass::begin(int width, int height, int windowWidth, int windowHeight, int qualityLevel) {
    width_ = width;
    height_ = height;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    smoothing_ = smoothingFor(qualityLevel);
    bloom_ = qualityLevel >= 2 && std::getenv("TORVALINE_BLOOM");
    const bool scaled = width != windowWidth || height != windowHeight;
    offscreen_ = scaled || smoothing_ != EdgeSmoothing::None || bloom_;
    if (!offscreen_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    ensure(scene_, width, height, 0, smoothing_ != EdgeSmoothing::Multisample);
    if (smoothing_ == EdgeSmoothing::Multisample) ensure(msaa_, width, height, samples_, true);
    if (bloom_) {
        ensure(half_, std::max(width / 2, 1), std::max(height / 2, 1), 0, false);
        ensure(quarter_, std::max(width / 4, 1), std::max(height / 4, 1), 0, false);
        ensure(eighth_, std::max(width / 8, 1), std::max(height / 8, 1), 0, false);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, smoothing_ == EdgeSmoothing::Multisample ? msaa_.fbo : scene_.fbo);
}

void PostPass::drawTo(const Target* t, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, t ? t->fbo : 0);
    glViewport(0, 0, width, height);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void PostPass::finish() {
    if (!offscreen_) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (smoothing_ == EdgeSmoothing::Multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (!bloom_ && smoothing_ != EdgeSmoothing::Filter) {
        // The plain or resolved view copied onto the window: a whole multiple (the half size of
        // the lowest quality) by repeating pixels, which costs the software rasterizer much less
        // than filtering.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool wholeMultiple = windowWidth_ % width_ == 0 && windowHeight_ % height_ == 0;
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth_, windowHeight_, GL_COLOR_BUFFER_BIT,
                          wholeMultiple ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    if (bloom_) {
        down_.use();
        const Target* from = &scene_;
        float extract = 1.0f;
        for (Target* to : {&half_, &quarter_, &eighth_}) {
            glBindTexture(GL_TEXTURE_2D, from->colour);
            glUniform2f(down_.uniform("uTexel"), 1.0f / static_cast<float>(from->width), 1.0f / static_cast<float>(from->height));
            glUniform1f(down_.uniform("uExtract"), extract);
            drawTo(to, to->width, to->height);
            from = to;
            extract = 0.0f;
        }
        composite_.use();
        const Target* levels[] = {&scene_, &half_, &quarter_, &eighth_};
        for (int i = 3; i >= 0; --i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, levels[i]->colour);
        }
    } else {
        filter_.use();
        glBindTexture(GL_TEXTURE_2D, scene_.colour);
        glUniform2f(filter_.uniform("uTexel"), 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
    }
    drawTo(nullptr, windowWidth_, windowHeight_);
    for (int i = 3; i >= 0; --i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace tv::front
