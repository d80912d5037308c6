/*
 * Packs the glyphs of a TrueType font into one coverage atlas with a sorted table beside it, and
 * lays UTF-8 text out as quads that point into that atlas. load bakes everything at a single size
 * and layout only scales those metrics, so a new text size needs no new atlas. fitText calls
 * layout repeatedly with smaller sizes. Until a load has succeeded the table is empty and layout
 * gives lines without quads.
 */
#include "ui/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "config/config.h"

namespace tv::front {

namespace {
// The code point ranges in the atlas: ASCII, Latin-1, Latin Extended-A (every Turkish and
// German letter), general punctuation, the euro sign, arrows, geometric shapes, stars, notes,
// check marks and crosses (the last ones draw the interface's icons).
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F}, {0x2010, 0x2027}, {0x20AC, 0x20AC},
    {0x2190, 0x2195}, {0x21BA, 0x21BB}, {0x25A0, 0x25CF}, {0x2605, 0x2606}, {0x2669, 0x266B}, {0x2713, 0x271A}};
} // namespace

std::filesystem::path defaultFontPath() {
    // A font the game's content brings, else DejaVu Sans in the system's data folders.
    std::error_code ec;
    const auto own = contentFolder() / "fonts" / "DejaVuSans.ttf";
    if (std::filesystem::exists(own, ec)) return own;
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
    // Running while start <= size also visits the entry after the last colon. An empty entry, as
    // in "/a::/b", is skipped, as it would turn into a path relative to the working folder.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path dir = dirs.substr(start, end - start);
        const auto font = dir / "fonts" / "truetype" / "dejavu" / "DejaVuSans.ttf";
        if (!dir.empty() && std::filesystem::exists(font, ec)) return font;
        start = end + 1;
    }
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow; -1 marks a stray continuation byte or a value
        // from 0xF8 up.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the end of the text is caught here, before its missing bytes would
        // be read.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload, and each following byte adds six bits: E2 82 AC
        // starts as 2, becomes 0x82, then 0x20AC.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are broken sequences too.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Only one byte is skipped after a failure, so good text right behind a broken lead byte
        // survives: C3 41 gives U+FFFD and then A.
        if (!ok || c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

bool Font::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "font " + file.string() + " cannot be read";
        return false;
    }
    std::vector<stbtt_pack_range> ranges;
    std::vector<std::vector<stbtt_packedchar>> packed;
    // stb_truetype writes its results through the pointers that ranges takes from these arrays, so
    // they must keep their size until packing is done.
    for (auto [first, last] : kRanges) packed.emplace_back(last - first + 1);
    for (size_t r = 0; r < packed.size(); ++r) {
        stbtt_pack_range pr{};
        pr.font_size = STBTT_POINT_SIZE(bakedSize_);   // sizes are em sizes, as the interface gives them
        pr.first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
        pr.num_chars = static_cast<int>(packed[r].size());
        pr.chardata_for_range = packed[r].data();
        ranges.push_back(pr);
    }
    // Grow the atlas until every glyph fits.
    bool done = false;
    // Only the height grows: 1024, 2048, then 4096. Each try packs all ranges anew into an emptied
    // atlas.
    for (atlasWidth_ = 1024, atlasHeight_ = 1024; atlasHeight_ <= 4096 && !done; atlasHeight_ *= 2) {
        atlas_.assign(static_cast<size_t>(atlasWidth_) * static_cast<size_t>(atlasHeight_), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, atlas_.data(), atlasWidth_, atlasHeight_, 0, 3, nullptr)) break;
        done = stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(), static_cast<int>(ranges.size())) != 0;
        stbtt_PackEnd(&pc);
        // Leaves before the loop step doubles atlasHeight_, which must go on describing the atlas
        // just packed.
        if (done) break;
    }
    if (!done) {
        error = "font " + file.string() + " does not fit its atlas";
        return false;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    float scale = stbtt_ScaleForMappingEmToPixels(&info, bakedSize_);
    ascent_ = static_cast<float>(ascent) * scale;
    // descent is negative below the baseline, so subtracting it adds its depth: 900, -200 and 50
    // give 1150 font units.
    lineGap_ = static_cast<float>(ascent - descent + gap) * scale;
    codepoints_.clear();
    glyphs_.clear();
    // kRanges ascends without overlaps, which is what leaves codepoints_ sorted for the binary
    // search in glyph.
    for (size_t r = 0; r < packed.size(); ++r)
        for (size_t i = 0; i < packed[r].size(); ++i) {
            char32_t c = kRanges[r].first + static_cast<char32_t>(i);
            if (c != ' ' && stbtt_FindGlyphIndex(&info, static_cast<int>(c)) == 0) continue;   // not in the font
            const stbtt_packedchar& p = packed[r][i];
            float iw = 1.0f / static_cast<float>(atlasWidth_), ih = 1.0f / static_cast<float>(atlasHeight_);
            codepoints_.push_back(c);
            glyphs_.push_back({p.xoff, p.yoff, p.xoff2, p.yoff2, p.x0 * iw, p.y0 * ih, p.x1 * iw, p.y1 * ih, p.xadvance});
        }
    return true;
}

