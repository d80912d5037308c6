// [SECTION] index: words · values · object lookup · commands · scripts
#include "console/console.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "services/clock_control.h"
#include "store/sqlite_store.h"

namespace tv {

// [SECTION] words

bool splitCommand(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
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
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words.emplace_back(line.substr(start, i - start));
            quoted.push_back(false);
        }
    }
    return true;
}

// [SECTION] values

namespace {

using Value = std::variant<int, float, std::string>;

// An integer, a decimal number or (when quoted) a string.
bool parseValue(const std::string& word, bool wasQuoted, Value& out) {
    if (wasQuoted) {
        out = word;
        return true;
    }
    int i = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), i);
    if (ec == std::errc() && p == word.data() + word.size()) {
        out = i;
        return true;
    }
    char* end = nullptr;
    float f = std::strtof(word.c_str(), &end);
    if (!word.empty() && end == word.c_str() + word.size() && std::isfinite(f)) {
        out = f;
        return true;
    }
    return false;
}

bool parseFloat(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(out);
}

std::string valueText(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) {
        std::ostringstream s;
        s << *f;
        return s.str();
    }
    return std::get<std::string>(v);
}

std::string typeName(const Value& v) {
    return std::holds_alternative<int>(v) ? "int" : std::holds_alternative<float>(v) ? "float" : "string";
}

const StoreEntry* findEntry(const std::vector<StoreEntry>& entries, std::string_view key) {
    for (auto& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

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
        order = a < b ? -1 : a > b ? 1 : 0;
    } else {
        auto num = [](const Value& v) { return std::holds_alternative<int>(v) ? double(std::get<int>(v)) : double(std::get<float>(v)); };
        double a = num(stored), b = num(expected);
        // Floats compare at the precision they are stored with.
        if (std::holds_alternative<float>(stored) || std::holds_alternative<float>(expected)) {
            a = static_cast<float>(a);
            b = static_cast<float>(b);
        }
        order = a < b ? -1 : a > b ? 1 : 0;
    }
    bool ok = op == "==" ? order == 0 : op == "!=" ? order != 0 : op == "<" ? order < 0 : op == "<=" ? order <= 0
            : op == ">" ? order > 0 : order >= 0;
    if (!ok) error = "found " + valueText(stored);
    return ok;
}

bool isOperator(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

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

} // namespace

// [SECTION] object lookup

namespace {
// "tag:TAG" is the first shown object with that tag; a plain name may also name a hidden object.
Object* lookup(Engine& engine, const std::string& name, bool shownOnly) {
    if (name.rfind("tag:", 0) == 0) return engine.findShownWithTag(name.substr(4));
    if (Object* o = engine.findShownByName(name)) return o;
    return shownOnly ? nullptr : engine.findAnyByName(name);
}

std::string describe(const std::string& name) { return name.rfind("tag:", 0) == 0 ? "no shown object with tag " + name.substr(4) : "no object named \"" + name + "\""; }

// For click/toggle/slider: the shown object, or a sentence saying why it cannot be used.
template <class T>
T* control(Engine& engine, const std::string& name, const char* kind, std::string& error) {
    Object* o = lookup(engine, name, false);
    if (!o) {
        error = describe(name);
        return nullptr;
    }
    T* c = o->getComponent<T>();
    if (!c) {
        error = "\"" + name + "\" has no " + kind;
        return nullptr;
    }
    if (!o->isShown()) {
        error = "\"" + name + "\" is hidden";
        return nullptr;
    }
    if (!c->enabled()) {
        error = "the " + std::string(kind) + " of \"" + name + "\" is disabled";
        return nullptr;
    }
    if (!c->interactable) {
        error = "\"" + name + "\" is not interactable";
        return nullptr;
    }
    return c;
}
} // namespace

// [SECTION] commands

Console::Console(Engine& engine, SqliteStore& store, std::ostream& out, ConsoleHooks hooks)
    : engine_(engine), store_(store), out_(out), hooks_(std::move(hooks)) {
    if (!hooks_.runFrame) hooks_.runFrame = [this] { engine_.runFrame(); };
}

bool Console::frames(long count, std::string& error) {
    for (long i = 0; i < count && !engine_.quitRequested(); ++i) hooks_.runFrame();
    if (engine_.quitRequested()) quit_ = true;
    (void)error;
    return true;
}

