// Engine costs: a frame with many pending timed calls, the cost of each due call, and
// building and starting a scene of 2,000 objects.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/ui.h"

using namespace tv;

namespace {

class Ticker : public Component {
public:
    long calls = 0;
    void tick() { ++calls; }
};

EngineOptions quiet() {
    EngineOptions o;
    o.echoLog = false;
    return o;
}

// 10,000 repeating calls wait for a time far ahead: the frame only looks at the heap's top.
void BM_FrameWithPendingTimedCalls(benchmark::State& state) {
    Engine e(quiet());
    Ticker* t = nullptr;
    e.registerScene("S", [&] { t = &createObject("T").addComponent<Ticker>(); });
    e.loadSceneNow("S");
    for (int i = 0; i < 10000; ++i) t->invokeRepeating(&Ticker::tick, 1e9f, 1.0f);
    for (auto _ : state) e.runFrame(1.0f / 30);
    benchmark::DoNotOptimize(t->calls);
}
BENCHMARK(BM_FrameWithPendingTimedCalls);

// Every frame all 3,000 repeating calls fall due: the time per call.
void BM_DueTimedCall(benchmark::State& state) {
    Engine e(quiet());
    Ticker* t = nullptr;
    e.registerScene("S", [&] { t = &createObject("T").addComponent<Ticker>(); });
    e.loadSceneNow("S");
    const int n = 3000;
    for (int i = 0; i < n; ++i) t->invokeRepeating(&Ticker::tick, 0.0f, 0.01f);
    for (auto _ : state) e.runFrame(0.01f);
    state.SetItemsProcessed(t->calls);
}
BENCHMARK(BM_DueTimedCall)->Unit(benchmark::kMicrosecond);

// A scene of 2,000 objects (panels, texts, buttons, plain nodes) built and started.
void BM_BuildAndStartScene(benchmark::State& state) {
    Engine e(quiet());
    e.registerScene("Big", [] {
        for (int g = 0; g < 100; ++g) {
            Object& group = createObject("Group" + std::to_string(g));
            for (int i = 0; i < 19; ++i) {
                Object& o = createObject("Item" + std::to_string(i), &group);
                if (i % 3 == 0) o.addComponent<Text>().text = "label";
                if (i % 3 == 1) o.addComponent<Button>();
                if (i % 3 == 2) o.addComponent<Image>();
                o.addComponent<RectLayout>();
            }
        }
    });
    e.registerScene("Empty", [] {});
    for (auto _ : state) {
        e.loadSceneNow("Big");
        state.PauseTiming();
        e.loadSceneNow("Empty");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAndStartScene)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
