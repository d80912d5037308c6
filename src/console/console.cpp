// The console's commands and, after them, the command table that names each one with its
// arguments, help and word count. The words, values and lookups they share are in
// console_values; reading lines and running scripts in console_run.
//
// [SECTION] index: frames and waits · input · the store and checks · output · help and quitting ·
// the command table · a mistyped command's nearest name
#include "console/console.h"
#include "console/console_values.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "ui/font.h"
#include "ui/ui_layout.h"
#include "net/net.h"
#include "platform/clock.h"
#include "platform/colour_picker.h"
#include "platform/ui.h"
#include "services/clock_control.h"
#include "store/sqlite_store.h"

namespace tv {

using namespace console;

/// The handlers of the commands, one a command; each gets the words after checking their count.
struct ConsoleHandlers {
    using W = CommandWords;

    // [SECTION] frames and waits

    static bool frames(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        long n = 0;
        // from_chars has to consume the whole word, so "10x" is refused, and so is a count too
        // large for long. Zero is a valid count.
        auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), n);
        if (ec != std::errc() || p != w[1].data() + w[1].size() || n < 0) {
            error = "frames: \"" + w[1] + "\" is not a frame count";
            return false;
        }
        c.frames(n);
        return true;
    }

    static bool wait(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float s = 0;
        if (!parseFloat(w[1], s) || s < 0) {
            error = "wait: \"" + w[1] + "\" is not a number of seconds";
            return false;
        }
        // The target is fixed now, from the engine's unscaled time. The microsecond taken off
        // absorbs rounding in the summed frame times: thirty frames of 1/30 s can end a hair under
        // 1 second, and a 31st would run without it.
        double until = c.engine_.realTime() + s - 1e-6;
        // The handler only installs a task and returns; no frame has run yet. Each step runs one
        // frame and returns true, or returns false when the time is reached or a quit is
        // requested, so "wait 0" runs none. until is captured by value because the step outlives
        // this call, and the null end means there is no final check that could fail the line.
        c.task_ = Console::FrameTask{[&c, until] {
                                         if (c.engine_.realTime() >= until || c.engine_.quitRequested()) return false;
                                         c.hooks_.runFrame();
                                         return true;
                                     },
                                     nullptr};
        return true;
    }

    // Frames one by one at the game's own pace (one frame time apart) for that much wall-clock
    // time, so that what arrives in real time (network answers) arrives as it would in play.
    static bool waitReal(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float s = 0;
        if (!parseFloat(w[1], s) || s < 0 || s > 3600) {
            error = "wait-real: \"" + w[1] + "\" is not a number of seconds from 0 to 3600";
            return false;
        }
        using Clock = std::chrono::steady_clock;
        // A frame time of zero or less falls back to 1/30 s, which also keeps the division below
        // from dividing by zero.
        double step = c.engine_.options().frameTime > 0 ? c.engine_.options().frameTime : 1.0 / 30.0;
        // The number of frames is settled in advance: 2 seconds at 1/30 s make 60. A machine that
        // falls behind still runs all 60 and takes longer over them.
        long count = std::lround(s / step);
        auto begin = Clock::now();
        // The step's by-value captures are const inside its body, so the count sits behind a
        // shared pointer, which copies of the step also share.
        auto done = std::make_shared<long>(0);
        c.task_ = Console::FrameTask{};
        c.task_->step = [&c, count, step, begin, done] {
            if (*done >= count || c.engine_.quitRequested()) return false;
            c.hooks_.runFrame();
            ++*done;
            // Each due time is counted from begin, not from the frame before, so small delays do
            // not add up: at 1/30 s the step after frame 30 is due 1 second after the start,
            // however late frame 29 was.
            c.task_->notBefore = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(*done) * step));
            return true;
        };
        return true;
    }

    // Frames at the game's own pace until a frame ends with no request running (an answer that
    // starts the next request keeps it going), then one more frame for the components to act on
    // the last answer. SECONDS of wall-clock time bound the wait; requests still running then
    // fail the line.
    static bool waitNetwork(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float s = 0;
        if (!parseFloat(w[1], s) || s <= 0 || s > 3600) {
            error = "wait-network: \"" + w[1] + "\" is not a number of seconds above 0 and up to 3600";
            return false;
        }
        using Clock = std::chrono::steady_clock;
        double step = c.engine_.options().frameTime > 0 ? c.engine_.options().frameTime : 1.0 / 30.0;
        auto begin = Clock::now();
        auto deadline = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
        // Frames while requests run, then (when none is left) the one more frame, then done.
        struct State {
            // Shared by step and end. frames drives the pacing, running is the last request count
            // read, settled says that the waiting is over, by an idle network or by the deadline,
            // and last says that the closing step has been taken.
            long frames = 0;
            int running = 0;
            bool settled = false, last = false;
        };
        auto state = std::make_shared<State>();
        c.task_ = Console::FrameTask{};
        c.task_->step = [&c, step, begin, deadline, state] {
            // Trace for requests that finish during the third frame: steps 1 to 3 each run a
            // frame, and the third reads a count of 0 and sets settled; step 4 sets last and runs
            // the one more frame; step 5 returns false. Four frames run in all.
            if (c.engine_.quitRequested() || state->last) return false;
            if (state->settled) {
                state->last = true;
                // Settled by the deadline with requests left: stop without the extra frame, since
                // there is no last answer to act on, and leave running above 0 for end to report.
                if (state->running > 0) return false;
                c.hooks_.runFrame();
                return true;
            }
            // The frame comes before the count, so a request that this frame starts is seen, and
            // at least one frame runs even when the network is idle at the start.
            c.hooks_.runFrame();
            ++state->frames;
            state->running = runningRequestCount();
            if (state->running == 0 || Clock::now() >= deadline) {
                state->settled = true;
                c.task_->notBefore = {};
            } else {
                // Paced from begin as in waitReal, but with the deadline as the latest due time,
                // so a long frame time cannot stretch the pause past it.
                c.task_->notBefore = std::min(deadline, begin + std::chrono::duration_cast<Clock::duration>(
                                                                    std::chrono::duration<double>(static_cast<double>(state->frames) * step)));
            }
            return true;
        };
        // Goes by the count from the last waiting frame. It is not read again after the extra
        // frame, so a request started there does not fail the line. seconds keeps the word as
        // typed for the message.
        c.task_->end = [state, seconds = w[1]](std::string& e) {
            if (state->running == 0) return true;
            e = "wait-network: " + std::to_string(state->running) + (state->running == 1 ? " request is" : " requests are") +
                " still running after " + seconds + " seconds";
            return false;
        };
        return true;
    }

    // [SECTION] input: controls, keys, driving, placing, the colour picker, the clock

    static bool click(Console& c, const W& l, std::string& error) {
        Button* b = control<Button>(c.engine_, l.words[1], "button", error);
        if (!b) return false;
        b->press();
        return true;
    }

    static bool toggle(Console& c, const W& l, std::string& error) {
        // The on or off word is checked before the lookup, so a bad word is reported first, and a
        // failure of either kind changes nothing.
        const auto& w = l.words;
        if (w[2] != "on" && w[2] != "off") {
            error = "toggle: expected on or off, found \"" + w[2] + "\"";
            return false;
        }
        Toggle* t = control<Toggle>(c.engine_, w[1], "toggle", error);
        if (!t) return false;
        t->setIsOn(w[2] == "on");
        return true;
    }

    static bool slider(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float v = 0;
        if (!parseFloat(w[2], v)) {
            error = "slider: \"" + w[2] + "\" is not a number";
            return false;
        }
        Slider* s = control<Slider>(c.engine_, w[1], "slider", error);
        if (!s) return false;
        s->setValue(v);
        return true;
    }

    static bool key(Console& c, const W& l, std::string& error) {
        Key k{};
        if (!parseKey(l.words[1], k)) {
            // This list and the one in the command table's help are both written by hand; a key
            // added to parseKey() needs both.
            error = "key: unknown key \"" + l.words[1] + "\" (Escape, J, R, Space, Up, Down, Left, Right, W, A, S, D, Enter)";
            return false;
        }
        c.engine_.pressKey(k);
        return true;
    }

    static bool device(Console& c, const W& l, std::string& error) {
        const std::string& what = l.words[1];
        if (what == "hidden" || what == "shown") c.engine_.reportPageHidden(what == "hidden");
        else if (what == "upright" || what == "sideways") c.engine_.reportScreenUpright(what == "upright");
        else {
            error = "device: unknown report \"" + what + "\" (hidden, shown, upright, sideways)";
            return false;
        }
        return true;
    }

    static bool drive(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float v = 0;
        if (!parseFloat(w[2], v)) {
            error = "drive: \"" + w[2] + "\" is not a number";
            return false;
        }
        // Steering has two sides, the other inputs run from 0 to 1. The range is tested before the
        // name, so an unknown input with the value 2 is reported for its range, and for its name
        // only when the value fits.
        bool steer = w[1] == "steer";
        if ((steer && (v < -1 || v > 1)) || (!steer && (v < 0 || v > 1))) {
            error = "drive: " + w[1] + " must lie in " + (steer ? "-1..1" : "0..1");
            return false;
        }
        if (!findWithTag("Player") || !findWithTag("Player")->getComponent<VehicleController>()) {
            error = "drive: no player car in scene \"" + c.engine_.sceneName() + "\"";
            return false;
        }
        // drive_ holds all four inputs together, and a command changes one and leaves the others
        // as they were: "drive throttle 1" followed by "drive steer 0.5" holds both. "drive
        // throttle 0" lets go of one.
        if (w[1] == "throttle") c.drive_.throttle = v;
        else if (w[1] == "brake") c.drive_.brake = v;
        else if (steer) c.drive_.steer = v;
        else if (w[1] == "handbrake") c.drive_.handbrake = v;
        else {
            error = "drive: expected throttle, brake, steer or handbrake, found \"" + w[1] + "\"";
            return false;
        }
        c.engine_.holdDriving(InputOrigin::Console, c.drive_);
        return true;
    }

    static bool place(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        float x, y, z;
        if (!parseFloat(w[2], x) || !parseFloat(w[3], y) || !parseFloat(w[4], z)) {
            error = "place: expected three numbers";
            return false;
        }
        // With false the lookup also finds hidden objects, so a thing can be placed before it is
        // shown.
        Object* o = lookup(c.engine_, w[1], false);
        if (!o) {
            error = describe(w[1]);
            return false;
        }
        if (auto* car = o->getComponent<VehicleController>()) car->placeAt({x, y, z});
        else o->setPosition({x, y, z});
        return true;
    }

    static bool pickColour(Console&, const W& l, std::string& error) {
        const auto& w = l.words;
        // All four channels are checked before the picker is looked for, so a bad word leaves the
        // picker untouched.
        float ch[4];
        for (int i = 0; i < 4; ++i)
            if (!parseFloat(w[1 + i], ch[i]) || ch[i] < 0 || ch[i] > 1) {
                error = "pick-colour: channel \"" + w[1 + i] + "\" must be a number from 0 to 1";
                return false;
            }
        auto* picker = findFirstComponent<ColourPickerControl>();
        if (!picker) {
            error = "pick-colour: no colour picker is shown";
            return false;
        }
        picker->pick({ch[0], ch[1], ch[2], ch[3]});
        return true;
    }

    static bool clock(Console&, const W& l, std::string& error) {
        const std::string& a = l.words[1];
        // The length of at least 3 leaves room for one character between the plus and the unit. A
        // word with another ending, such as "+5x", is not taken as relative; it goes on to the
        // date parser and fails there with a message that names both forms.
        if (a.size() >= 3 && a[0] == '+' && (a.back() == 'd' || a.back() == 'h' || a.back() == 'm' || a.back() == 's')) {
            int n = 0;
            // The range leaves out the plus, which from_chars does not accept, and the unit at the
            // end; the number must fill all that is between.
            auto [p, ec] = std::from_chars(a.data() + 1, a.data() + a.size() - 1, n);
            if (ec != std::errc() || p != a.data() + a.size() - 1) {
                error = "clock: \"" + a + "\" is not +N followed by d, h, m or s";
                return false;
            }
            // The factors are doubles, so large counts do not overflow int: +30000d is
            // 2,592,000,000 seconds, more than a 32-bit int holds. +2h gives 7200.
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

    // [SECTION] the store and checks

    static bool set(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        if (w[1] != "store") {
            error = "usage: set store KEY VALUE";
            return false;
        }
        Value v;
        // quoted runs parallel to words and tells parseValue() whether this word stood in quotes,
        // since 12 is an integer and "12" a text.
        if (!parseValue(w[3], l.quoted[3], v, error)) {
            error = "set: " + error;
            return false;
        }
        // The variant's type picks the setter. The last branch takes whatever is left to be a
        // string, and std::get would throw for anything else, so a new type in Value needs its own
        // branch before it.
        if (auto* i = std::get_if<int>(&v)) c.store_.setInt(w[2], *i);
        else if (auto* f = std::get_if<float>(&v)) c.store_.setFloat(w[2], *f);
        else c.store_.setString(w[2], std::get<std::string>(v));
        return true;
    }

    static bool expect(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        // The table lets every check through with 2 to 4 arguments, so each one tests its own
        // count. words includes the command itself: "expect scene NAME" has size 3.
        auto need = [&](size_t n, const char* usage) {
            if (w.size() == n) return true;
            error = std::string("usage: ") + usage;
            return false;
        };
        const std::string& what = w[1];
        if (what == "store") {
            if (w.size() == 4 && w[3] == "absent") {
                if (!c.store_.hasKey(w[2])) return true;
                auto entries = c.store_.entries();
                const StoreEntry* e = findEntry(entries, w[2]);
                error = "expected " + w[2] + " absent, found " + (e ? valueText(e->value) : std::string("a value"));
                return false;
            }
            if (w.size() != 5 || !isOperator(w[3])) {
                error = "usage: expect store KEY == VALUE (or != < <= > >=), or expect store KEY absent";
                return false;
            }
            Value expected;
            if (!parseValue(w[4], l.quoted[4], expected, error)) {
                error = "expect: " + error;
                return false;
            }
            auto entries = c.store_.entries();
            const StoreEntry* e = findEntry(entries, w[2]);
            // A missing key fails every operator, != included: "expect store KEY != 5" needs the
            // key to exist.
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
            Object* o = lookup(c.engine_, w[2], false);
            Text* t = o ? o->getComponent<Text>() : nullptr;
            if (!t) {
                error = o ? "\"" + w[2] + "\" has no text" : describe(w[2]);
                return false;
            }
            bool same = t->text == w[4];
            // One line serves both operators: same must be true for == and false for !=. Equal
            // texts under != compare true with false, so the check fails.
            if (same == (w[3] == "==")) return true;
            error = "expected text of " + w[2] + " " + w[3] + " \"" + w[4] + "\", found \"" + t->text + "\"";
            return false;
        }
        if (what == "sprite") {
            if (w.size() != 5 || (w[3] != "==" && w[3] != "!=")) {
                error = "usage: expect sprite NAME == \"SPRITE\"";
                return false;
            }
            Object* o = lookup(c.engine_, w[2], false);
            Image* image = o ? o->getComponent<Image>() : nullptr;
            if (!image) {
                error = o ? "\"" + w[2] + "\" has no image" : describe(w[2]);
                return false;
            }
            if ((image->sprite == w[4]) == (w[3] == "==")) return true;
            error = "expected sprite of " + w[2] + " " + w[3] + " \"" + w[4] + "\", found \"" + image->sprite + "\"";
            return false;
        }
        if (what == "shown" || what == "hidden") {
            if (!need(3, "expect shown|hidden NAME")) return false;
            Object* o = lookup(c.engine_, w[2], false);
            // A misspelt name must not pass as hidden: only an object that exists is hidden.
            // A tag names no object of its own, so "hidden" of a tag means none is shown.
            bool isTag = w[2].rfind("tag:", 0) == 0;
            // For "shown" a missing object fails, tag or not. For "hidden" only a plain name does;
            // a tag goes on with shownNow false and passes.
            if (!o && (what == "shown" || !isTag)) {
                error = describe(w[2]);
                return false;
            }
            bool shownNow = o && o->isShown();
            if (shownNow == (what == "shown")) return true;
            error = "expected " + w[2] + " " + what + ", it is " + (shownNow ? "shown" : "hidden");
            return false;
        }
        if (what == "absent") {
            if (!need(3, "expect absent NAME")) return false;
            // A hidden object still counts as present, so this check is stricter than "hidden",
            // and the message says which state was found.
            Object* o = lookup(c.engine_, w[2], false);
            if (!o) return true;
            error = "expected no object named \"" + w[2] + "\", found one (" + (o->isShown() ? "shown" : "hidden") + ")";
            return false;
        }
        if (what == "interactable" || what == "not-interactable") {
            if (!need(3, "expect interactable|not-interactable NAME")) return false;
            Object* o = lookup(c.engine_, w[2], false);
            if (!o) {
                error = describe(w[2]);
                return false;
            }
            // Left unset here because each branch either assigns it or returns. The order decides
            // for an object with more than one of these controls: button, then toggle, then
            // slider.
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
        if (what == "device") {
            // What the game asks of the device: the screen kept on, the vibrations so far.
            const int vibrations = static_cast<int>(c.engine_.vibrations.size());
            if (w.size() == 3 && (w[2] == "awake" || w[2] == "asleep")) {
                if (c.engine_.screenAwake == (w[2] == "awake")) return true;
                error = "expected the screen kept " + w[2] + ", it is kept " + (c.engine_.screenAwake ? "awake" : "asleep");
                return false;
            }
            Value expected;
            // The size is tested first, so the words after it are indexed only when they exist.
            // The count is compared with integers alone; a text or a number with a point gets the
            // usage message.
            if (w.size() != 5 || w[2] != "vibrations" || !isOperator(w[3]) || !parseValue(w[4], l.quoted[4], expected, error) ||
                !std::holds_alternative<int>(expected)) {
                error = "usage: expect device awake|asleep, or expect device vibrations OP N";
                return false;
            }
            std::string why;
            if (compare(Value(vibrations), w[3], expected, why)) return true;
            error = "expected device vibrations " + w[3] + " " + w[4] + ", " + why;
            return false;
        }
        if (what == "scene") {
            if (!need(3, "expect scene NAME")) return false;
            if (c.engine_.sceneName() == w[2]) return true;
            error = "expected scene \"" + w[2] + "\", the loaded scene is \"" + c.engine_.sceneName() + "\"";
            return false;
        }
        error = "expect: unknown check \"" + what + "\"";
        return false;
    }

    // [SECTION] output: values, lists, the store, pictures, the view

    static bool print(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        // Without this, "print scene X" would go on to look up an object named X and fail over
        // that name instead.
        if (w.size() > 2 && (w[1] == "scene" || w[1] == "engine")) { // these take no name
            error = "usage: print " + w[1];
            return false;
        }
        if (w.size() == 2 && w[1] == "scene") {
            c.out_ << c.engine_.sceneName() << "\n";
            return true;
        }
        if (w.size() == 2 && w[1] == "engine") {
            // The player car's engine: revs, gear, throttle, and the unscaled game time (a
            // recording's own clock).
            Object* player = findWithTag("Player");
            VehicleController* car = player ? player->getComponent<VehicleController>() : nullptr;
            if (!car) {
                error = "print engine: no player car in scene \"" + c.engine_.sceneName() + "\"";
                return false;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%.0f %d %.2f %.3f", car->engineRpm(), car->gear(), car->engineThrottle(),
                          c.engine_.realTime());
            c.out_ << line << "\n";
            return true;
        }
        if (w.size() == 2 && w[1] == "device") {
            c.out_ << (c.engine_.screenAwake ? "awake" : "asleep") << " " << c.engine_.vibrations.size() << "\n";
            return true;
        }
        if (w.size() != 3) {
            error = "usage: print store KEY | print text NAME | print shown NAME | print position NAME | print rect NAME | "
                    "print scene | print engine | print device";
            return false;
        }
        if (w[1] == "store") {
            // A missing key prints "absent" and the command succeeds, unlike expect with an
            // operator, so a script can look at a key without failing on it. This comes before the
            // object lookup because a key names no object.
            auto entries = c.store_.entries();
            const StoreEntry* e = findEntry(entries, w[2]);
            c.out_ << (e ? valueText(e->value) : std::string("absent")) << "\n";
            return true;
        }
        Object* o = lookup(c.engine_, w[2], false);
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
            c.out_ << t->text << "\n";
        } else if (w[1] == "shown") {
            c.out_ << (o->isShown() ? "shown" : "hidden") << "\n";
        } else if (w[1] == "position") {
            Vec3 p = o->position();
            c.out_ << fmt(p.x) << " " << fmt(p.y) << " " << fmt(p.z) << "\n";
        } else if (w[1] == "rect") {
            // Where the window draws it (headless: where a window of the fixed screen would).
            front::PixelRect r;
            if (!front::placedRect(*o, front::engineUiScale(c.engine_), r)) {
                error = "\"" + w[2] + "\" is not an interface element";
                return false;
            }
            // Tested only after the element is known to belong to the interface, so each mistake
            // has its own message. A hidden element fails the command, as its rectangle is not on
            // the screen.
            if (!o->isShown()) {
                error = "\"" + w[2] + "\" is hidden";
                return false;
            }
            c.out_ << std::lround(r.x) << " " << std::lround(r.y) << " " << std::lround(r.w) << " " << std::lround(r.h) << "\n";
        } else {
            error = "print: unknown value \"" + w[1] + "\"";
            return false;
        }
        return true;
    }

    static bool list(Console& c, const W& l, std::string& error) {
        const auto& w = l.words;
        if (w.size() == 2 && (w[1] == "controls" || w[1] == "texts")) return listInterface(c, w[1] == "controls", error);
        if (w.size() != 3 || w[1] != "tag") {
            error = "usage: list tag TAG | list controls | list texts";
            return false;
        }
        std::vector<Object*> found;
        c.engine_.findAllShownWithTag(w[2], found);
        for (Object* o : found) c.out_ << o->name() << "\n";
        return true;
    }

    // Every shown control with the rectangle a press lands in (NAME X Y W H, window pixels, and
    // "covered" when a press at its centre lands on something drawn over it), or
    // every shown text with the size it is drawn at after fitting its rectangle (NAME PIXELS
    // fits|overflows, and "under CONTROL" when a control other than its own is drawn over its
    // letters), in drawing order; headless as a window of the fixed screen would.
    static bool listInterface(Console& c, bool controls, std::string& error) {
        const front::UiScale frame = front::engineUiScale(c.engine_);
        std::vector<front::UiNode> nodes;
        front::collectUi(c.engine_.frameView(), frame, nodes);
        // Only the text list needs the font. It is loaded once and kept for later calls, and
        // loaded is set only after success, so a failed load is tried again next time.
        static front::Font font;
        static bool loaded = false;
        if (!controls && !loaded) {
            std::string why;
            if (!font.load(front::defaultFontPath(), why)) {
                error = "list texts: " + why;
                return false;
            }
            loaded = true;
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            const front::UiNode& n = nodes[i];
            const front::PixelRect& r = n.rect;
            if (controls) {
                if (!front::isControl(*n.object)) continue;
                // Covered: a press at its centre lands on something else drawn over it.
                const front::UiHit hit = front::hitTest(nodes, r.x + r.w * 0.5f, r.y + r.h * 0.5f);
                // hitTest() answers with the control that a press at the centre reaches; any other
                // answer than this object marks it as covered.
                c.out_ << quotedIfSpaced(n.object->name()) << " " << std::lround(r.x) << " " << std::lround(r.y) << " "
                       << std::lround(r.w) << " " << std::lround(r.h) << (hit.control == n.object ? "" : " covered") << "\n";
                continue;
            }
            const Text* t = n.object->getComponent<Text>();
            if (!t || !t->enabled() || t->text.empty() || t->color.a <= 0.0f) continue;
            // The compact size is used only on a compact frame and only when the text has one;
            // otherwise the ordinary size is. Either is multiplied by the frame's scale: size 18
            // at scale 1.5 asks for 27 pixels. The fitted size, not this request, is what gets
            // printed.
            const front::FittedText f = front::fitText(font, t->text, r.w, r.h, static_cast<float>(frame.compact && t->compactFontSize > 0 ? t->compactFontSize : t->fontSize) * frame.scale,
                                                       frame.smallestTextPx(), t->wrap);
            char px[32];
            std::snprintf(px, sizeof px, "%.1f", f.px);
            c.out_ << quotedIfSpaced(n.object->name()) << " " << px << (f.fits ? " fits" : " overflows");
            if (const Object* over = controlOverLetters(nodes, i, f, t->align)) c.out_ << " under " << quotedIfSpaced(over->name());
            c.out_ << "\n";
        }
        return true;
    }
    // The first control drawn after the text at nodes[i] whose rectangle reaches into the text's
    // letters (placed as the renderer places them: lines centred on the rectangle's height, each
    // by the text's alignment) without hiding them whole (a panel opened over another hides what
    // is under it, which is no clash, and so does a control on a panel drawn over the letters
    // whole), other than a control the text belongs to; null when none.
    static const Object* controlOverLetters(const std::vector<front::UiNode>& nodes, size_t i, const front::FittedText& f,
                                            TextAlign align) {
        // Works from the box the letters fill, not from the text's own rectangle, which can be
        // larger and would report clashes with empty space.
        const front::PixelRect& r = nodes[i].rect;
        const float height = f.layout.lineHeight * static_cast<float>(f.layout.lines.size());
        float width = 0.0f;
        for (const front::TextLine& line : f.layout.lines) width = std::max(width, line.width);
        // Placed by the widest line. For a rectangle at x 100 that is 200 wide, with letters 80
        // wide, left gives 100, centre 160 and right 220.
        const float left = align == TextAlign::Left ? r.x : align == TextAlign::Center ? r.x + (r.w - width) * 0.5f : r.x + r.w - width;
        // Letters 24 high in a rectangle 40 high start 8 pixels down. Letters higher than the
        // rectangle get a negative offset and stick out equally above and below.
        const front::PixelRect letters{left, r.y + (r.h - height) * 0.5f, width, height};
        // Climbs from text through its parents and counts the object itself, so a button owns the
        // label inside it and is not reported as lying over it.
        auto owns = [](const Object* control, const Object* text) {
            for (const Object* o = text; o; o = o->parent())
                if (o == control) return true;
            return false;
        };
        constexpr float kSlack = 2.0f;   // pixels of a neighbour's rounded edge that may touch the letters
        // True when b covers the letters whole, where up to kSlack pixels missing at each side
        // still count as whole.
        auto hides = [&](const front::PixelRect& b) {
            return b.x <= letters.x + kSlack && b.y <= letters.y + kSlack && b.x + b.w + kSlack >= letters.x + letters.w &&
                   b.y + b.h + kSlack >= letters.y + letters.h;
        };
        // A panel drawn after the text (between it and the control) that hides the letters whole.
        auto onCoveringPanel = [&](size_t j) {
            // Looks only at nodes drawn after the text and before the control, and among them only
            // at the control's own ancestors. A panel elsewhere that hides the letters does not
            // excuse this control.
            for (size_t k = i + 1; k < j; ++k)
                if (owns(nodes[k].object, nodes[j].object) && hides(nodes[k].rect)) return true;
            return false;
        };
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            const front::UiNode& m = nodes[j];
            if (!front::isControl(*m.object) || owns(m.object, nodes[i].object)) continue;
            const front::PixelRect& b = m.rect;
            // The two must overlap by more than kSlack on both axes. With letters ending at x 180,
            // a control starting at 178 gives 180 < 180 and does not meet them; one starting at
            // 177 passes that test.
            const bool meet = b.x + kSlack < letters.x + letters.w && letters.x + kSlack < b.x + b.w &&
                              b.y + kSlack < letters.y + letters.h && letters.y + kSlack < b.y + b.h;
            // The first match in drawing order is returned, so a text under two controls names the
            // one drawn earlier.
            if (meet && !hides(b) && !onCoveringPanel(j)) return m.object;
        }
        return nullptr;
    }
    static std::string quotedIfSpaced(const std::string& name) {
        return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
    }

    static bool dump(Console& c, const W& l, std::string& error) {
        if (l.words[1] != "store") {
            error = "usage: dump store";
            return false;
        }
        // Keys and texts that are not valid UTF-8 show their stray bytes as \xNN.
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        // ordered_json keeps insertion order, so the dump lists the keys as entries() delivers
        // them.
        for (auto& e : c.store_.entries()) {
            nlohmann::ordered_json item;
            item["type"] = typeName(e.value);
            // dump() throws on invalid UTF-8, so texts and keys are escaped first. visit() stores
            // a number under its own JSON type; its lambda must compile for strings too, although
            // they do not get there.
            if (auto* text = std::get_if<std::string>(&e.value)) item["value"] = escapeInvalidUtf8(*text);
            else std::visit([&](auto& v) { item["value"] = v; }, e.value);
            j[escapeInvalidUtf8(e.key)] = item;
        }
        c.out_ << j.dump() << "\n";
        return true;
    }

    static bool screenshot(Console& c, const W& l, std::string& error) {
        if (!c.hooks_.screenshot) {
            error = "screenshot: only in window mode (this run is headless)";
            return false;
        }
        return c.hooks_.screenshot(l.words[1], error);
    }

    static bool view(Console& c, const W& l, std::string& error) {
        if (!c.hooks_.view) {
            error = "view: only in window mode (this run is headless)";
            return false;
        }
        std::string answer;
        // The words after the command's name go to the hook as they are, and the hook fills error
        // when it returns false. An empty answer prints no blank line.
        if (!c.hooks_.view(std::vector<std::string>(l.words.begin() + 1, l.words.end()), answer, error)) return false;
        if (!answer.empty()) c.out_ << answer << "\n";
        return true;
    }

    // [SECTION] help and quitting

    static bool help(Console& c, const W& l, std::string& error) {
        // One loop serves both forms. With a name, the other commands are skipped and the match
        // returns at once, so reaching the end of the loop with a name means that no command has
        // it.
        for (const ConsoleCommand& cmd : consoleCommands()) {
            if (l.words.size() == 2 && cmd.name != l.words[1]) continue;
            std::string head = std::string(cmd.name) + (cmd.arguments.empty() ? "" : " ") + std::string(cmd.arguments);
            c.out_ << head << "\n    " << cmd.help << "\n";
            if (l.words.size() == 2) return true;
        }
        if (l.words.size() == 2) {
            error = "help: no command named \"" + l.words[1] + "\"";
            return false;
        }
        return true;
    }

    static bool echo(Console& c, const W& l, std::string&) {
        for (size_t i = 1; i < l.words.size(); ++i) c.out_ << (i > 1 ? " " : "") << l.words[i];
        c.out_ << "\n";
        return true;
    }

    static bool quit(Console& c, const W&, std::string&) {
        // The engine's quitRequested() also stops the steps of the wait commands; quit_ is the
        // console's own mark.
        c.engine_.requestQuit();
        c.quit_ = true;
        return true;
    }
};