bool Console::runLine(std::string_view line, std::string& error) {
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!splitCommand(line, w, q)) {
        error = "unterminated quote";
        return false;
    }
    if (w.empty()) return true;
    const std::string& cmd = w[0];
    auto need = [&](size_t n, const char* usage) {
        if (w.size() == n) return true;
        error = std::string("usage: ") + usage;
        return false;
    };

    if (cmd == "frames") {
        if (!need(2, "frames N")) return false;
        long n = 0;
        auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), n);
        if (ec != std::errc() || p != w[1].data() + w[1].size() || n < 0) {
            error = "frames: \"" + w[1] + "\" is not a frame count";
            return false;
        }
        return frames(n, error);
    }
    if (cmd == "wait") {
        float s = 0;
        if (!need(2, "wait SECONDS")) return false;
        if (!parseFloat(w[1], s) || s < 0) {
            error = "wait: \"" + w[1] + "\" is not a number of seconds";
            return false;
        }
        double until = engine_.realTime() + s - 1e-6;
        while (engine_.realTime() < until && !engine_.quitRequested()) hooks_.runFrame();
        if (engine_.quitRequested()) quit_ = true;
        return true;
    }
    if (cmd == "click") {
        if (!need(2, "click NAME")) return false;
        Button* b = control<Button>(engine_, w[1], "button", error);
        if (!b) return false;
        b->press();
        return true;
    }
    if (cmd == "toggle") {
        if (!need(3, "toggle NAME on|off")) return false;
        if (w[2] != "on" && w[2] != "off") {
            error = "toggle: expected on or off, found \"" + w[2] + "\"";
            return false;
        }
        Toggle* t = control<Toggle>(engine_, w[1], "toggle", error);
        if (!t) return false;
        t->setIsOn(w[2] == "on");
        return true;
    }
    if (cmd == "slider") {
        float v = 0;
        if (!need(3, "slider NAME VALUE")) return false;
        if (!parseFloat(w[2], v)) {
            error = "slider: \"" + w[2] + "\" is not a number";
            return false;
        }
        Slider* s = control<Slider>(engine_, w[1], "slider", error);
        if (!s) return false;
        s->setValue(v);
        return true;
    }
    if (cmd == "key") {
        Key k{};
        if (!need(2, "key KEY")) return false;
        if (!parseKey(w[1], k)) {
            error = "key: unknown key \"" + w[1] + "\" (Escape, J, R, Space, Up, Down, Left, Right, W, A, S, D, Enter)";
            return false;
        }
        engine_.pressKey(k);
        return true;
    }
    if (cmd == "drive") {
        float v = 0;
        if (!need(3, "drive throttle|brake|steer|handbrake VALUE")) return false;
        if (!parseFloat(w[2], v)) {
            error = "drive: \"" + w[2] + "\" is not a number";
            return false;
        }
        bool steer = w[1] == "steer";
        if ((steer && (v < -1 || v > 1)) || (!steer && (v < 0 || v > 1))) {
            error = "drive: " + w[1] + " must lie in " + (steer ? "-1..1" : "0..1");
            return false;
        }
        if (!findWithTag("Player") || !findWithTag("Player")->getComponent<VehicleController>()) {
            error = "drive: no player car in scene \"" + engine_.sceneName() + "\"";
            return false;
        }
        if (w[1] == "throttle") drive_.throttle = v;
        else if (w[1] == "brake") drive_.brake = v;
        else if (steer) drive_.steer = v;
        else if (w[1] == "handbrake") drive_.handbrake = v;
        else {
            error = "drive: expected throttle, brake, steer or handbrake, found \"" + w[1] + "\"";
            return false;
        }
        engine_.holdDriving(InputOrigin::Console, drive_);
        return true;
    }
    if (cmd == "place") {
        float x, y, z;
        if (!need(5, "place NAME X Y Z")) return false;
        if (!parseFloat(w[2], x) || !parseFloat(w[3], y) || !parseFloat(w[4], z)) {
            error = "place: expected three numbers";
            return false;
        }
        Object* o = lookup(engine_, w[1], false);
        if (!o) {
            error = describe(w[1]);
            return false;
        }
        if (auto* car = o->getComponent<VehicleController>()) car->placeAt({x, y, z});
        else o->setPosition({x, y, z});
        return true;
    }
    if (cmd == "pick-colour") {
        float c[4];
        if (!need(5, "pick-colour R G B A")) return false;
        for (int i = 0; i < 4; ++i)
            if (!parseFloat(w[1 + i], c[i]) || c[i] < 0 || c[i] > 1) {
                error = "pick-colour: channel \"" + w[1 + i] + "\" must be a number from 0 to 1";
                return false;
            }
        auto* picker = findFirstComponent<ColourPickerControl>();
        if (!picker) {
            error = "pick-colour: no colour picker is shown";
            return false;
        }
        picker->pick({c[0], c[1], c[2], c[3]});
        return true;
    }
    if (cmd == "clock") {
        if (!need(2, "clock +Nd | clock YYYY-MM-DDTHH:MM:SS")) return false;
        const std::string& a = w[1];
        if (a.size() >= 3 && a[0] == '+' && (a.back() == 'd' || a.back() == 'h' || a.back() == 'm' || a.back() == 's')) {
            int n = 0;
            auto [p, ec] = std::from_chars(a.data() + 1, a.data() + a.size() - 1, n);
            if (ec != std::errc() || p != a.data() + a.size() - 1) {
                error = "clock: \"" + a + "\" is not +N followed by d, h, m or s";
                return false;
            }
            double seconds = a.back() == 'd' ? n * 86400.0 : a.back() == 'h' ? n * 3600.0 : a.back() == 'm' ? n * 60.0 : n;
            advanceDeviceClock(seconds);
            return true;
        }
        auto t = parseIsoDateTime(a);
        if (!t) {
            error = "clock: \"" + a + "\" is neither +Nd nor YYYY-MM-DDTHH:MM:SS";
            return false;
        }
        setDeviceClock(*t);
        return true;
    }
    if (cmd == "set") {
        Value v;
        if (!need(4, "set store KEY VALUE") || w[1] != "store") {
            error = "usage: set store KEY VALUE";
            return false;
        }
        if (!parseValue(w[3], q[3], v)) {
            error = "set: \"" + w[3] + "\" is not an integer, a decimal number or a quoted string";
            return false;
        }
        if (auto* i = std::get_if<int>(&v)) store_.setInt(w[2], *i);
        else if (auto* f = std::get_if<float>(&v)) store_.setFloat(w[2], *f);
        else store_.setString(w[2], std::get<std::string>(v));
        return true;
    }
    if (cmd == "expect") {
        if (w.size() < 2) {
            error = "usage: expect store|text|shown|hidden|interactable|not-interactable|scene ...";
            return false;
        }
        const std::string& what = w[1];
        if (what == "store") {
            if (w.size() == 4 && w[3] == "absent") {
                if (!store_.hasKey(w[2])) return true;
                auto entries = store_.entries();
                const StoreEntry* e = findEntry(entries, w[2]);
                error = "expected " + w[2] + " absent, found " + (e ? valueText(e->value) : std::string("a value"));
                return false;
            }
            if (w.size() != 5 || !isOperator(w[3])) {
                error = "usage: expect store KEY == VALUE (or != < <= > >=), or expect store KEY absent";
                return false;
            }
            Value expected;
            if (!parseValue(w[4], q[4], expected)) {
                error = "expect: \"" + w[4] + "\" is not an integer, a decimal number or a quoted string";
                return false;
            }
            auto entries = store_.entries();
            const StoreEntry* e = findEntry(entries, w[2]);
            if (!e) {
                error = "expected " + w[2] + " " + w[3] + " " + valueText(expected) + ", but the key is absent";
                return false;
            }
            std::string why;
            if (compare(e->value, w[3], expected, why)) return true;
            error = "expected " + w[2] + " " + w[3] + " " + valueText(expected) + ", " + why;
            return false;
        }
        if (what == "text") {
            if (w.size() != 5 || (w[3] != "==" && w[3] != "!=")) {
                error = "usage: expect text NAME == \"TEXT\"";
                return false;
            }
            Object* o = lookup(engine_, w[2], false);
            Text* t = o ? o->getComponent<Text>() : nullptr;
            if (!t) {
                error = o ? "\"" + w[2] + "\" has no text" : describe(w[2]);
                return false;
            }
            bool same = t->text == w[4];
            if (same == (w[3] == "==")) return true;
            error = "expected text of " + w[2] + " " + w[3] + " \"" + w[4] + "\", found \"" + t->text + "\"";
            return false;
        }
        if (what == "shown" || what == "hidden") {
            if (!need(3, "expect shown|hidden NAME")) return false;
            Object* o = lookup(engine_, w[2], false);
            bool shownNow = o && o->isShown();
            if (!o && what == "shown") {
                error = describe(w[2]);
                return false;
            }
            if (shownNow == (what == "shown")) return true;
            error = "expected " + w[2] + " " + what + ", it is " + (shownNow ? "shown" : "hidden");
            return false;
        }
        if (what == "interactable" || what == "not-interactable") {
            if (!need(3, "expect interactable|not-interactable NAME")) return false;
            Object* o = lookup(engine_, w[2], false);
            if (!o) {
                error = describe(w[2]);
                return false;
            }
            bool is;
            if (auto* b = o->getComponent<Button>()) is = b->interactable;
            else if (auto* t = o->getComponent<Toggle>()) is = t->interactable;
            else if (auto* s = o->getComponent<Slider>()) is = s->interactable;
            else {
                error = "\"" + w[2] + "\" has no button, toggle or slider";
                return false;
            }
            if (is == (what == "interactable")) return true;
            error = "expected " + w[2] + " " + what;
            return false;
        }
        if (what == "scene") {
            if (!need(3, "expect scene NAME")) return false;
            if (engine_.sceneName() == w[2]) return true;
            error = "expected scene \"" + w[2] + "\", the loaded scene is \"" + engine_.sceneName() + "\"";
            return false;
        }
        error = "expect: unknown check \"" + what + "\"";
        return false;
    }
    if (cmd == "print") {
        if (w.size() == 2 && w[1] == "scene") {
            out_ << engine_.sceneName() << "\n";
            return true;
        }
        if (w.size() != 3) {
            error = "usage: print store KEY | print text NAME | print shown NAME | print position NAME | print scene";
            return false;
        }
        if (w[1] == "store") {
            auto entries = store_.entries();
            const StoreEntry* e = findEntry(entries, w[2]);
            out_ << (e ? valueText(e->value) : std::string("absent")) << "\n";
            return true;
        }
        Object* o = lookup(engine_, w[2], false);
        if (!o) {
            error = describe(w[2]);
            return false;
        }
        if (w[1] == "text") {
            Text* t = o->getComponent<Text>();
            if (!t) {
                error = "\"" + w[2] + "\" has no text";
                return false;
            }
            out_ << t->text << "\n";
        } else if (w[1] == "shown") {
            out_ << (o->isShown() ? "shown" : "hidden") << "\n";
        } else if (w[1] == "position") {
            Vec3 p = o->position();
            out_ << fmt(p.x) << " " << fmt(p.y) << " " << fmt(p.z) << "\n";
        } else {
            error = "print: unknown value \"" + w[1] + "\"";
            return false;
        }
        return true;
    }
    if (cmd == "list") {
        if (!need(3, "list tag TAG") || w[1] != "tag") {
            error = "usage: list tag TAG";
            return false;
        }
        std::vector<Object*> found;
        engine_.findAllShownWithTag(w[2], found);
        for (Object* o : found) out_ << o->name() << "\n";
        return true;
    }
    if (cmd == "dump") {
        if (!need(2, "dump store") || w[1] != "store") {
            error = "usage: dump store";
            return false;
        }
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (auto& e : store_.entries()) {
            nlohmann::ordered_json item;
            item["type"] = typeName(e.value);
            std::visit([&](auto& v) { item["value"] = v; }, e.value);
            j[e.key] = item;
        }
        out_ << j.dump() << "\n";
        return true;
    }
    if (cmd == "screenshot") {
        if (!need(2, "screenshot FILE.png")) return false;
        if (!hooks_.screenshot) {
            error = "screenshot: only in window mode (this run is headless)";
            return false;
        }
        return hooks_.screenshot(w[1], error);
    }
    if (cmd == "quit") {
        if (!need(1, "quit")) return false;
        engine_.requestQuit();
        quit_ = true;
        return true;
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}

// [SECTION] scripts

int Console::runScript(std::istream& script, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!quit_ && std::getline(script, line)) {
        ++number;
        std::string error;
        bool ok = false;
        try {
            ok = runLine(line, error);
        } catch (const std::exception& e) {
            error = std::string("internal error: ") + e.what();
        }
        out_.flush();
        if (!ok) {
            err << "line " << number << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace tv