const Font::Glyph* Font::glyph(char32_t c) const {
    auto it = std::lower_bound(codepoints_.begin(), codepoints_.end(), c);
    if (it == codepoints_.end() || *it != c) return nullptr;
    return &glyphs_[static_cast<size_t>(it - codepoints_.begin())];
}

bool Font::hasGlyph(char32_t c) const { return glyph(c) != nullptr; }

TextLayout Font::layout(std::string_view utf8, float px, float maxWidth) const {
    TextLayout out;
    const float s = px / bakedSize_;
    out.lineHeight = lineGap_ * s;
    out.ascent = ascent_ * s;
    const std::u32string text = decodeUtf8(utf8);
    const Glyph* fallback = glyph('?');
    // Measures with the same fallback as the placing loop below; otherwise lines would break at
    // other widths than they are drawn with.
    auto advance = [&](char32_t c) {
        const Glyph* g = glyph(c);
        return (g ? g->advance : fallback ? fallback->advance : 0.0f) * s;
    };
    // Break into lines: at "\n", and before a word that would pass maxWidth.
    std::vector<std::u32string> lines;
    size_t start = 0;
    // start may equal the size, so an empty text still has one line and "a\n" has two, the second
    // empty.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string para = text.substr(start, end - start);
        if (maxWidth <= 0) {
            lines.push_back(para);
        } else {
            std::u32string line;
            float width = 0;
            size_t i = 0;
            while (i < para.size()) {
                // Two spaces in a row give an empty word, which keeps runs of spaces inside a
                // line; those at the start of a wrapped paragraph are lost.
                size_t j = para.find(U' ', i);
                if (j == std::u32string::npos) j = para.size();
                std::u32string word = para.substr(i, j - i);
                float w = 0;
                for (char32_t c : word) w += advance(c);
                float space = line.empty() ? 0.0f : advance(U' ');
                // With maxWidth 100, a line of 60, a space of 5 and a word of 40 come to 105, so
                // the word opens a new line. The empty check lets a word wider than maxWidth stand
                // alone without an empty line before it.
                if (!line.empty() && width + space + w > maxWidth) {
                    lines.push_back(line);
                    line.clear();
                    width = 0;
                    space = 0;
                }
                if (!line.empty()) line += U' ';
                line += word;
                width += space + w;
                i = j + 1;
            }
            lines.push_back(line);
        }
        start = end + 1;
    }
    for (const auto& line : lines) {
        TextLine tl;
        tl.first = out.quads.size();
        float pen = 0;
        for (char32_t c : line) {
            const Glyph* g = glyph(c);
            if (!g) g = fallback;
            if (!g) continue;
            if (c != U' ')
                out.quads.push_back({pen + g->x0 * s, g->y0 * s, pen + g->x1 * s, g->y1 * s, g->u0, g->v0, g->u1, g->v1});
            pen += g->advance * s;
        }
        tl.count = out.quads.size() - tl.first;
        tl.width = pen;
        out.lines.push_back(tl);
    }
    return out;
}

FittedText fitText(const Font& font, std::string_view utf8, float w, float h, float px, float smallest, bool wrap) {
    FittedText f;
    px = std::max(px, smallest);
    // For px 40 and smallest 12 the shrinking ends at 20; for px 20 it ends at 12, as half would
    // be too small.
    const float floor = std::max(px * 0.5f, smallest);
    for (int attempt = 0; attempt < 8; ++attempt) {
        f.layout = font.layout(utf8, px, wrap ? w : 0.0f);
        float height = f.layout.lineHeight * static_cast<float>(f.layout.lines.size());
        float widest = 0;
        for (auto& line : f.layout.lines) widest = std::max(widest, line.width);
        float fit = std::min(height > h ? h / height : 1.0f, widest > w ? w / widest : 1.0f);
        f.px = px;
        f.fits = fit >= 0.999f;
        if (f.fits || px <= floor) break;
        // Wrapped text may need fewer lines once it shrinks, so the plain ratio could overshoot;
        // fit therefore counts as 0.8 at least. At px 40 with a fit of 0.5 the next try is 40 *
        // 0.8 * 0.98 = 31.36.
        px = std::max(floor, px * std::max(fit, 0.8f) * 0.98f);
    }
    return f;
}

} // namespace tv::front
