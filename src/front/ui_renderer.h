// Draws the interface over the 3D view: images and tints, texts, buttons with their pressed
// and disabled looks, toggles, sliders, the colour picker, raw images, dashboard controls.
#pragma once
#include "front/gl.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/font.h"
#include "front/gl_program.h"
#include "ui/ui_layout.h"
#include "platform/math.h"

namespace tv {
struct Texture;
class Image;
}

namespace tv::front {

class UiRenderer {
public:
    UiRenderer() = default;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    ~UiRenderer();
    bool init(const Font& font, std::string& error);   ///< needs a current GL context
    /// Draws the nodes (from collectUi with frame) onto a window of width x height pixels;
    /// pressed tells which controls a pointer holds down.
    void render(const std::vector<UiNode>& nodes, const UiScale& frame, int width, int height,
                const std::function<bool(const Object*)>& pressed, const std::string& overlay = {});
    /// Fills a window of width x height pixels with one centred sentence on a dark ground.
    void message(const std::string& utf8, int width, int height);
    /// Where the overlay text (the frame times) is drawn on a window of width x height pixels.
    static PixelRect overlayRect(int width, int height);

private:
    enum Mode { Solid = 0, Glyph = 1, Picture = 2, HsvSquare = 3, HueBar = 4, Disc = 5, Rounded = 6 };
    static constexpr int kModes = 7;
    /// A run of quads drawn by one program with one texture.
    struct Batch {
        GLuint texture = 0;
        Mode mode = Solid;
        size_t first = 0, count = 0;
    };
    void batchFor(Mode mode, GLuint texture);
    void quad(PixelRect r, Color c, Mode mode, float radius = 0.0f, PixelRect uv = {0, 0, 1, 1}, GLuint texture = 0);
    void quadCorners(const Vec3 (&corners)[4], Color c);   // any four corners (x, y), solid
    void disc(float cx, float cy, float radius, float inner, Color c);
    void text(const std::string& utf8, PixelRect r, float px, Color c, int align, bool wrap = true,
              Color outline = {0, 0, 0, 0}, float smallest = 0.0f);
    void glyph(char32_t c, PixelRect r, Color colour);     // one glyph centred in r
    void drawNode(const UiNode& node, float uniform, const std::function<bool(const Object*)>& pressed);
    void drawSprite(const Image& img, const UiNode& node, bool plate, float radius, float shade, float fade, bool chosen);
    void soundToggle(const Image& img, const UiNode& node, bool muted, float radius, float shade, float fade);
    void carSideView(PixelRect r, Color paint, float fade);
    void speaker(float cx, float cy, float s, Color symbol);
    void outline(PixelRect r, float radius, float width, Color c);
    void ring(PixelRect r, Color c, float radius, float width);   // a rounded rectangle's edge, width pixels wide
    void card(PixelRect r, Color tint, float shade, float fade, float u);   // a panel's rounded card
    GLuint pictureFor(const std::string& name);   // a content picture by id, 0 when it cannot be loaded
    void steeringWheel(PixelRect r, float value, Color rim, Color edge);   // edge alpha 0: none
    void flag(int which, PixelRect r, float shade, float alpha);   // 0 Turkish, 1 German, 2 English
    GLuint textureFor(const std::shared_ptr<Texture>& t);
    void flush(int width, int height);

    const Font* font_ = nullptr;
    float smallestText_ = 0.0f;   // no interface text is drawn smaller (pixels)
    bool compact_ = false;        // texts take their compact sizes
    std::array<GlProgram, kModes> programs_;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    std::vector<float> vertices_;
    std::vector<Batch> batches_;
    struct CachedTexture {
        std::weak_ptr<Texture> source;
        GLuint id = 0;
    };
    std::map<const Texture*, CachedTexture> textures_;
    std::map<std::string, GLuint> pictures_;
};

} // namespace tv::front
