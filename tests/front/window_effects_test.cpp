// The effects in a real window (SDL's offscreen driver, Mesa's software renderer): a car
// sliding through a drift arena leaves dark rubber on the road behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "app/session.h"
#include "console/console.h"
#include "engine/engine.h"
#include "front/window_game.h"
#include "front/window_session.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace fs = std::filesystem;
using namespace tv;

namespace {

TEST(WindowEffects, SkidMarksAppearBehindASlidingCar) {
    tv::testing::WindowGame game("skids");
    front::WindowOptions wo;
    wo.pace = false;
    wo.audio = false;
    wo.fixedFrameSeconds = 1.0f / 30.0f;   // the same drive however slowly the machine draws it
    ASSERT_EQ(game.open(wo), "");
    {
        auto& session = game.session;
        auto& window = *game.window;
        ASSERT_EQ(game.run("set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n"
                                 "click Button_Drive\nclick Button_DriftArena\nframes 4\nexpect scene DriftArena\n"
                                 "drive throttle 1\nwait 4\n"), 0) << game.err.str();
        EXPECT_TRUE(window.effects().skidMarks().segments().empty()) << "a straight run leaves no marks";

        ASSERT_EQ(game.run("drive steer -1\ndrive handbrake 1\nframes 6\ndrive handbrake 0\ndrive steer 0.25\nwait 1.5\n"), 0) << game.err.str();
        const auto& marks = window.effects().skidMarks();
        ASSERT_GT(marks.segments().size(), 10u);

        // The marks lie on the road behind the car: where it came from, not ahead of it.
        Object* car = session->engine().findShownWithTag("Player");
        ASSERT_NE(car, nullptr);
        const Vec3 forward = rotate(car->rotation(), {0, 0, 1});
        size_t behind = 0;
        for (const front::SkidSegment& s : marks.segments()) {
            EXPECT_NEAR(s.b.y, car->position().y, 1.5f);
            if (dot(s.b - car->position(), forward) < 0.5f) ++behind;
        }
        EXPECT_GT(behind * 10, marks.segments().size() * 8);

        // Drawn: the same frame with and without them differs only by darker road below the
        // horizon.
        std::vector<std::uint8_t> with, without;
        int w = 0, h = 0;
        ASSERT_TRUE(window.capture(with, w, h));
        window.setSkidMarksShown(false);
        ASSERT_TRUE(window.capture(without, w, h));
        window.setSkidMarksShown(true);
        ASSERT_EQ(with.size(), without.size());
        size_t darker = 0, lighter = 0;
        double rows = 0;
        for (size_t i = 0; i < with.size(); i += 3) {
            const int a = with[i] + with[i + 1] + with[i + 2], b = without[i] + without[i + 1] + without[i + 2];
            if (a + 36 < b) {
                ++darker;
                rows += static_cast<double>(i / 3 / static_cast<size_t>(w));
            } else if (a > b + 9) {
                ++lighter;
            }
        }
        EXPECT_GT(darker, 400u);
        EXPECT_LT(lighter, darker / 50);   // only darker (a stray edge pixel of the smoke aside)
        EXPECT_GT(rows / static_cast<double>(std::max<size_t>(darker, 1)), h * 0.4);
    }
}

// A see-through car (a ghost run) is drawn over the scene, not lost after the sky.
TEST(WindowEffects, ASeeThroughCarShowsOverTheRoad) {
    tv::testing::WindowGame game("ghost");
    front::WindowOptions wo;
    wo.pace = false;
    wo.audio = false;
    wo.fixedFrameSeconds = 1.0f / 30.0f;
    ASSERT_EQ(game.open(wo), "");
    ASSERT_EQ(game.run("set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n"
                       "click Button_Drive\nclick Button_DriftArena\nframes 4\nexpect scene DriftArena\nwait 1\n"), 0)
        << game.err.str();
    Object* car = game.session->engine().findShownWithTag("Player");
    ASSERT_NE(car, nullptr);
    auto setOpacity = [](auto& self, Object& o, float opacity) -> void {
        if (auto* r = o.getComponent<Renderer>()) r->opacity = opacity;
        for (int i = 0; i < o.childCount(); ++i) self(self, o.child(i), opacity);
    };
    std::vector<std::uint8_t> seeThrough, hidden;
    int w = 0, h = 0;
    setOpacity(setOpacity, *car, 0.4f);
    ASSERT_TRUE(game.window->capture(seeThrough, w, h));
    setOpacity(setOpacity, *car, 0.0f);
    ASSERT_TRUE(game.window->capture(hidden, w, h));
    ASSERT_EQ(seeThrough.size(), hidden.size());
    size_t changed = 0;
    for (size_t i = 0; i < seeThrough.size(); i += 3) {
        const int a = seeThrough[i] + seeThrough[i + 1] + seeThrough[i + 2], b = hidden[i] + hidden[i + 1] + hidden[i + 2];
        if (std::abs(a - b) > 24) ++changed;
    }
    EXPECT_GT(changed, static_cast<size_t>(w * h / 100)) << "the car's see-through body covers part of the view";
}

} // namespace
