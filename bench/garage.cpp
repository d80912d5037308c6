// The cost of one garage frame: the per-frame steps of the garage's components (menu
// controller, carousel, ownership panel) in each view, and the whole headless frame
// around them (engine traversal, ads, store commit).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/session.h"
#include "engine/engine.h"
#include "garage/car_ownership.h"
#include "garage/car_select_system.h"
#include "garage/menu_script.h"
#include "platform/ui.h"

namespace {

// The numbers are the benchmarks' view arguments, cast straight from state.range(0), and they also
// end the profile folder's name, so they must stay in step with the Arg(0) to Arg(2)
// registrations.
enum class View { Menu = 0, Garage = 1, Customize = 2 };

struct GarageRun {
    std::filesystem::path profile;
    std::unique_ptr<app::GameSession> session;
    MenuScript* menu = nullptr;
    CarSelectSystem* carousel = nullptr;
    CarOwnershipController* ownership = nullptr;

    // Brings the game to the asked view by pressing the menu's own buttons. When the session does
    // not start, it returns early with menu still null, which is what both benchmarks test before
    // they use anything else here.
    explicit GarageRun(View view) {
        profile = std::filesystem::temp_directory_path() / ("torvaline-bench-garage-" + std::to_string(static_cast<int>(view)));
        // The folder's name is the same on every run of a view, so whatever an earlier run left
        // there is cleared first.
        std::filesystem::remove_all(profile);
        std::filesystem::create_directories(profile);
        app::SessionOptions o = app::offlineOptions(profile);
        std::string error;
        session = app::GameSession::start(o, error);
        if (!session) return;
        tv::Engine& e = session->engine();
        for (int i = 0; i < 6; ++i) e.runFrame();
        tv::Object* scripts = e.findAnyByName("GarageController");
        menu = scripts->getComponent<MenuScript>();
        carousel = scripts->getComponent<CarSelectSystem>();
        ownership = scripts->getComponent<CarOwnershipController>();
        press("Button_CloseDailyReward");
        // Customize is reached through the garage view: view 2 presses both buttons with a frame
        // between them, view 1 only the first, view 0 neither.
        if (view != View::Menu) press("Button_Garage");
        e.runFrame();
        if (view == View::Customize) press("Button_Customize");
        for (int i = 0; i < 30; ++i) e.runFrame();
    }
    ~GarageRun() {
        // The session has to end before its folder is removed; left to the member's own
        // destruction, it would outlive the remove_all below.
        session.reset();
        std::filesystem::remove_all(profile);
    }
    // Does nothing when the object or its Button is absent, so a renamed button leaves the run in
    // the wrong view without an error.
    void press(const char* name) {
        if (tv::Object* o = session->engine().findAnyByName(name))
            if (auto* b = o->getComponent<tv::Button>()) b->press();
    }
};

void BM_GarageComponentSteps(benchmark::State& state) {
    GarageRun run(static_cast<View>(state.range(0)));
    if (!run.menu) {
        state.SkipWithError("the garage did not start");
        return;
    }
    // The steps are called directly with no engine frame between them, so the engine's own work
    // stays out of the time.
    for (auto _ : state) {
        run.menu->onUpdate();
        run.carousel->onUpdate();
        run.ownership->onUpdate();
    }
}
BENCHMARK(BM_GarageComponentSteps)->Arg(0)->Arg(1)->Arg(2)->ArgName("view")->Unit(benchmark::kMicrosecond);

void BM_GarageWholeFrame(benchmark::State& state) {
    GarageRun run(static_cast<View>(state.range(0)));
    if (!run.menu) {
        state.SkipWithError("the garage did not start");
        return;
    }
    tv::Engine& e = run.session->engine();
    for (auto _ : state) e.runFrame();
}
BENCHMARK(BM_GarageWholeFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("view")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
