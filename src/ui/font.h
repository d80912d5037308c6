// Interface text: a TrueType font packed into one atlas (Latin-1, Latin Extended-A and the
// punctuation and symbols the menus use), and the layout of wrapped lines.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tv::front {

/// The path of the interface font: content/fonts/DejaVuSans.ttf when the content brings it, else
/// DejaVu Sans of the Debian package in the first of $XDG_DATA_DIRS that has it.
std::filesystem::path defaultFontPath();

/// Decodes UTF-8; a broken sequence gives U+FFFD and decoding goes on.
std::u32string decodeUtf8(std::string_view text);

/// One glyph's rectangle (pixels, relative to its line's start on the baseline) and atlas place.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

/// One line of laid-out text.
struct TextLine {
    float width = 0.0f;            ///< pixels
    size_t first = 0, count = 0;   ///< its glyph quads
};

/// A text laid out at one pixel size.
struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<TextLine> lines;
    float lineHeight = 0.0f;       ///< pixels from one baseline to the next
    float ascent = 0.0f;           ///< pixels from the top of a line to its baseline
};

class Font;

/// A text fitted into a rectangle: the pixel size it is drawn at, its layout there, and whether
/// it fits (false: it runs over even at the smallest size allowed).
struct FittedText {
    float px = 0.0f;
    TextLayout layout;
    bool fits = true;
};
/// Text that does not fit its w x h pixels shrinks until it does, to half its size at most and
/// never under smallest pixels; a text that must not wrap shrinks until its longest line fits.
FittedText fitText(const Font& font, std::string_view utf8, float w, float h, float px, float smallest, bool wrap);

class Font {
public:
    /// Reads the font file and packs the atlas; false with a sentence in error.
    bool load(const std::filesystem::path& file, std::string& error);
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }   ///< one byte of coverage a texel
    bool hasGlyph(char32_t c) const;                                    ///< packed in the atlas
    /// Lays text out at px pixels; lines break at "\n" and, when maxWidth > 0, between words
    /// so that no line is wider than maxWidth (a single longer word keeps its own line).
    TextLayout layout(std::string_view utf8, float px, float maxWidth) const;

private:
    struct Glyph {
        float x0, y0, x1, y1;      // at the baked size, relative to the pen on the baseline
        float u0, v0, u1, v1;
        float advance;
    };
    const Glyph* glyph(char32_t c) const;
    std::vector<char32_t> codepoints_;   // sorted, parallel to glyphs_
    std::vector<Glyph> glyphs_;
    std::vector<std::uint8_t> atlas_;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    float bakedSize_ = 48.0f, ascent_ = 0.0f, lineGap_ = 0.0f;
};

} // namespace tv::front
