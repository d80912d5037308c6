// The console's reports of the screens of a tour (tests/web/scripts/layout_tour.tvs: "screen
// NAME", then `list controls` and `list texts`) read back, and checked against a finger's and an
// eye's measure on a screen of so many pixels per CSS pixel.
#pragma once
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tv::testing {

struct ReportedControl {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
    bool covered = false;
};
struct ReportedText {
    std::string name;
    float px = 0;
    bool fits = true;
    std::string under;   ///< a control drawn over its letters, or empty
};
struct ScreenReport {
    std::string name;
    std::vector<ReportedControl> controls;
    std::vector<ReportedText> texts;
};

/// The screens in the order the tour met them.
inline std::vector<ScreenReport> readTour(const std::string& output) {
    std::vector<ScreenReport> screens;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("screen ", 0) == 0) {
            screens.push_back({line.substr(7), {}, {}});
            continue;
        }
        if (screens.empty()) continue;
        std::vector<std::string> words;
        std::istringstream w(line);
        for (std::string word; w >> word;) words.push_back(word);
        const bool text = (words.size() == 3 || (words.size() == 5 && words[3] == "under")) &&
                          (words[2] == "fits" || words[2] == "overflows");
        if (text) {
            screens.back().texts.push_back({words[0], std::stof(words[1]), words[2] == "fits", words.size() == 5 ? words[4] : ""});
        } else if (words.size() == 5 || (words.size() == 6 && words[5] == "covered")) {
            screens.back().controls.push_back({words[0], std::stof(words[1]), std::stof(words[2]), std::stof(words[3]),
                                              std::stof(words[4]), words.size() == 6});
        }
    }
    return screens;
}

/// What is wrong with a screen of width x height pixels at ratio pixels per CSS pixel: a
/// control a press reaches under 44 CSS pixels either way, past the screen's edge, or into
/// another (one inside the other is a control's own part); a text under 12 CSS pixels, running
/// out of its rectangle, or with another control drawn over its letters.
inline std::vector<std::string> layoutFaults(const ScreenReport& s, float ratio, int width, int height) {
    std::vector<std::string> faults;
    auto css = [ratio](float v) { return std::to_string(static_cast<int>(std::lround(v / ratio))); };
    std::vector<const ReportedControl*> open;
    for (const ReportedControl& c : s.controls)
        if (!c.covered) open.push_back(&c);
    for (const ReportedControl* c : open) {
        if (c->w < 44.0f * ratio - 1.0f || c->h < 44.0f * ratio - 1.0f)
            faults.push_back(s.name + ": " + c->name + " is " + css(c->w) + "x" + css(c->h) + " CSS px");
        if (c->x < -0.5f || c->y < -0.5f || c->x + c->w > width + 1.0f || c->y + c->h > height + 1.0f)
            faults.push_back(s.name + ": " + c->name + " runs off the screen");
    }
    auto inside = [](const ReportedControl& a, const ReportedControl& b) {
        return a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.w <= b.x + b.w + 1 && a.y + a.h <= b.y + b.h + 1;
    };
    for (size_t i = 0; i < open.size(); ++i)
        for (size_t j = i + 1; j < open.size(); ++j) {
            const ReportedControl &a = *open[i], &b = *open[j];
            const bool meet = a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
            if (meet && !inside(a, b) && !inside(b, a)) faults.push_back(s.name + ": " + a.name + " runs into " + b.name);
        }
    for (const ReportedText& t : s.texts) {
        if (t.px < 12.0f * ratio - 0.1f) faults.push_back(s.name + ": " + t.name + " is drawn at " + css(t.px) + " CSS px");
        if (!t.fits) faults.push_back(s.name + ": " + t.name + " runs out of its rectangle");
        if (!t.under.empty()) faults.push_back(s.name + ": " + t.under + " is drawn over " + t.name);
    }
    return faults;
}

} // namespace tv::testing