// [SECTION] the command table

const std::vector<ConsoleCommand>& consoleCommands() {
    using H = ConsoleHandlers;
    // The two numbers are the fewest and most arguments, not counting the command's name, so set
    // with 3 and 3 has words[1] to words[3]. Handlers index up to the fewest without a test of
    // their own, so lowering that number needs a look at the handler. Where the range is wide, as
    // for expect and print, the handler tests the rest. The order here is also the order of help
    // and decides ties in nearestCommand().
    static const std::vector<ConsoleCommand> commands = {
        {"frames", "N", "run N frames of the frame time", 1, 1, &H::frames},
        {"wait", "SECONDS", "run frames until that much game time (unscaled) has passed", 1, 1, &H::wait},
        {"wait-real", "SECONDS", "run frames at the game's own pace for that much wall-clock time (network answers arrive)", 1, 1, &H::waitReal},
        {"wait-network", "SECONDS", "run frames at the game's own pace until no network request is running, then one more (fails after SECONDS)", 1, 1, &H::waitNetwork},
        {"click", "NAME", "press the shown, enabled, interactable button", 1, 1, &H::click},
        {"toggle", "NAME on|off", "set a shown toggle", 2, 2, &H::toggle},
        {"slider", "NAME VALUE", "set a shown slider", 2, 2, &H::slider},
        {"key", "KEY", "press a key in the next frame (Escape, J, R, Space, Up, Down, Left, Right, W, A, S, D, Enter)", 1, 1, &H::key},
        {"device", "hidden|shown|upright|sideways", "report the page hidden or shown again, the screen turned upright or sideways", 1, 1, &H::device},
        {"drive", "throttle|brake|steer|handbrake VALUE", "hold one input of the player car (steer -1..1, the others 0..1)", 2, 2, &H::drive},
        {"place", "NAME X Y Z", "move an object or car to a position", 4, 4, &H::place},
        {"pick-colour", "R G B A", "pick a colour in the shown colour picker (channels 0..1)", 4, 4, &H::pickColour},
        {"clock", "+Nd | clock YYYY-MM-DDTHH:MM:SS", "move the device clock on (d, h, m or s) or set it", 1, 1, &H::clock},
        {"set", "store KEY VALUE", "store an integer, a decimal number (with a point) or a quoted text", 3, 3, &H::set},
        {"expect", "store|text|sprite|shown|hidden|absent|interactable|not-interactable|scene|device ...",
         "check the store (KEY OP VALUE or KEY absent), a text, an image's sprite, an object, the scene or the device "
         "(awake|asleep, vibrations OP N); fails the script otherwise", 2, 4, &H::expect},
        {"print", "store|text|shown|position|rect NAME | print scene | print engine | print device",
         "print a stored value, a text, shown or hidden, a position, a shown element's rectangle in window pixels "
         "(X Y W H), the scene, the player car's RPM GEAR THROTTLE SECONDS, or the device's screen (awake|asleep) "
         "and vibrations so far", 1, 2, &H::print},
        {"list", "tag TAG | list controls | list texts",
         "print the names of the shown objects with that tag; every shown control with its rectangle in window pixels "
         "(NAME X Y W H); every shown text with the pixel size it is drawn at (NAME PIXELS fits|overflows)",
         1, 2, &H::list},
        {"dump", "store", "print every stored key with its type and value as JSON", 1, 1, &H::dump},
        {"screenshot", "FILE.png", "save the window's picture (window mode)", 1, 1, &H::screenshot},
        {"view", "[fixed | adaptive | slow MS | probe]",
         "print the 3D view's share of the window's sides and its pixels (SHARE WxH); fixed or adaptive switches the "
         "dynamic resolution while driving; slow adds MS of work a frame for the whole window's pixels; probe prints "
         "the environment probe's cube side (0: none) and the faces drawn into it so far (window mode)",
         0, 2, &H::view},
        {"help", "[COMMAND]", "list the commands, or show one", 0, 1, &H::help},
        {"echo", "WORDS", "print the words (a mark in a script's output)", 1, 8, &H::echo},
        {"quit", "", "run the quit steps and end the script", 0, 0, &H::quit},
    };
    return commands;
}

// [SECTION] a mistyped command's nearest name

namespace {
size_t editDistance(std::string_view a, std::string_view b) {
    // Levenshtein distance with a single row: before turn i, row[j] is the number of edits from
    // the first i-1 letters of a to the first j letters of b. "clik" against "click" gives 1, the
    // one missing letter.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal and up save values of the row before, which this row overwrites as it goes: up
        // is kept before row[j] changes and becomes the next turn's diagonal. The minimum weighs a
        // deletion, an insertion and a match or replacement, in that order.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}
} // namespace

std::string nearestCommand(std::string_view name) {
    // A word this long is no slip of the fingers, and skipping it bounds the work.
    if (name.size() > 64) return {};
    std::string best;
    // One above the largest distance accepted, as the test below is strict. Up to 8 letters allow
    // 2 edits; 10 letters allow 3, as 10 / 3 is 3; 12 letters allow 4.
    size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
    for (const ConsoleCommand& c : consoleCommands()) {
        size_t d = editDistance(name, c.name);
        // Strictly less, so of two names equally near the earlier one in the table stays. If none
        // comes within the limit, best stays empty.
        if (d < bestDistance) {
            bestDistance = d;
            best = c.name;
        }
    }
    return best;
}

} // namespace tv
