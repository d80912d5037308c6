#include "front/post_pass.h"

#include <algorithm>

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

// A level added onto the next larger one (blended), weighed.
const char* const kUpFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform float uWeight;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSource, vUv).rgb * uWeight, 1.0); }
)";

// The view onto the window, after "#define FILTER n" and "#define BLOOM n". The edge filter:
// two bilinear look-ups half a texel off along the diagonal are the means of the 2 x 2 blocks
// before and after the pixel; where their brightness differs much (an edge, a stair step of
// one) the pixel takes their mean, and flat areas keep their own value. Three look-ups where a
// full edge search takes nine: on a software rasterizer each costs a millisecond or more a
// frame. The bloom (its levels already summed into the half-size one) is added as a screen.
const char* const kFinalFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uTexel;   // the view's texel
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 c = texture(uScene, vUv).rgb;
#if FILTER
    vec3 before = texture(uScene, vUv - 0.5 * uTexel).rgb;
    vec3 after = texture(uScene, vUv + 0.5 * uTexel).rgb;
    float contrast = abs(luma(before) - luma(after));
    c = mix(c, (before + after) * 0.5, clamp(contrast * 5.0 - 0.15, 0.0, 0.85));
#endif
#if BLOOM
    c += texture(uBloom, vUv).rgb * 2.0 * (1.0 - c * 0.5);
#endif
    fragColor = vec4(c, 1.0);
}
)";

} // namespace

PostPass::~PostPass() {
    for (Target* t : {&scene_, &half_, &quarter_, &eighth_}) release(*t);
    glDeleteVertexArrays(1, &vao_);
}

bool PostPass::init(std::string& error) {
    if (!down_.build("bloom", kFullScreenVs, kDownFs, error) || !up_.build("bloom", kFullScreenVs, kUpFs, error)) return false;
    for (int filter = 0; filter < 2; ++filter)
        for (int bloom = 0; bloom < 2; ++bloom) {
            const std::string fs = std::string("#version 330 core\n#define FILTER ") + std::to_string(filter) + "\n#define BLOOM " +
                                   std::to_string(bloom) + "\n" + kFinalFs;
            GlProgram& p = final_[static_cast<size_t>(filter * 2 + bloom)];
            if (!p.build("view onto the window", kFullScreenVs, fs.c_str(), error)) return false;
            p.use();
            glUniform1i(p.uniform("uScene"), 0);
            glUniform1i(p.uniform("uBloom"), 1);
        }
    glGenVertexArrays(1, &vao_);
    up_.use();
    glUniform1i(up_.uniform("uSource"), 0);
    down_.use();
    glUniform1i(down_.uniform("uSource"), 0);
    glUseProgram(0);
    return true;
}

EdgeSmoothing PostPass::smoothingFor(int qualityLevel) {
    // Multisampling is what a GPU would choose; on the software rasterizers this game meets
    // (llvmpipe on the desktop, SwiftShader in a browser without a GPU) an offscreen target of
    // four samples cost three times the frame, a filter a fraction of it: the filter it is.
    return qualityLevel <= 0 ? EdgeSmoothing::None : EdgeSmoothing::Filter;
}

void PostPass::release(Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// A target of the size: a linearly filtered texture, with a depth renderbuffer when asked for.
void PostPass::ensure(Target& t, int width, int height, bool withDepth) {
    if (t.fbo && t.width == width && t.height == height) return;
    release(t);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glGenTextures(1, &t.colour);
        glBindTexture(GL_TEXTURE_2D, t.colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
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
    bloom_ = qualityLevel >= 2;
    const bool scaled = width != windowWidth || height != windowHeight;
    offscreen_ = scaled || smoothing_ != EdgeSmoothing::None || bloom_;
    if (!offscreen_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    ensure(scene_, width, height, true);
    if (bloom_) {
        ensure(half_, std::max(width / 2, 1), std::max(height / 2, 1), false);
        ensure(quarter_, std::max(width / 4, 1), std::max(height / 4, 1), false);
        ensure(eighth_, std::max(width / 8, 1), std::max(height / 8, 1), false);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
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
    if (!bloom_ && smoothing_ != EdgeSmoothing::Filter) {
        // The plain view copied onto the window: a whole multiple (the half size of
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
        // Down to an eighth of the view, then each level added onto the next larger one.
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
        up_.use();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        const float weights[] = {1.1f, 0.9f};   // the eighth onto the quarter, then that onto the half
        Target* const ups[][2] = {{&eighth_, &quarter_}, {&quarter_, &half_}};
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, ups[i][0]->colour);
            glUniform1f(up_.uniform("uWeight"), weights[i]);
            drawTo(ups[i][1], ups[i][1]->width, ups[i][1]->height);
        }
        glDisable(GL_BLEND);
    }
    const GlProgram& last = final_[static_cast<size_t>((smoothing_ == EdgeSmoothing::Filter ? 2 : 0) + (bloom_ ? 1 : 0))];
    last.use();
    glUniform2f(last.uniform("uTexel"), 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom_ ? half_.colour : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.colour);
    drawTo(nullptr, windowWidth_, windowHeight_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace tv::front
