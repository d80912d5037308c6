// [SECTION] index: shaders · set-up · primitives · elements · icons · drawing
#include "front/ui_renderer.h"

#include "front/mip_levels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <stb_image.h>

#include "config/config.h"
#include "platform/app.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/web.h"

namespace tv::front {

// [SECTION] shaders

namespace {

// Draws the shown interface elements as coloured, textured or shader-shaped triangles over
// whatever the window already holds. A frame starts in render() or message(), which empty the
// vertex and batch lists; the element, icon and text code then appends quads, and flush() uploads
// everything at once and draws it. Nothing reaches the screen before flush(), and there is no
// depth test, so the order of the calls alone decides what covers what. Each quad carries a mode
// that selects one of the shader programs built by init(), which must have succeeded before any
// drawing. Textures are made on first use, kept in two caches and deleted with the renderer.
constexpr int kVertexFloats = 12;   // position (2), uv (2), colour (4), mode, radius, width, height

// Positions arrive in window pixels with the origin at the top left, and the last line turns them
// into clip space with y flipped. With uScreen at 1280 x 720, (0, 0) becomes (-1, 1) and (640,
// 360) becomes (0, 0).
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The fragment shader after a "#version" line and "#define MODE n": one program a mode, since
// the software rasterizer would run every mode's branch for every pixel of a panel.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uTex;
out vec4 fragColor;
vec3 hsv(float h, float s, float v) {
    vec3 k = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix(vec3(1.0), k, s);
}
void main() {
#if MODE == 0
    fragColor = vColor;
#elif MODE == 1
    fragColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
#elif MODE == 2
    fragColor = texture(uTex, vUv) * vColor;
#elif MODE == 3
    fragColor = vec4(hsv(vColor.r, vUv.x, 1.0 - vUv.y), vColor.a);
#elif MODE == 4
    fragColor = vec4(hsv(vUv.y, 1.0, 1.0), vColor.a);
#elif MODE == 5
    float r = length(vUv * 2.0 - 1.0);
    float aa = max(fwidth(r), 0.001);
    float a = 1.0 - smoothstep(1.0 - aa, 1.0, r);
    if (vParams.y > 0.0) a *= smoothstep(vParams.y - aa, vParams.y, r);
    fragColor = vec4(vColor.rgb, vColor.a * a);
#else
    // A rectangle with rounded corners of radius vParams.y pixels; with vParams.x below 0, only
    // its edge, -vParams.x pixels wide.
    vec2 size = vParams.zw;
    float r = vParams.y;
    vec2 q = abs(vUv * size - size * 0.5) - (size * 0.5 - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float edge = max(-vParams.x, 0.0);
    float inner = mix(1.0, clamp(0.5 + d + edge, 0.0, 1.0), step(0.001, edge));
    fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0) * inner);
#endif
}
)";

// Brightness and opacity are scaled apart, so a pressed or disabled element can darken without
// letting more of the background through. Results are not clamped here.
Color mul(Color c, float rgb, float alpha) { return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * alpha}; }
constexpr Color kAccent{0.18f, 0.72f, 0.36f, 1.0f};
constexpr Color kMenuAccent{0.85f, 0.35f, 0.05f, 1.0f};   // the main menu's (its first button's) orange
// The dark edge of what is drawn straight over the 3D view, as the texts of a drive have.
constexpr Color kOverTheView{0.04f, 0.04f, 0.05f, 0.9f};

// Folds a missing component and a disabled one into the same null, so the drawing code needs a
// single test for both.
template <class T> T* enabled(const Object& o) {
    T* c = o.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// The step through unsigned char matters: std::tolower is undefined for negative values, which a
// plain char holds for bytes above 127 where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// The content's sprites by their exact ids: the symbol each shows, and whether it is a
// dashboard button (a dark plate under a light symbol) or a chosen option's face.
enum class Symbol { None, Lock, Coin, Palette, Music, Sound, Star, Steering, Tilt, TwoArrows, Handbrake, Up, Down,
                    Left, Right, Reset, Repair, Pause, Pedal, FlagTr, FlagDe, FlagEn, Stopwatch };
// For a sprite on a button, selected gives the plate the accent colour, just as a true chosenWhen
// does. Both flags default to false, so the plain entries of the table name only the id and
// symbol.
struct SpriteLook {
    const char* id;
    Symbol symbol;
    bool dashboard = false;
    bool selected = false;
};
// Ids must be written in lower case here, since lookOf() lowers the requested name but not these.
// Where two ids share a symbol, such as the plain and selected control schemes, the flags alone
// make them look different.
constexpr SpriteLook kSprites[] = {
    {"lock", Symbol::Lock},
    {"coin", Symbol::Coin},
    {"palette", Symbol::Palette},
    {"music", Symbol::Music},
    {"sound", Symbol::Sound},
    {"star", Symbol::Star},
    {"steering_wheel", Symbol::Steering},
    {"control_tilt", Symbol::Tilt},
    {"control_tilt_selected", Symbol::Tilt, false, true},
    {"control_wheel", Symbol::Steering},
    {"control_wheel_selected", Symbol::Steering, false, true},
    {"control_buttons", Symbol::TwoArrows},
    {"control_buttons_selected", Symbol::TwoArrows, false, true},
    {"pedal_gas", Symbol::Pedal},
    {"pedal_brake", Symbol::Pedal},
    {"button_handbrake", Symbol::Handbrake, true},
    {"button_gear_up", Symbol::Up, true},
    {"button_gear_down", Symbol::Down, true},
    {"button_left", Symbol::Left, true},
    {"button_right", Symbol::Right, true},
    {"button_reset", Symbol::Reset, true},
    {"button_repair", Symbol::Repair, true},
    {"button_pause", Symbol::Pause, true},
    {"flag_tr", Symbol::FlagTr},
    {"flag_de", Symbol::FlagDe},
    {"flag_en", Symbol::FlagEn},
    {"frame_times", Symbol::Stopwatch},
};

// Gives null for an unknown id. drawSprite() then falls back to Symbol::None, and soundToggle() to
// the music note, so callers must test the result before reading it.
const SpriteLook* lookOf(const std::string& sprite) {
    const std::string id = lower(sprite);
    for (const SpriteLook& look : kSprites)
        if (id == look.id) return &look;
    return nullptr;
}

} // namespace

// [SECTION] set-up

UiRenderer::~UiRenderer() {
    // The OpenGL context the objects were made in must still be current here. Names that are 0,
    // such as the entries kept for pictures that failed to load, are ignored by glDelete calls.
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteTextures(1, &atlas_);
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [name, id] : pictures_) glDeleteTextures(1, &id);
}

