// A script run in steps by a frame loop that cannot wait (the browser's) gives the same answers,
// failure line and result as the same script run at once, at most one frame per step, and a
// command at the game's pace leaves steps without a frame until its next frame is due.
#include <gtest/gtest.h>

#include <sstream>

#include "console/console.h"
#include "startup/session_fixture.h"

namespace {

struct ScriptRun {
    std::string out, err;
    int result = -1;
    long frames = 0, steps = 0, idleSteps = 0, mostFramesInAStep = 0;
};

ScriptRun runScript(const std::string& text, bool stepped) {
    TempProfile profile;
    auto session = startSession(testOptions(profile.dir / "p"));
    ScriptRun r;
    if (!session) return r;
    std::ostringstream out, err;
    std::istringstream script(text);
    long framesThisStep = 0;
    tv::ConsoleHooks hooks;
    hooks.runFrame = [&] {
        ++r.frames;
        ++framesThisStep;
        session->engine().runFrame();
    };
    tv::Console console(session->engine(), session->store(), out, hooks);
    if (stepped) {
        console.beginScript(script, err);
        for (bool more = true; more; ++r.steps) {
            framesThisStep = 0;
            more = console.step();
            r.mostFramesInAStep = std::max(r.mostFramesInAStep, framesThisStep);
            if (framesThisStep == 0 && more) ++r.idleSteps;
        }
        r.result = console.scriptResult();
    } else {
        r.result = console.runScript(script, err);
    }
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(ConsoleSteps, AScriptInStepsAnswersAsAtOnce) {
    struct Case {
        const char* name;
        std::string script;
        bool paced;   // holds a command at the game's pace: some steps wait without a frame
    };
    const Case cases[] = {
        {"frames and answers", "frames 6\nprint scene\nframes 0\nwait 0.5\nprint scene\n", false},
        {"a failure ends the run", "frames 3\nexpect scene Nowhere\nprint scene\n", false},
        {"an unknown command after frames", "frames 2\nfrmaes 3\n", false},
        {"at the game's pace", "frames 6\nwait-real 0.3\nprint scene\n", true},
        {"quit ends the script", "frames 2\nquit\nprint scene\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun once = runScript(c.script, false);
        ScriptRun stepped = runScript(c.script, true);
        EXPECT_EQ(stepped.out, once.out);
        EXPECT_EQ(stepped.err, once.err);
        EXPECT_EQ(stepped.result, once.result);
        EXPECT_EQ(stepped.frames, once.frames);
        EXPECT_LE(stepped.mostFramesInAStep, 1);
        EXPECT_EQ(stepped.idleSteps > 0, c.paced) << stepped.idleSteps << " steps without a frame";
    }
}

} // namespace
