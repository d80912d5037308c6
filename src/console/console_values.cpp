// [SECTION] index: words · values · object lookup
#include "console/console_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "console/console.h"
#include "engine/engine.h"
#include "store/sqlite_store.h"

namespace tv {

// [SECTION] words

bool splitCommand(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    // The two lists run in parallel: quoted[i] tells whether words[i] stood in quotes, so they are
    // cleared and filled together.
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Starts a comment only where a word could begin; in a#b it is an ordinary character.
            break;
        } else if (c == '"') {
            // An empty pair of quotes still gives a word, an empty one marked as quoted.
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                    word += '\n'; // a line break inside a text
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    // The closing quote ends the word even without a space after it: "a"b gives
                    // the words a and b.
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) return false;
            words.push_back(word);
            quoted.push_back(true);
        } else {
            // Runs to the next blank, so a quote or # inside the word is kept as it stands.
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words.emplace_back(line.substr(start, i - start));
            quoted.push_back(false);
        }
    }
    return true;
}

// [SECTION] values

namespace console {

namespace {
// Number syntax: an optional sign, digits, and for a decimal number a point or an exponent.
bool isIntegerSyntax(std::string_view w) {
    size_t i = (!w.empty() && (w[0] == '-' || w[0] == '+')) ? 1 : 0;
    // Empty, or a sign with no digits.
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}
} // namespace

bool parseFloat(const std::string& word, float& out) {
    std::string_view w = word;
    // from_chars does not accept a leading plus, so it is taken off here.
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    // Looking at the first character keeps out "inf" and "nan", which from_chars would read;
    // "-inf" gets past this and fails the isfinite test.
    if (w.empty() || w[0] == '+' || (w[0] != '-' && w[0] != '.' && (w[0] < '0' || w[0] > '9'))) return false;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out, std::chars_format::general);
    // The whole word must be used up: "1.5x" stops at the x and fails, though out already holds
    // 1.5 by then.
    return ec == std::errc() && p == w.data() + w.size() && std::isfinite(out);
}

// An integer, a decimal number or (when quoted) a string; error says what is wrong otherwise.
bool parseValue(const std::string& word, bool wasQuoted, Value& out, std::string& error) {
    // Quotes decide before the content does, so "5" in quotes is a text and not a number.
    if (wasQuoted) {
        out = word;
        return true;
    }
    // Tested before parseFloat, which would also take a plain 5 and make it a float.
    if (isIntegerSyntax(word)) {
        std::string_view digits = word;
        if (digits[0] == '+') digits.remove_prefix(1);
        int i = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        if (ec == std::errc() && p == digits.data() + digits.size()) {
            out = i;
            return true;
        }
        // The syntax is already checked, so only the range can fail here. 2147483648 is refused
        // rather than quietly turned into a float.
        error = "\"" + word + "\" is outside the integer range -2147483648..2147483647 (a decimal number is written with a point)";
        return false;
    }
    float f = 0;
    if (parseFloat(word, f)) {
        out = f;
        return true;
    }
    error = "\"" + word + "\" is not an integer, a decimal number or a quoted string";
    return false;
}

// Bytes that do not form valid UTF-8 become the four characters \xNN; the rest stays.
std::string escapeInvalidUtf8(std::string_view s) {
    std::string out;
    static const char* hex = "0123456789abcdef";
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xc3 gives 2. A continuation byte (0x80 to 0xbf) or one
        // from 0xf8 up gives 0 and is escaped.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
            uint32_t cp = b & (0xff >> (len + 1));
            // Six bits come from each following byte: c3 a9 gives 3, then 3 * 64 + 0x29 = 0xe9.
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
            static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            // c0 af decodes to 0x2f, below the least value 0x80 of a two-byte form, and is refused
            // as overlong.
            ok = cp >= least[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
            // Only one byte is skipped, so the bytes after a broken lead byte are judged on their
            // own: c3 followed by A becomes \xc3A.
            ++i;
        }
    }
    return out;
}

