// Where the 3D view is drawn and how it reaches the window: at the lowest quality straight into
// the window (or a plain target scaled up onto it), above it into an offscreen target whose
// edges a filter smooths as it is scaled onto the window, and at the highest with a bloom: what
// glows (the alpha of the target) is blurred at half, quarter and eighth size and added then.
#pragma once
#include "front/gl.h"

#include <array>
#include <string>

#include "front/gl_program.h"

namespace tv::front {

/// How the view's edges are smoothed.
enum class EdgeSmoothing { None, Filter };

class PostPass {
public:
    PostPass() = default;
    PostPass(const PostPass&) = delete;
    PostPass& operator=(const PostPass&) = delete;
    ~PostPass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Binds the framebuffer the 3D view is drawn into at width x height for a window of
    /// windowWidth x windowHeight at the quality level.
    void begin(int width, int height, int windowWidth, int windowHeight, int qualityLevel);
    /// True when the bound target's alpha takes the glow of lights and glints.
    bool glow() const { return bloom_; }
    /// Resolves the view, adds the bloom and scales it onto the window; leaves the window's framebuffer bound.
    void finish();
    /// The smoothing a quality level gets.
    static EdgeSmoothing smoothingFor(int qualityLevel);

private:
    struct Target {
        GLuint fbo = 0, colour = 0, depth = 0;   // colour: a texture; depth: a renderbuffer
        int width = 0, height = 0;
    };
    void ensure(Target& t, int width, int height, bool withDepth);
    void release(Target& t);
    void drawTo(const Target* t, int width, int height);
    Target scene_, half_, quarter_, eighth_;
    GlProgram down_, up_;
    std::array<GlProgram, 4> final_;   // [filter * 2 + bloom]
    GLuint vao_ = 0;
    int width_ = 0, height_ = 0, windowWidth_ = 0, windowHeight_ = 0;
    EdgeSmoothing smoothing_ = EdgeSmoothing::None;
    bool bloom_ = false, offscreen_ = false;
};

} // namespace tv::front