// Keeps a pointer to the font, not a copy, so the font must outlive the renderer. Stops at the
// first shader that does not build, with the reason in error; the buffers and the atlas do not
// exist then, and drawing must not be tried.
bool UiRenderer::init(const Font& font, std::string& error) {
    font_ = &font;
    // The program's index is also its MODE, and flush() picks a program by the batch's mode. The
    // numeric values of the Mode enum must therefore stay in step with the branches of the
    // fragment shader; a new mode needs a value, a branch and a larger kModes.
    for (int mode = 0; mode < kModes; ++mode) {
        std::string fs = "#version 330 core\n#define MODE " + std::to_string(mode) + "\n" + kUiFs;
        if (!programs_[static_cast<size_t>(mode)].build("interface", kUiVs, fs.c_str(), error)) return false;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // 12 floats make a stride of 48 bytes. The byte offsets below follow from it: position at 0,
    // uv at 8 (after 2 floats), colour at 16, the four parameters at 32. Changing the vertex
    // layout means changing these, the shader's inputs and each place that appends vertices.
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    glBindVertexArray(0);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The atlas has one byte a pixel, so its rows need not be a multiple of 4 bytes long. With the
    // default alignment of 4, a width of 510 would be read as rows of 512 and the glyphs would
    // come out sheared. The setting is put back once the smaller levels are up too.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.atlas().data());
    // The minifying filter set next reads mip levels. Without a full chain the texture would be
    // incomplete and sample as black, which would make the text vanish.
    uploadMipLevels2D(GL_R8, font.atlas().data(), font.atlasWidth(), font.atlasHeight(), 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

// Gives the OpenGL texture for a picture held in memory, uploading it the first time it is seen.
// The result is 0 for a null, empty or too short picture, and the caller then draws nothing. The
// pixels are read once for each Texture object: while that object lives, later calls return the
// same upload.
GLuint UiRenderer::textureFor(const std::shared_ptr<Texture>& t) {
    // The length check keeps glTexImage2D from reading past the end of the pixels: a 4 x 4 picture
    // needs 64 bytes. Width is widened to size_t first, so the product is not formed in int.
    if (!t || t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
    // Forget the textures whose pictures are gone.
    for (auto it = textures_.begin(); it != textures_.end();) {
        // The cache holds weak references, so it does not keep pictures alive. Sweeping also
        // matters for correctness: the key is an address, and a new Texture may be allocated where
        // a dead one was.
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    auto& cached = textures_[t.get()];
    // The address alone is no proof of identity, so the weak reference must still lead to the very
    // same object before the stored texture is used.
    if (cached.id && cached.source.lock() == t) return cached.id;
    if (!cached.id) glGenTextures(1, &cached.id);
    cached.source = t;
    glBindTexture(GL_TEXTURE_2D, cached.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only level 0 is uploaded here, so the filter must not be a mipmap one; the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return cached.id;
}

// [SECTION] primitives

void UiRenderer::batchFor(Mode mode, GLuint texture) {
    // Only the last batch is considered for merging. Joining an earlier one would save a draw call
    // but move the new quad beneath everything queued since. Texture 0 means the mode samples
    // nothing, so such a quad fits with any texture.
    if (!batches_.empty()) {
        Batch& b = batches_.back();
        if (b.mode == mode && (texture == 0 || b.texture == 0 || b.texture == texture)) {
            // A batch begun without a texture takes on the first real one that joins it.
            if (texture) b.texture = texture;
            return;
        }
    }
    // The start is counted in vertices, not floats: with 240 floats queued the batch begins at
    // vertex 20. This must run before the quad's own vertices are appended, and the caller must
    // raise count by the number it adds.
    batches_.push_back({texture, mode, vertices_.size() / kVertexFloats, 0});
}

// Queues one rectangle as two triangles. The radius has two meanings: corner pixels for a rounded
// rectangle, but the hole's share of the radius for Disc. Rectangles without area are dropped, so
// callers may pass a width that has shrunk to zero, such as the filled part of a slider at its
// minimum.
void UiRenderer::quad(PixelRect r, Color c, Mode mode, float radius, PixelRect uv, GLuint texture) {
    if (r.w <= 0 || r.h <= 0) return;
    // Square-cornered panels stay with the cheapest shader; only those with a radius pay for the
    // distance calculation of Rounded.
    if (mode == Solid && radius > 0.0f) mode = Rounded;
    batchFor(mode, texture);
    const float xs[2] = {r.x, r.x + r.w}, ys[2] = {r.y, r.y + r.h};
    const float us[2] = {uv.x, uv.x + uv.w}, vs[2] = {uv.y, uv.y + uv.h};
    const int order[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    // The mode travels in the first parameter as a number that is not negative. The Rounded shader
    // reads a negative value there as the width of an edge, which is how ring() shares the same
    // program.
    for (auto& k : order)
        vertices_.insert(vertices_.end(), {xs[k[0]], ys[k[1]], us[k[0]], vs[k[1]], c.r, c.g, c.b, c.a,
                                           static_cast<float>(mode), radius, r.w, r.h});
    batches_.back().count += 6;
}

// Draws only the edge of a rounded rectangle, by passing the negated width where quad() passes the
// mode. Several rings and rounded panels in a row can thus share one batch.
void UiRenderer::ring(PixelRect r, Color c, float radius, float width) {
    if (r.w <= 0 || r.h <= 0 || width <= 0) return;
    batchFor(Rounded, 0);
    // Only the border's cells of a three by three grid: the middle, where nothing shows, is not drawn.
    const float band = std::min(std::max(radius, width) + 1.0f, std::min(r.w, r.h) * 0.5f);
    // The band must hold the whole curve and the line, plus a pixel for the soft edge. For a 200 x
    // 100 rectangle with radius 16 and width 1.5 it is 17, which leaves a middle of 166 x 66
    // pixels undrawn. In a small rectangle it stops at half the shorter side, so that the cells do
    // not cross.
    const float xs[4] = {r.x, r.x + band, r.x + r.w - band, r.x + r.w};
    const float ys[4] = {r.y, r.y + band, r.y + r.h - band, r.y + r.h};
    const int order[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx) {
            if (cx == 1 && cy == 1) continue;
            for (auto& k : order) {
                // The uv runs over the whole rectangle, not over the cell, because the shader
                // measures the distance to the outer edge from it. Each cell would otherwise show
                // a small ring of its own.
                const float x = xs[cx + k[0]], y = ys[cy + k[1]];
                vertices_.insert(vertices_.end(), {x, y, (x - r.x) / r.w, (y - r.y) / r.h, c.r, c.g, c.b, c.a, -width,
                                                   std::max(radius, 0.5f), r.w, r.h});
            }
            batches_.back().count += 6;
        }
}

// A panel: its tint, warmed a little towards the accent, as a rounded card; a thin accent edge
// round it and a brighter line along its top.
void UiRenderer::card(PixelRect r, Color tint, float shade, float fade, float u) {
    const float radius = std::min(16.0f * u, std::min(r.w, r.h) * 0.25f);
    const float warm = 0.1f;
    // Each channel moves a tenth of the way to 0.35 of the accent. A red of 1 becomes 1 + (0.2975
    // - 1) * 0.1 = 0.93, while a red of 0 rises to 0.03. Only then is shade applied, so a disabled
    // card darkens as a whole.
    const Color body{(tint.r + (kMenuAccent.r * 0.35f - tint.r) * warm) * shade,
                     (tint.g + (kMenuAccent.g * 0.35f - tint.g) * warm) * shade,
                     (tint.b + (kMenuAccent.b * 0.35f - tint.b) * warm) * shade, tint.a * fade};
    quad(r, body, Solid, radius);
    const float edge = std::max(1.5f * u, 1.0f);
    // The edge fades with the tint but reaches full strength early: at a tint alpha of 0.8 the
    // factor is already 1, at 0.4 it is 0.5.
    ring(r, mul(kMenuAccent, shade, 0.6f * fade * std::min(tint.a * 1.25f, 1.0f)), radius, edge);
    // Starts and ends one radius in from the sides, where the top edge is straight; a full-width
    // bar would stick out at the rounded corners.
    quad({r.x + radius, r.y, r.w - 2 * radius, std::max(3.0f * u, 2.0f)}, mul(kMenuAccent, shade, 0.9f * fade), Solid);
}

// Takes the four corners in order round the shape, in either direction since flush() turns culling
// off. The split runs from corner 0 to corner 2, so the shape should be convex. Only x and y are
// used, and the edges are not smoothed as those of discs and rounded rectangles are.
void UiRenderer::quadCorners(const Vec3 (&p)[4], Color c) {
    batchFor(Solid, 0);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order)
        vertices_.insert(vertices_.end(), {p[i].x, p[i].y, 0, 0, c.r, c.g, c.b, c.a, 0, 0, 1, 1});
    batches_.back().count += 6;
}

void UiRenderer::disc(float cx, float cy, float radius, float inner, Color c) {
    quad({cx - radius, cy - radius, 2 * radius, 2 * radius}, c, Disc, inner);
}

// Sets text in a box: fitText() settles the size and the line breaks, then the lines are centred
// vertically as a block and aligned one by one (0 left, 1 centre, anything else right). Two lines
// of 15 pixels in a box 40 high start 5 pixels below its top. The size used from here on is the
// fitted one, not the requested one.
void UiRenderer::text(const std::string& utf8, PixelRect r, float px, Color c, int align, bool wrap, Color outline,
                      float smallest) {
    if (utf8.empty() || px < 1.0f || c.a <= 0.0f) return;
    const FittedText fitted = fitText(*font_, utf8, r.w, r.h, px, smallest, wrap);
    const TextLayout& layout = fitted.layout;
    px = fitted.px;
    float total = layout.lineHeight * static_cast<float>(layout.lines.size());
    float top = r.y + (r.h - total) * 0.5f;
    // An outline: every glyph first in its colour, moved round a small ring, then the text on top.
    const float ring = outline.a > 0.0f ? std::max(2.0f, px * 0.075f) : 0.0f;
    // Multiplying by the text's own alpha makes the outline fade together with the letters.
    const Color rim{outline.r, outline.g, outline.b, outline.a * c.a};
    // Pass 0 lays down the outline of every line and pass 1 the letters; without an outline the
    // first is skipped. In a single pass the rim of one letter would cover part of the letter
    // before it.
    for (int pass = ring > 0.0f ? 0 : 1; pass < 2; ++pass)
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            const TextLine& line = layout.lines[i];
            float x = align == 0 ? r.x : align == 1 ? r.x + (r.w - line.width) * 0.5f : r.x + r.w - line.width;
            // Baseline and line start are rounded to whole pixels after alignment. A centred line
            // would otherwise often start at half a pixel, and linear filtering would blur its
            // glyphs.
            float baseline = std::round(top + layout.ascent + layout.lineHeight * static_cast<float>(i));
            x = std::round(x);
            for (size_t g = line.first; g < line.first + line.count; ++g) {
                const GlyphQuad& q = layout.quads[g];
                const PixelRect uv{q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0};
                if (pass == 1) {
                    quad({x + q.x0, baseline + q.y0, q.x1 - q.x0, q.y1 - q.y0}, c, Glyph, 0, uv, atlas_);
                    continue;
                }
                // Eight copies, 45 degrees apart, imitate a thicker letter. The ring is 3 pixels
                // at a size of 40 and never below 2, so an outlined glyph costs nine quads in
                // place of one. They all use the atlas in Glyph mode and so merge into one batch.
                for (int k = 0; k < 8; ++k) {
                    const float a = 0.785398f * static_cast<float>(k);
                    quad({x + q.x0 + ring * std::cos(a), baseline + q.y0 + ring * std::sin(a), q.x1 - q.x0, q.y1 - q.y0}, rim,
                         Glyph, 0, uv, atlas_);
                }
            }
        }
}

// Draws one symbol centred by its visible shape. text() centres by line height instead, which
// would leave arrows and stars off the middle of a button. The longest encoding here has three
// bytes, so the code point must be below 0x10000: U+2713 becomes E2 9C 93.
void UiRenderer::glyph(char32_t c, PixelRect r, Color colour) {
    std::string utf8;
    // Encode the single code point as UTF-8 for the layout.
    if (c < 0x80) utf8 = static_cast<char>(c);
    else if (c < 0x800) utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else
        utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    float px = std::min(r.w, r.h) * 0.9f;
    TextLayout layout = font_->layout(utf8, px, 0);
    // A symbol for which the layout yields no quad is left out, and the rest of the icon is still
    // drawn.
    if (layout.quads.empty()) return;
    const GlyphQuad& q = layout.quads[0];
    float w = q.x1 - q.x0, h = q.y1 - q.y0;
    quad({r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h}, colour, Glyph, 0, {q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0},
         atlas_);
}

// [SECTION] elements

void UiRenderer::drawNode(const UiNode& node, float u, const std::function<bool(const Object*)>& pressed) {
    // Draws one element from back to front: glow, image, raw image, check box, slider, colour
    // picker, text. An object may carry several of these components, and this order keeps its
    // caption on top. The state of its controls is first reduced to two factors, shade for
    // brightness and fade for opacity, which the parts then apply.
    const Object& o = *node.object;
    const PixelRect r = node.rect;
    auto* button = enabled<Button>(o);
    auto* toggle = enabled<Toggle>(o);
    auto* slider = enabled<Slider>(o);
    auto* picker = enabled<ColourPickerControl>(o);
    auto* pedal = enabled<PedalButton>(o);
    const bool interactable = (!button || button->interactable) && (!toggle || toggle->interactable) &&
                              (!slider || slider->interactable);
    // Colour states: pressed darkens; disabled darkens further but stays solid, so that its
    // caption (drawn a light grey) keeps its contrast on the plate, whatever lies behind.
    float shade = 1.0f, fade = 1.0f;
    // Being disabled is tested first, so a disabled button does not react visibly while a press
    // rests on it.
    if (!interactable) {
        shade = 0.4f;
        fade = 0.95f;
    } else if ((pedal && pedal->isHeld()) || ((button || toggle) && pressed && pressed(&o))) {
        shade = 0.7f;
    }
    // This replaces any fade set above. The button itself is left out, so its plate stays nearly
    // solid while the pictures on it go half transparent.
    if (node.underDisabledButton && !button) fade = 0.5f;

    if (node.pulse > 0.0f) {
        // A playing pulse also glows round the element, so that it reads as calling for a press.
        const float g = node.pulse * 10.0f * u;
        // At a full pulse with u at 1 the glow reaches 10 pixels beyond each side. Its corner
        // radius grows by the same amount, so the margin stays even round the corners. It is
        // queued before the image and thus lies behind it.
        quad({r.x - g, r.y - g, r.w + 2 * g, r.h + 2 * g}, {1.0f, 0.78f, 0.25f, 0.55f * node.pulse * fade}, Solid,
             std::min(14.0f * u, std::min(r.w, r.h) * 0.35f) + g);
    }
    // A sound toggle shows its state through its image, so this flag also suppresses the check box
    // further down.
    const bool soundState = toggle && enabled<Image>(o) && enabled<Image>(o)->role == ImageRole::SoundToggle;
    if (auto* img = enabled<Image>(o)) {
        const bool plate = button || toggle;
        float radius = (plate || pedal) ? std::min(9.0f * u, std::min(r.w, r.h) * 0.3f) : 0.0f;
        // chosenWhen may be empty, and calling an empty std::function throws, hence the test
        // before the call. It is asked again on each draw, so the look follows the state without
        // being notified.
        const bool chosen = img->chosenWhen && img->chosenWhen();
        if (soundState) {
            soundToggle(*img, node, toggle->isOn(), radius, shade, fade);
        } else if (img->role == ImageRole::Picture) {
            // A picture that could not be loaded gives 0, and a dark grey panel takes its place so
            // that the element still has a visible body.
            if (GLuint t = pictureFor(img->sprite)) quad(r, mul(img->color, shade, fade), Picture, 0, {0, 0, 1, 1}, t);
            else quad(r, mul({0.2f, 0.2f, 0.24f, 1}, shade, fade), Solid, radius);
        } else if (img->role == ImageRole::Card) {
            card(r, img->color, shade, fade, u);
        } else if (img->role == ImageRole::CarSideView) {
            carSideView(r, mul(img->color, shade, 1.0f), fade * img->color.a);
        } else if (img->sprite.empty()) {
            quad(r, chosen ? mul(kAccent, shade, fade) : mul(img->color, shade, fade), Solid, radius);
        } else {
            drawSprite(*img, node, plate, radius, shade, fade, chosen);
        }
    }
    if (auto* raw = enabled<RawImage>(o)) {
        // Unlike a named picture, a raw image without usable pixels leaves no panel behind.
        if (GLuint t = textureFor(raw->texture)) quad(r, mul(raw->color, shade, fade), Picture, 0, {0, 0, 1, 1}, t);
    }
    if (toggle && !soundState) {
        // A check box in the square at the toggle's left end.
        float side = std::min(r.h, r.w) * 0.62f;
        // The margin left of the box equals the one above it. In a toggle of 200 x 40 the side is
        // 24.8 and both margins are 7.6, which leaves the rest of the width to a caption.
        PixelRect box{r.x + (std::min(r.h, r.w) - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
        quad(box, mul({0.93f, 0.93f, 0.95f, 1}, shade, fade), Solid, side * 0.18f);
        if (toggle->isOn()) {
            PixelRect inner{box.x + side * 0.12f, box.y + side * 0.12f, side * 0.76f, side * 0.76f};
            quad(inner, mul(kAccent, shade, fade), Solid, side * 0.12f);
            glyph(U'\u2713', inner, mul({1, 1, 1, 1}, 1.0f, fade));
        }
    }
    if (slider) {
        PixelRect track = sliderTrack(r);
        float span = slider->maxValue - slider->minValue;
        // An empty or reversed range puts the handle at the left end rather than dividing by zero,
        // and a value outside the range is held at the nearer end. For a range of 20 to 60, the
        // value 30 gives 0.25.
        float f = span > 0 ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
        float th = std::max(r.h * 0.22f, 3.0f);
        float ty = r.y + (r.h - th) * 0.5f;
        quad({track.x, ty, track.w, th}, mul({0.35f, 0.35f, 0.4f, 1}, shade, fade), Solid, th * 0.5f);
        quad({track.x, ty, track.w * f, th}, mul(kAccent, shade, fade), Solid, th * 0.5f);
        disc(track.x + track.w * f, r.y + r.h * 0.5f, std::min(r.h * 0.38f, 20.0f * u), 0.0f,
             mul({0.96f, 0.96f, 0.98f, 1}, shade, fade));
    }
    if (picker) {
        PickerAreas a = pickerAreas(r);
        // The red channel carries the hue here, not a colour: the shader takes saturation from the
        // uv across and brightness from the uv upwards. The square thus needs no texture when the
        // hue changes.
        quad(a.square, {picker->hue(), 0, 0, 1}, HsvSquare);
        quad(a.bar, {1, 1, 1, 1}, HueBar);
        float mx = a.square.x + picker->saturation() * a.square.w;
        // Brightness grows upwards while window y grows downwards, hence the reversal, which must
        // match the shader's 1 - vUv.y. A value of 1 puts the marker on the top edge.
        float my = a.square.y + (1.0f - picker->value()) * a.square.h;
        float ring = std::max(7.0f * u, 4.0f);
        // A dark ring lies under the white one, so the marker can be made out on both bright and
        // dark colours. The hue bar's marker gets its thin dark lines for the same reason.
        disc(mx, my, ring + 1.5f, 0.7f, {0, 0, 0, 0.8f});
        disc(mx, my, ring, 0.65f, {1, 1, 1, 1});
        float hy = a.bar.y + picker->hue() * a.bar.h;
        quad({a.bar.x - 2, hy - 2, a.bar.w + 4, 4}, {1, 1, 1, 1}, Solid);
        quad({a.bar.x - 2, hy - 3, a.bar.w + 4, 1}, {0, 0, 0, 0.8f}, Solid);
        quad({a.bar.x - 2, hy + 2, a.bar.w + 4, 1}, {0, 0, 0, 0.8f}, Solid);
    }
    if (auto* t = enabled<Text>(o)) {
        int align = t->align == TextAlign::Left ? 0 : t->align == TextAlign::Center ? 1 : 2;
        const float textShade = node.underDisabledButton ? 0.82f : 1.0f;
        // The compact size is used only when the frame is compact and the text sets one above 0;
        // otherwise the normal size holds. Both are in reference pixels: size 20 with u at 1.5
        // asks for 30 window pixels, before fitting.
        const float px = static_cast<float>(compact_ && t->compactFontSize > 0 ? t->compactFontSize : t->fontSize) * u;
        text(t->text, r, px, mul(t->color, textShade, 1.0f), align, t->wrap, t->outline,
             smallestText_);
    }
}

// [SECTION] icons

void UiRenderer::steeringWheel(PixelRect r, float value, Color rim, Color edge) {
    // Window y points down, so a positive value turns the wheel clockwise. The parts are placed in
    // the unturned wheel's own coordinates and turned by at(); discs look the same at any angle
    // and need no turning.
    float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, rad = std::min(r.w, r.h) * 0.5f;
    float a = value * 2.35f;   // up to 135 degrees each way
    float ca = std::cos(a), sa = std::sin(a);
    auto at = [&](float x, float y) { return Vec3{cx + x * ca - y * sa, cy + x * sa + y * ca, 0}; };
    // The rim, three spokes and the hub, apart (a translucent wheel shows no overlaps);
    // with an edge, first each grown by g in the edge's colour.
    auto wheel = [&](float g, Color c) {
        // The hole is a fraction of the grown radius. With rad 100 and g 4.5 the rim reaches 104.5
        // and the hole shrinks from 78 to 73.5, so the edge shows equally on both sides of the
        // rim.
        disc(cx, cy, rad + g, (rad * 0.78f - g) / (rad + g), c);
        // Without growth the spokes run from 0.235 to 0.765 of the radius, just clear of the hub
        // at 0.22 and the rim at 0.78. With the edge they are lengthened by 1.5 g, which closes
        // those gaps in the dark underlay.
        const float t = rad * 0.09f + g, from = rad * 0.235f - 1.5f * g, to = rad * 0.765f + 1.5f * g;
        const Vec3 left[4] = {at(-to, -t), at(-from, -t), at(-from, t), at(-to, t)};
        const Vec3 right[4] = {at(from, -t), at(to, -t), at(to, t), at(from, t)};
        const Vec3 down[4] = {at(-t, from), at(t, from), at(t, to), at(-t, to)};
        quadCorners(left, c);
        quadCorners(right, c);
        quadCorners(down, c);
        disc(cx, cy, rad * 0.22f + g, 0.0f, c);
    };
    // The edge pass must come first, since the wheel itself has to cover its middle. Its alpha is
    // tied to the rim's, so both fade together.
    if (edge.a > 0.0f) wheel(std::max(2.0f, rad * 0.045f), {edge.r, edge.g, edge.b, edge.a * rim.a});
    wheel(0.0f, rim);
    const float t = rad * 0.09f;
    // A red mark at the top of the rim turns with the wheel and shows how far it is from straight.
    const Vec3 mark[4] = {at(-t, -rad), at(t, -rad), at(t, -rad * 0.78f), at(-t, -rad * 0.78f)};
    quadCorners(mark, {0.9f, 0.25f, 0.2f, rim.a});
}

// The index is 0 for FlagTr, 1 for FlagDe, and any other number draws the union flag. All three
// are built from later shapes covering earlier ones.
void UiRenderer::flag(int which, PixelRect r, float shade, float fade) {
    auto col = [&](float red, float green, float blue) { return Color{red * shade, green * shade, blue * shade, fade}; };
    if (which == 1) {
        quad({r.x, r.y, r.w, r.h / 3}, col(0.05f, 0.05f, 0.05f), Solid);
        quad({r.x, r.y + r.h / 3, r.w, r.h / 3}, col(0.87f, 0.0f, 0.0f), Solid);
        quad({r.x, r.y + 2 * r.h / 3, r.w, r.h / 3}, col(1.0f, 0.81f, 0.0f), Solid);
    } else if (which == 0) {
        const Color red = col(0.89f, 0.04f, 0.09f), white = col(1, 1, 1);
        quad(r, red, Solid);
        float cy = r.y + r.h * 0.5f;
        disc(r.x + r.w * 0.38f, cy, r.h * 0.26f, 0.0f, white);
        // The crescent is a white disc partly covered by a smaller one in the field's red, moved
        // to the right. Its colour must therefore stay the same as the field's.
        disc(r.x + r.w * 0.43f, cy, r.h * 0.21f, 0.0f, red);
        glyph(U'\u2605', {r.x + r.w * 0.5f, cy - r.h * 0.17f, r.h * 0.34f, r.h * 0.34f}, white);
    } else {
        // The union flag: blue field, white and red saltires, white and red crosses.
        quad(r, col(0.0f, 0.14f, 0.49f), Solid);
        // Makes a strip from a to b that reaches half to each side. The direction is normalized,
        // so its turned copy n has exactly that length; the two points must differ.
        auto band = [&](Vec3 a, Vec3 b, float half, Color c) {
            Vec3 d = normalized(b - a);
            Vec3 n{-d.y * half, d.x * half, 0};
            const Vec3 corners[4] = {a + n, b + n, b - n, a - n};
            quadCorners(corners, c);
        };
        const Vec3 tl{r.x, r.y, 0}, tr{r.x + r.w, r.y, 0}, bl{r.x, r.y + r.h, 0}, br{r.x + r.w, r.y + r.h, 0};
        band(tl, br, r.h * 0.1f, col(1, 1, 1));
        band(bl, tr, r.h * 0.1f, col(1, 1, 1));
        band(tl, br, r.h * 0.035f, col(0.78f, 0.06f, 0.18f));
        band(bl, tr, r.h * 0.035f, col(0.78f, 0.06f, 0.18f));
        // The white bars are 0.3 of the height thick and the red ones 0.18, so 0.06 of white
        // remains visible along each side. They must follow the saltires, which they cover.
        quad({r.x, r.y + r.h * 0.35f, r.w, r.h * 0.3f}, col(1, 1, 1), Solid);
        quad({r.x + r.w * 0.5f - r.h * 0.15f, r.y, r.h * 0.3f, r.h}, col(1, 1, 1), Solid);
        quad({r.x, r.y + r.h * 0.41f, r.w, r.h * 0.18f}, col(0.78f, 0.06f, 0.18f), Solid);
        quad({r.x + r.w * 0.5f - r.h * 0.09f, r.y, r.h * 0.18f, r.h}, col(0.78f, 0.06f, 0.18f), Solid);
    }
}

// A picture by its sprite id: the content's sprites drawn from shapes and symbols. On a button or
// toggle the sprite is its face: a plate in the tint with the symbol on it; elsewhere the symbol
// itself takes the tint. An unknown id is a plain tinted rectangle.
void UiRenderer::drawSprite(const Image& img, const UiNode& node, bool plate, float radius, float shade, float fade,
                            bool chosen) {
    const PixelRect r = node.rect;
    const Color tint = img.color;
    const Color c = mul(tint, shade, fade);
    const float s = std::min(r.w, r.h);
    const SpriteLook* look = lookOf(img.sprite);
    const Symbol sym = look ? look->symbol : Symbol::None;
    const bool dashboard = look && look->dashboard;
    // A control scheme's symbol sits at the left end of its button, beside the caption.
    const bool left = img.role == ImageRole::SymbolLeft;
    // At the left end the symbol gets a square as wide as the button is high: for 200 x 40 its
    // centre lies 20 pixels from the left edge. The icons below are measured from this centre in
    // shares of s.
    const float cx = left ? r.x + s * 0.5f : r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    auto square = [&](float k) { return PixelRect{cx - s * k * 0.5f, cy - s * k * 0.5f, s * k, s * k}; };
    // On a button the tint belongs to the plate, so the symbol turns near white and takes over
    // only the tint's alpha.
    const Color ink = plate ? Color{0.96f * shade, 0.96f * shade, 0.97f * shade, c.a} : c;
    if (sym == Symbol::FlagTr || sym == Symbol::FlagDe || sym == Symbol::FlagEn) {
        // Flags fill the whole rectangle and return before any plate is drawn. A chosen one
        // therefore gets a white frame, as there is no face to colour.
        flag(sym == Symbol::FlagTr ? 0 : sym == Symbol::FlagDe ? 1 : 2, r, shade, c.a);
        if (chosen) outline(r, radius, 3.0f, {1, 1, 1, 0.9f * fade});
        return;
    }
    if (sym == Symbol::Pedal) {
        // A dark pedal with light ribs across it.
        quad(r, {0.16f * shade, 0.16f * shade, 0.18f * shade, c.a}, Solid, radius);
        // The ribs start at 0.14 of the height and follow every 0.155, so the fifth begins at 0.76
        // and ends at 0.83, inside the pedal.
        for (int i = 0; i < 5; ++i)
            quad({r.x + r.w * 0.16f, r.y + r.h * (0.14f + i * 0.155f), r.w * 0.68f, r.h * 0.07f}, mul(c, 0.9f, 0.8f), Solid,
                 r.h * 0.035f);
        return;
    }
    if (plate || dashboard) {
        const bool selected = (look && look->selected) || chosen;
        Color face = selected ? mul(kAccent, shade, fade) : c;
        // A dashboard sprite that is not on a button has no plate of its own colour, so it gets a
        // dark one at 0.8 of the tint's alpha. Its symbol then keeps the tint.
        if (!plate) face = {0.12f * shade, 0.12f * shade, 0.14f * shade, c.a * 0.8f};   // a dashboard button
        quad(r, face, Solid, radius);
    }
    const Color symbol = plate || dashboard ? ink : c;
    switch (sym) {
    case Symbol::Lock:
        // The shackle is a full ring whose lower part is hidden by the body, so the body has to be
        // drawn after it.
        disc(cx, cy - s * 0.12f, s * 0.26f, 0.68f, symbol);
        quad({cx - s * 0.34f, cy - s * 0.08f, s * 0.68f, s * 0.5f}, symbol, Solid, s * 0.06f);
        disc(cx, cy + s * 0.13f, s * 0.07f, 0.0f, {0, 0, 0, 0.5f * symbol.a});
        break;
    case Symbol::Coin:
        disc(cx, cy, s * 0.45f, 0.0f, symbol);
        disc(cx, cy, s * 0.33f, 0.8f, mul(symbol, 0.7f, 1.0f));
        break;
    case Symbol::Palette: {
        const Color spots[4] = {{0.9f, 0.15f, 0.15f, 1}, {1, 0.8f, 0.1f, 1}, {0.15f, 0.7f, 0.25f, 1}, {0.15f, 0.35f, 0.9f, 1}};
        // The spots keep their own colours and ignore the tint. Bit by bit, i gives the place:
        // even numbers are left, the first two are on top.
        for (int i = 0; i < 4; ++i)
            disc(cx + s * (i % 2 == 0 ? -0.17f : 0.17f), cy + s * (i < 2 ? -0.17f : 0.17f), s * 0.15f, 0.0f,
                 mul(spots[i], shade, fade));
        break;
    }
    case Symbol::Music:
        glyph(U'\u266B', square(0.8f), symbol);
        break;
    case Symbol::Sound:
        speaker(cx, cy, s, symbol);
        break;
    case Symbol::Star:
        glyph(U'\u2605', square(0.85f), plate ? Color{1, 0.82f * shade, 0.2f * shade, c.a} : c);
        break;
    case Symbol::Steering: {
        float value = 0;
        // Looks for the steering control on the element and then up its parents, stopping at the
        // first one. A symbol at the left of a button skips the search, so the wheel there stays
        // straight.
        for (const Object* o = node.object; o && !left; o = o->parent())
            if (auto* control = o->getComponent<SteeringControl>()) {
                value = control->shownValue();   // what the car gets, from any source
                break;
            }
        // Over the 3D view the wheel has the dashboard texts' dark edge, to read on light ground.
        steeringWheel(square(left ? 0.7f : 1.0f), value, symbol, plate ? Color{0, 0, 0, 0} : kOverTheView);
        break;
    }
    case Symbol::Tilt: {
        // A phone leaning over.
        float a = -0.4f, ca = std::cos(a), sa = std::sin(a);
        auto at = [&](float x, float y) { return Vec3{cx + x * ca - y * sa, cy + x * sa + y * ca, 0}; };
        const Vec3 body[4] = {at(-s * 0.17f, -s * 0.3f), at(s * 0.17f, -s * 0.3f), at(s * 0.17f, s * 0.3f), at(-s * 0.17f, s * 0.3f)};
        const Vec3 screen[4] = {at(-s * 0.13f, -s * 0.23f), at(s * 0.13f, -s * 0.23f), at(s * 0.13f, s * 0.2f), at(-s * 0.13f, s * 0.2f)};
        quadCorners(body, symbol);
        quadCorners(screen, {0.1f, 0.1f, 0.12f, symbol.a});
        break;
    }
    case Symbol::TwoArrows:
        glyph(U'\u25C0', {cx - s * 0.42f, cy - s * 0.2f, s * 0.4f, s * 0.4f}, symbol);
        glyph(U'\u25B6', {cx + s * 0.02f, cy - s * 0.2f, s * 0.4f, s * 0.4f}, symbol);
        break;
    case Symbol::Handbrake:
        disc(cx, cy, s * 0.34f, 0.8f, symbol);
        glyph(U'P', square(0.42f), symbol);
        break;
    case Symbol::Up:
        glyph(U'\u25B2', square(0.6f), symbol);
        break;
    case Symbol::Down:
        glyph(U'\u25BC', square(0.6f), symbol);
        break;
    case Symbol::Left:
        glyph(U'\u25C0', square(0.6f), symbol);
        break;
    case Symbol::Right:
        glyph(U'\u25B6', square(0.6f), symbol);
        break;
    case Symbol::Reset:
        glyph(U'\u21BB', square(0.75f), symbol);
        break;
    case Symbol::Repair:
        glyph(U'\u271A', square(0.65f), symbol);
        break;
    case Symbol::Pause:
        quad({cx - s * 0.3f, cy - s * 0.32f, s * 0.2f, s * 0.64f}, symbol, Solid, s * 0.04f);
        quad({cx + s * 0.1f, cy - s * 0.32f, s * 0.2f, s * 0.64f}, symbol, Solid, s * 0.04f);
        break;
    case Symbol::Stopwatch: {
        // A stopwatch: a ring, its crown and a hand.
        const float scx = left ? cx : r.x + r.w * 0.5f + s * 0.25f;
        disc(scx, cy + s * 0.05f, s * 0.3f, 0.8f, symbol);
        quad({scx - s * 0.06f, cy - s * 0.36f, s * 0.12f, s * 0.08f}, symbol, Solid);
        const Vec3 hand[4] = {{scx - s * 0.025f, cy + s * 0.05f, 0}, {scx + s * 0.025f, cy + s * 0.05f, 0},
                              {scx + s * 0.12f, cy - s * 0.12f, 0}, {scx + s * 0.08f, cy - s * 0.14f, 0}};
        quadCorners(hand, symbol);
        break;
    }
    default:
        // Reached for an unknown id. On a plate nothing more is needed, as the plate has already
        // been drawn in the tint.
        if (!plate && !dashboard) quad(r, c, Solid, radius);
        break;
    }
}

// Draws the loudspeaker centred on a point and sized by s; the box and the cone overlap by 0.01 s,
// so no seam opens between them. Both the sprite and the sound toggle use it.
void UiRenderer::speaker(float cx, float cy, float s, Color symbol) {
    quad({cx - s * 0.3f, cy - s * 0.11f, s * 0.14f, s * 0.22f}, symbol, Solid);
    const Vec3 cone[4] = {{cx - s * 0.17f, cy - s * 0.11f, 0}, {cx + s * 0.04f, cy - s * 0.3f, 0},
                          {cx + s * 0.04f, cy + s * 0.3f, 0}, {cx - s * 0.17f, cy + s * 0.11f, 0}};
    quadCorners(cone, symbol);
    quad({cx + s * 0.12f, cy - s * 0.13f, s * 0.06f, s * 0.26f}, symbol, Solid, s * 0.03f);
    quad({cx + s * 0.23f, cy - s * 0.23f, s * 0.06f, s * 0.46f}, symbol, Solid, s * 0.03f);
}

void UiRenderer::outline(PixelRect r, float radius, float width, Color c) {
    quad({r.x, r.y, r.w, width}, c, Solid);
    quad({r.x, r.y + r.h - width, r.w, width}, c, Solid);
    // The side strips leave out the corners that the top and bottom strips already cover. With a
    // translucent colour the corners would otherwise be blended twice and stand out.
    quad({r.x, r.y + width, width, r.h - 2 * width}, c, Solid);
    quad({r.x + r.w - width, r.y + width, width, r.h - 2 * width}, c, Solid);
    (void)radius;
}

// A music or sound toggle (its state is "muted" while on): a lit plate with its symbol while it
// plays; a dark one, the symbol dimmed and struck through, while it is muted.
void UiRenderer::soundToggle(const Image& img, const UiNode& node, bool muted, float radius, float shade, float fade) {
    const PixelRect r = node.rect;
    const float s = std::min(r.w, r.h);
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    // The muted plate ignores the image's tint, and so does the lit one: the accent colour means
    // the same here as on other chosen controls.
    const Color face = muted ? Color{0.2f * shade, 0.2f * shade, 0.22f * shade, 0.9f * fade} : mul(kAccent, shade, fade);
    quad(r, face, Solid, radius);
    const Color ink = muted ? Color{0.6f * shade, 0.6f * shade, 0.62f * shade, fade} : Color{shade, shade, shade, fade};
    const SpriteLook* look = lookOf(img.sprite);
    if (look && look->symbol == Symbol::Sound) speaker(cx, cy, s, ink);
    else glyph(U'\u266B', {cx - s * 0.4f, cy - s * 0.4f, s * 0.8f, s * 0.8f}, ink);
    if (muted) {
        const float half = s * 0.38f, t = s * 0.05f;
        const Vec3 a{cx - half, cy + half, 0}, b{cx + half, cy - half, 0};
        // The strike runs from the lower left to the upper right, so its normal points along (1,
        // 1); 0.7071 gives that a length of t. The bar is therefore 2 t, or a tenth of s, thick.
        const Vec3 n{t * 0.7071f, t * 0.7071f, 0};
        const Vec3 strike[4] = {a - n, b - n, b + n, a + n};
        quadCorners(strike, {0.9f * shade, 0.22f * shade, 0.2f * shade, fade});
    }
}

// A car seen from the side, facing right, in the tint: body with its wheel arches, the glass
// house, wheels with rims, lights.
void UiRenderer::carSideView(PixelRect r, Color paint, float fade) {
    // The car keeps its proportions, 0.36 as high as it is long, and is centred in what is left
    // over. A rectangle of 200 x 100 gives a car of 200 x 72; one of 200 x 36 gives 100 x 36.
    const float h = std::min(r.h, r.w * 0.36f), w = h / 0.36f;
    const float x0 = r.x + (r.w - w) * 0.5f, y0 = r.y + (r.h - h) * 0.5f;
    auto at = [&](float fx, float fy) { return Vec3{x0 + fx * w, y0 + fy * h, 0}; };
    const Color body = mul(paint, 1.0f, fade), dark = mul(paint, 0.72f, fade);
    const Color glass{0.16f, 0.2f, 0.28f, 0.95f * fade};
    const Vec3 cabin[4] = {at(0.26f, 0.42f), at(0.38f, 0.08f), at(0.68f, 0.08f), at(0.8f, 0.42f)};
    quadCorners(cabin, dark);
    const Vec3 front[4] = {at(0.30f, 0.42f), at(0.40f, 0.15f), at(0.52f, 0.15f), at(0.52f, 0.42f)};
    const Vec3 rear[4] = {at(0.55f, 0.42f), at(0.55f, 0.15f), at(0.66f, 0.15f), at(0.75f, 0.42f)};
    quadCorners(front, glass);
    quadCorners(rear, glass);
    // The body starts at 0.4 of the height while the cabin and windows end at 0.42, so it covers
    // their lower edges and no gap shows.
    quad({x0, y0 + 0.4f * h, w, 0.36f * h}, body, Solid, 0.1f * h);
    quad({x0 + 0.02f * w, y0 + 0.62f * h, 0.96f * w, 0.06f * h}, dark, Solid);
    quad({x0 + 0.94f * w, y0 + 0.47f * h, 0.05f * w, 0.08f * h}, {1.0f, 0.95f, 0.75f, fade}, Solid, 0.02f * h);
    quad({x0 + 0.005f * w, y0 + 0.47f * h, 0.04f * w, 0.08f * h}, {0.9f, 0.1f, 0.08f, fade}, Solid, 0.02f * h);
    for (float fx : {0.22f, 0.8f}) {
        const Vec3 c = at(fx, 0.76f);
        disc(c.x, c.y, 0.2f * h, 0.0f, {0.1f, 0.1f, 0.1f, fade});           // the arch's shadow
        disc(c.x, c.y, 0.17f * h, 0.0f, {0.05f, 0.05f, 0.06f, fade});       // tyre
        disc(c.x, c.y, 0.1f * h, 0.0f, {0.78f, 0.78f, 0.8f, fade});          // rim
        disc(c.x, c.y, 0.035f * h, 0.0f, {0.35f, 0.35f, 0.38f, fade});
    }
}

// Gives the texture of a named picture, reading its file on the first request only. Failures are
// stored as 0 as well, so a missing picture is logged once and not looked for again in every
// frame.
GLuint UiRenderer::pictureFor(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    GLuint id = 0;
    // Picture names are ids of the content, never paths.
    const bool plain = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string::npos;
    const std::string file = (contentFolder() / "pictures" / (name + ".png")).string();
    int w = 0, h = 0, channels = 0;
    // A name with any other character is never opened and takes the failure path. The last
    // argument asks for four channels whatever the file holds, to match the GL_RGBA upload.
    unsigned char* data = plain ? stbi_load(file.c_str(), &w, &h, &channels, 4) : nullptr;
    if (!data) {
        logLine("front: picture \"" + name + "\" cannot be loaded (" + file + "); a plain panel is drawn");
    } else {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Reads the decoded pixels again to make the smaller levels, so it must come before they
        // are freed.
        uploadMipLevels2D(GL_RGBA8, data, w, h, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        stbi_image_free(data);
    }
    pictures_[name] = id;
    return id;
}

// [SECTION] drawing

PixelRect UiRenderer::overlayRect(int width, int height) {
    // The position shrinks with the window but the size stops shrinking at 0.8. With u at 0.5 the
    // plate sits at (4, 52) and measures 240 x 35.2 rather than 150 x 22. render() uses the same
    // lower limit for the text, and the two should be changed together.
    const float u = uiScale(width, height).uniform(), k = std::max(u, 0.8f);
    return {8.0f * u, 104.0f * u, 300.0f * k, 44.0f * k};
}

void UiRenderer::render(const std::vector<UiNode>& nodes, const UiScale& frame, int width, int height,
                        const std::function<bool(const Object*)>& pressed, const std::string& overlay) {
    // Clearing here makes each call a complete frame of its own.
    vertices_.clear();
    batches_.clear();
    const float u = frame.uniform();
    // drawNode() reads these two members for its texts, so they must be set before the loop.
    smallestText_ = frame.smallestTextPx();
    compact_ = frame.compact;
    // The list is drawn as it comes, parents before children and later canvases over earlier ones;
    // its order is the stacking order.
    for (const UiNode& n : nodes) drawNode(n, u, pressed);
    smallestText_ = 0.0f;
    if (!overlay.empty()) {
        // Over everything: a dark plate with the lines in small light type, left aligned; it
        // stays readable at the low quality's small resolution.
        const PixelRect r = overlayRect(width, height);
        const float k = std::max(u, 0.8f);
        quad(r, {0.0f, 0.0f, 0.0f, 0.72f}, Solid, 6.0f * k);
        text(overlay, {r.x + 6.0f * k, r.y + 2.0f * k, r.w - 12.0f * k, r.h - 4.0f * k}, 15.0f * k, {0.85f, 1.0f, 0.85f, 1},
             0, false);
    }
    flush(width, height);
}

// Shows a single centred text on an opaque background, without any elements. The scale comes from
// the window's shorter side: 720 pixels give a text size of 44, 360 give 22, in portrait as in
// landscape.
void UiRenderer::message(const std::string& utf8, int width, int height) {
    vertices_.clear();
    batches_.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u = std::min(w, h) / kReferenceHeight;
    quad({0, 0, w, h}, {0.06f, 0.06f, 0.08f, 1}, Solid);
    text(utf8, {w * 0.1f, h * 0.3f, w * 0.8f, h * 0.4f}, 44.0f * u, {1, 1, 1, 1}, 1);
    flush(width, height);
}

void UiRenderer::flush(int width, int height) {
    // With nothing queued the OpenGL state is left untouched.
    if (vertices_.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour uses ordinary blending, but alpha is added up as coverage. Half transparent over an
    // opaque target gives 0.5 + 1 * 0.5 = 1; with the colour's factors it would drop to 0.75 and
    // leave holes in the target's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms belong to a program, so each one needs the screen size, also when only some of them
    // are used in this frame. The sampler's 0 stands for the texture unit made active below.
    for (auto& p : programs_) {
        p.use();
        glUniform2f(p.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(p.uniform("uTex"), 0);
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The whole frame goes up in one call, which also gives the buffer new storage, so last
    // frame's data need not have been drawn yet.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        if (b.count == 0) continue;
        programs_[static_cast<size_t>(b.mode)].use();
        // Batches that sample nothing get the atlas, so a valid texture is bound for every draw.
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : atlas_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // Blending is switched off again, but depth testing and culling stay off: 3D drawing that
    // follows must enable what it needs.
    glDisable(GL_BLEND);
}

} // namespace tv::front