std::string valueText(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) {
        std::ostringstream s;
        // The stream's default of six significant digits applies, so 1234567 shows as 1.23457e+06.
        s << *f;
        return s.str();
    }
    return std::get<std::string>(v);
}

std::string typeName(const Value& v) {
    return std::holds_alternative<int>(v) ? "int" : std::holds_alternative<float>(v) ? "float" : "string";
}

// The result points into entries and is valid only while that vector lives unchanged.
const StoreEntry* findEntry(const std::vector<StoreEntry>& entries, std::string_view key) {
    for (auto& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

// Both sides are reduced to an order of -1, 0 or 1, which op is then tested against. An int and a
// float may be compared; a text and a number may not.
bool compare(const Value& stored, const std::string& op, const Value& expected, std::string& error) {
    int order = 0;
    bool storedIsText = std::holds_alternative<std::string>(stored);
    bool expectedIsText = std::holds_alternative<std::string>(expected);
    if (storedIsText != expectedIsText) {
        auto withArticle = [](const Value& v) { return (std::holds_alternative<int>(v) ? "an " : "a ") + typeName(v); };
        error = "the key holds " + withArticle(stored) + " (" + valueText(stored) + "), not " + withArticle(expected);
        return false;
    }
    if (storedIsText) {
        const auto& a = std::get<std::string>(stored);
        const auto& b = std::get<std::string>(expected);
        // Texts compare byte by byte, so "B" comes before "a".
        order = a < b ? -1 : a > b ? 1 : 0;
    } else {
        auto num = [](const Value& v) { return std::holds_alternative<int>(v) ? double(std::get<int>(v)) : double(std::get<float>(v)); };
        // A double holds every int exactly, so two ints compare without loss.
        double a = num(stored), b = num(expected);
        // Floats compare at the precision they are stored with.
        if (std::holds_alternative<float>(stored) || std::holds_alternative<float>(expected)) {
            // With a float on either side both are rounded to float: a stored int 16777217 equals
            // an expected 16777216.0.
            a = static_cast<float>(a);
            b = static_cast<float>(b);
        }
        order = a < b ? -1 : a > b ? 1 : 0;
    }
    // The last branch takes ">=" and anything unknown too, so op has to pass isOperator first.
    bool ok = op == "==" ? order == 0 : op == "!=" ? order != 0 : op == "<" ? order < 0 : op == "<=" ? order <= 0
            : op == ">" ? order > 0 : order >= 0;
    if (!ok) error = "found " + valueText(stored);
    return ok;
}

bool isOperator(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Names match exactly, case included; key is left untouched when none does.
bool parseKey(const std::string& name, Key& key) {
    static const std::pair<const char*, Key> keys[] = {
        {"Escape", Key::Escape}, {"J", Key::J}, {"R", Key::R}, {"Space", Key::Space}, {"Up", Key::Up},
        {"Down", Key::Down}, {"Left", Key::Left}, {"Right", Key::Right}, {"W", Key::W}, {"A", Key::A},
        {"S", Key::S}, {"D", Key::D}, {"Enter", Key::Enter}};
    for (auto& [n, k] : keys)
        if (name == n) {
            key = k;
            return true;
        }
    return false;
}

std::string fmt(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// [SECTION] object lookup

// "tag:TAG" is the first shown object with that tag; a plain name may also name a hidden object.
Object* lookup(Engine& engine, const std::string& name, bool shownOnly) {
    // The prefix counts only at the start of the name, and a tag finds shown objects whatever
    // shownOnly says.
    if (name.rfind("tag:", 0) == 0) return engine.findShownWithTag(name.substr(4));
    // A shown object wins over a hidden one of the same name.
    if (Object* o = engine.findShownByName(name)) return o;
    return shownOnly ? nullptr : engine.findAnyByName(name);
}

// Tests the same prefix as lookup, so the message fits the search that failed.
std::string describe(const std::string& name) { return name.rfind("tag:", 0) == 0 ? "no shown object with tag " + name.substr(4) : "no object named \"" + name + "\""; }

} // namespace console

} // namespace tv
