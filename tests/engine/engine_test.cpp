// The engine's semantics, each once: lifecycle order, scene loads, destroy, time, timed
// calls, sequences, lookups, physics dispatch, tree changes during traversal, input.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/world.h"
#include "platform/scene.h"
#include "platform/time.h"

using namespace tv;

namespace {

// Points at the running test's trace and is null between tests, so a probe that outlives its test
// writes nothing.
std::vector<std::string>* g_trace = nullptr;

// Records every stage it receives as "<object>.<stage>".
class Probe : public Component {
public:
    // The name is read at the moment of the call, so an object renamed later keeps its old name in
    // the earlier entries.
    void note(const std::string& what) { if (g_trace) g_trace->push_back(object().name() + "." + what); }
    // Notes before calling the hook, so whatever the hook causes comes after this entry in the
    // trace.
    void onCreate() override { note("create"); if (createHook) createHook(*this); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); if (updateHook) updateHook(*this); }
    void onSceneLoaded(std::string_view s) override { note("loaded:" + std::string(s)); }
    void onDestroy() override { note("destroy"); }
    void onTriggerEnter(Object& other) override { note("trigger:" + other.name()); }
    // Needs the other object to be set, as the engine's dispatch does; an empty Collision cannot
    // be noted.
    void onCollision(const Collision& c) override { note("hit:" + c.other->name()); }
    void onApplicationQuit() override { note("quit"); }
    std::function<void(Probe&)> createHook, updateHook;
    // Target for timed calls that leaves an entry in the trace, while count below only adds up how
    // often it was called.
    void tick() { note("tick"); }
    int ticks = 0;
    void count() { ++ticks; }
};

// Connects the probes to a fresh trace for each test. Engines are locals of the test body and are
// gone before TearDown, so their last stages still find the trace.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace = &trace; }
    void TearDown() override { g_trace = nullptr; }
    std::vector<std::string> trace;
    EngineOptions quiet() { EngineOptions o; o.echoLog = false; return o; }
    bool has(const std::string& s) const { return std::find(trace.begin(), trace.end(), s) != trace.end(); }
    // Gives the first occurrence, or the trace's size if there is none. A missing entry thus sorts
    // behind those present, and a comparison fails when the stage expected first never ran.
    size_t at(const std::string& s) const { return std::find(trace.begin(), trace.end(), s) - trace.begin(); }
};

TEST_F(EngineTest, SceneLoadRunsCreateAndEnableOfAllBeforeLoadedThenStartThenFrames) {
    Engine e(quiet());
    e.registerScene("S", [] {
        createObject("A").addComponent<Probe>();
        Object& b = createObject("B");
        b.addComponent<Probe>();
        Object& hidden = createObject("H");
        // Hidden before the component is added, so the load must pass over its stages.
        hidden.setActive(false);
        hidden.addComponent<Probe>();
    });
    e.loadSceneNow("S");
    // Create and enable run as a pair per object, not as two passes. The loaded and start stages
    // are separate passes, each beginning after the one before has reached both objects.
    EXPECT_EQ(trace, (std::vector<std::string>{"A.create", "A.enable", "B.create", "B.enable", "A.loaded:S",
                                               "B.loaded:S", "A.start", "B.start"}));
    trace.clear();
    // The starts already ran during the load, so the first frame holds updates alone.
    e.runFrame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.update", "B.update"}));
    // The inactive object runs its creation step when first shown, its start before its first frame.
    trace.clear();
    // The stages run inside setActive itself, before any frame.
    e.findAnyByName("H")->setActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"H.create", "H.enable"}));
    e.runFrame();
    // The trace still holds the two entries from above, so index 2 is the first of this frame: the
    // late start comes even before A's and B's updates.
    EXPECT_EQ(trace[2], "H.start");
}

TEST_F(EngineTest, CreationStepSeesEveryShownObjectAndInstancesRunTheirStepsAtOnce) {
    Engine e(quiet());
    bool sawLater = false;
    // The builder tags the root and adds the probe; name and position are given from outside.
    Prefab car{"Car", [](Object& root) { root.setTag("Player"); root.addComponent<Probe>(); }};
    e.registerScene("S", [&] {
        auto& first = createObject("First").addComponent<Probe>();
        first.createHook = [&](Probe&) {
            // Second is made after First in the scene, so finding it here shows that creation
            // steps wait until the whole scene has been built.
            sawLater = findWithTag("Later") != nullptr;
            Object& inst = instantiate(car, {1, 2, 3}, {}, nullptr);
            // The rename comes after instantiate has returned, which is why the trace knows the
            // instance's creation as Car(Clone).
            inst.setName("Car");
        };
        createObject("Second").setTag("Later");
    });
    e.loadSceneNow("S");
    EXPECT_TRUE(sawLater);
    // The instance was created inside First's creation step and ran its own steps there.
    EXPECT_LT(at("Car(Clone).create"), at("First.enable"));
    // The tag set by the prefab's builder is what finds it, under its new name and at the position
    // passed to instantiate.
    ASSERT_NE(findWithTag("Player"), nullptr);
    EXPECT_EQ(findWithTag("Player")->name(), "Car");
    EXPECT_EQ(findWithTag("Player")->position(), (Vec3{1, 2, 3}));
}

TEST_F(EngineTest, DestroyTakesEffectAtEndOfFrameAndHandlesGoEmpty) {
    Engine e(quiet());
    Ref<Object> obj;
    Ref<Probe> probe;
    e.registerScene("S", [&] {
        Object& o = createObject("Victim");
        probe = &o.addComponent<Probe>();
        obj = &o;
    });
    e.loadSceneNow("S");
    // The object destroys itself in the middle of its own update, so it has to stay alive at least
    // until that call returns.
    probe->updateHook = [](Probe& p) { destroy(p.object()); };
    e.runFrame();
    // Destroyed during the frame, gone after it: the update ran, then disable and destroy.
    EXPECT_FALSE(obj);
    EXPECT_FALSE(probe);
    // Both orders are needed: the update finishes first, then the object is disabled before it is
    // destroyed.
    EXPECT_LT(at("Victim.update"), at("Victim.disable"));
    EXPECT_LT(at("Victim.disable"), at("Victim.destroy"));
}

TEST_F(EngineTest, SceneLoadHappensAtEndOfFrameAndKeepsSurvivors) {
    Engine e(quiet());
    e.registerScene("One", [] {
        Object& keep = createObject("Keeper");
        keep.addComponent<Probe>();
        // Marks the one object that has to outlive the change of scene.
        keep.keepAcrossSceneLoads();
        createObject("Gone").addComponent<Probe>();
    });
    e.registerScene("Two", [] { createObject("New").addComponent<Probe>(); });
    e.loadSceneNow("One");
    // From here on the trace holds only what the change of scene causes.
    trace.clear();
    // Only a request: the name on the next line is still the old one, and the change comes with
    // the frame.
    loadScene("Two");
    EXPECT_EQ(loadedSceneName(), "One");
    e.runFrame();
    EXPECT_EQ(loadedSceneName(), "Two");
    EXPECT_TRUE(has("Gone.destroy"));
    EXPECT_FALSE(has("Keeper.destroy"));
    // The survivor is told about the new scene too, although it does not belong to it.
    EXPECT_TRUE(has("Keeper.loaded:Two"));
    // The old scene is taken down before the new one's creation steps, so the two never overlap.
    EXPECT_LT(at("Gone.destroy"), at("New.create"));
    EXPECT_NE(e.findAnyByName("Keeper"), nullptr);
    EXPECT_EQ(e.findAnyByName("Gone"), nullptr);
}

TEST_F(EngineTest, TimedCallsRunInScaledTimeRepeatCancelAndDieWithTheirComponent) {
    Engine e(quiet());
    Ref<Probe> p;
    e.registerScene("S", [&] { p = &createObject("P").addComponent<Probe>(); });
    e.loadSceneNow("S");
    p->invoke(&Probe::tick, 0.1f);
    p->invokeRepeating(&Probe::count, 0.1f, 1.0f);
    // At 0.05 s nothing is due. The next frame reaches 0.1 s, which fires the single call and the
    // first of the repeating ones.
    e.runFrame(0.05f);
    EXPECT_FALSE(has("P.tick"));
    e.runFrame(0.05f);
    EXPECT_TRUE(has("P.tick"));
    EXPECT_EQ(p->ticks, 1);
    // Time scale 0 stands everything still; it survives a scene load.
    setTimeScale(0);
    // Three seconds of frames, enough for three more calls if the time scale did not hold them
    // back.
    for (int i = 0; i < 90; ++i) e.runFrame(1.0f / 30);
    EXPECT_EQ(p->ticks, 1);
    setTimeScale(1);
    // Game time goes from 0.1 to 1.1 s, just where the second repeating call falls due.
    e.runFrame(1.0f);
    EXPECT_EQ(p->ticks, 2);
    // Piled-up registrations each keep firing until cancelled.
    for (int i = 0; i < 5; ++i) p->invokeRepeating(&Probe::count, 0.0f, 1.0f);
    e.runFrame(0.01f);
    EXPECT_EQ(p->ticks, 7);
    // Drops the old registration together with the five new ones; in the 3 s that follow each
    // would have fired again.
    p->cancelInvokes();
    e.runFrame(3.0f);
    EXPECT_EQ(p->ticks, 7);
    p->invokeRepeating(&Probe::count, 0.0f, 1.0f);
    // The fresh registration goes with its component. The count of pending calls shows it has been
    // removed and is not merely being skipped.
    destroy(p->object());
    e.runFrame(0.01f);
    e.runFrame(2.0f);
    EXPECT_EQ(e.pendingTimedCalls(), 0u);
}

TEST_F(EngineTest, SequencesWaitInGameTimeAndDieWithTheirComponent) {
    Engine e(quiet());
    Ref<Probe> p;
    e.registerScene("S", [&] { p = &createObject("P").addComponent<Probe>(); });
    e.loadSceneNow("S");
    int stage = 0;
    bool go = false;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine. It needs a
    // name and must outlive the sequences started from it.
    auto seq = [&]() -> Sequence {
        stage = 1;
        co_await wait(0.5f);
        stage = 2;
        co_await until([&] { return go; });
        stage = 3;
    };
    p->startSequence(seq());
    EXPECT_EQ(stage, 1); // runs until its first wait at once
    // 0.4 s is short of the wait of 0.5 s; the next frame brings the time to 0.6 s and passes it.
    e.runFrame(0.4f);
    EXPECT_EQ(stage, 1);
    e.runFrame(0.2f);
    EXPECT_EQ(stage, 2);
    // The condition is looked at again in the frames, so changing the variable alone does not move
    // the sequence on.
    go = true;
    e.runFrame(0.01f);
    EXPECT_EQ(stage, 3);
    // A sequence whose component is destroyed never resumes.
    stage = 0;
    p->startSequence(seq());
    // Destroyed while waiting. The frames below go well past its 0.5 s, yet the stage stays at 1.
    destroy(p->object());
    e.runFrame(0.01f);
    e.runFrame(1.0f);
    EXPECT_EQ(stage, 1);
}

TEST_F(EngineTest, LookupsSeeShownObjectsOnly) {
    Engine e(quiet());
    e.registerScene("S", [] {
        Object& parent = createObject("Parent");
        Object& child = createObject("Child", &parent);
        child.setTag("T");
        child.addComponent<Probe>();
        // The child's own flag stays on. It is hidden through its parent, which is enough to keep
        // it from the lookups.
        parent.setActive(false);
    });
    e.loadSceneNow("S");
    EXPECT_EQ(findByName("Child"), nullptr);
    EXPECT_EQ(findWithTag("T"), nullptr);
    EXPECT_EQ(findFirstComponent<Probe>(), nullptr);
    // Unlike the lookups above, this one also finds hidden objects, so tests use it to reach and
    // show them.
    EXPECT_NE(e.findAnyByName("Child"), nullptr);
    e.findAnyByName("Parent")->setActive(true);
    EXPECT_NE(findByName("Child"), nullptr);
    EXPECT_EQ(findAllWithTag("T").size(), 1u);
}

TEST_F(EngineTest, LookupsByTagFindTheFirstInTheTreeAsTagsAndTheTreeChange) {
    Engine e(quiet());
    e.registerScene("S", [] {
        Object& a = createObject("A");
        createObject("A1", &a).setTag("T");
        Object& b = createObject("B");
        b.setTag("T");
        createObject("B1", &b).setTag("T");
        createObject("C").setTag("U");
    });
    e.loadSceneNow("S");
    auto names = [](const std::vector<Object*>& list) {
        std::vector<std::string> out;
        for (Object* o : list) out.push_back(o->name());
        return out;
    };
    using Names = std::vector<std::string>;
    Object& b = *e.findAnyByName("B");
    Object& c = *e.findAnyByName("C");
    EXPECT_EQ(findWithTag("T")->name(), "A1");
    // The order is the tree's, with a parent before its children: A1 below A comes before the root
    // B, and B before B1.
    EXPECT_EQ(names(findAllWithTag("T")), (Names{"A1", "B", "B1"}));
    c.setTag("T");                                   // retagged: found under its new tag only
    createObject("D", &c).setTag("T");               // made during play
    EXPECT_EQ(findWithTag("U"), nullptr);
    EXPECT_EQ(names(findAllWithTag("T")), (Names{"A1", "B", "B1", "C", "D"}));
    e.findAnyByName("A1")->setParent(&c);            // moved to the end of C's children
    EXPECT_EQ(findWithTag("T")->name(), "B");
    EXPECT_EQ(names(findAllWithTag("T")), (Names{"B", "B1", "C", "D", "A1"}));
    b.setActive(false);                              // hidden with its child
    EXPECT_EQ(names(findAllWithTag("T")), (Names{"C", "D", "A1"}));
    b.setActive(true);
    destroy(b);                                      // to be destroyed: B itself is not found,
    EXPECT_EQ(findWithTag("T")->name(), "B1");       // the first lookup still sees its child,
    EXPECT_EQ(names(findAllWithTag("T")), (Names{"C", "D", "A1"}));   // the walk of all does not
    // The end of the frame removes B together with B1, so now the first lookup agrees with the
    // walk.
    e.runFrame();
    EXPECT_EQ(findWithTag("T")->name(), "C");
    // An object that was never given a tag answers to Untagged. The others left, C, D and A1,
    // carry T.
    EXPECT_EQ(names(findAllWithTag("Untagged")), (Names{"A"}));
}

// Stands in for the physics with a fixed script: a trigger in the second step and a contact of
// impulse 5 in the third, both between a and b.
class FakeWorld : public PhysicsWorld {
public:
    void addCollider(BoxCollider&) override {}
    void removeCollider(BoxCollider&) override {}
    void step(float) override {
        ++steps;
        if (g_trace) g_trace->push_back("step");
        if (steps == 2) pending.push_back({a, b, true, {}, 0});
        if (steps == 3) pending.push_back({a, b, false, {}, 5});
    }
    // Hands the events over and forgets them, so each is dispatched once.
    void takeEvents(std::vector<ContactEvent>& out) override {
        out.insert(out.end(), pending.begin(), pending.end());
        pending.clear();
    }
    void clear() override {}
    int steps = 0;
    // Set by the scene's builder and therefore valid before the first step runs.
    Ref<Object> a, b;
    std::vector<ContactEvent> pending;
};

TEST_F(EngineTest, PhysicsRunsFixedStepsAndDispatchesEventsAfterEachStep) {
    FakeWorld world;
    World game;
    game.physics = &world;
    // Makes this world the current one before the engine is built. Locals go in reverse order, so
    // the engine is gone before the world and the fake physics it uses.
    CurrentWorld current(game);
    Engine e(quiet());
    e.registerScene("S", [&] {
        Object& pickup = createObject("Pickup");
        pickup.addComponent<Probe>();
        Object& car = createObject("Car");
        car.addComponent<Probe>();
        world.a = &pickup;
        world.b = &car;
    });
    e.loadSceneNow("S");
    trace.clear();
    e.runFrame(1.0f / 30); // four steps of 1/120 s
    EXPECT_EQ(world.steps, 4);
    // Each event arrives right after its step and before the next one, at both objects, a first.
    // The updates follow once the four steps are done.
    EXPECT_EQ(trace, (std::vector<std::string>{"step", "step", "Pickup.trigger:Car", "Car.trigger:Pickup", "step",
                                               "Pickup.hit:Car", "Car.hit:Pickup", "step", "Pickup.update",
                                               "Car.update"}));
    // The outputs are handed the events of every step of the frame, not only its last step's.
    const FrameView& view = e.frameView();
    // The events came from steps 2 and 3 and must still be in the view after step 4.
    ASSERT_EQ(view.triggers().size(), 1u);
    EXPECT_EQ(view.triggers()[0].a.get(), world.a.get());
    ASSERT_EQ(view.contacts().size(), 1u);
    EXPECT_EQ(view.contacts()[0].impulse, 5.0f);
    setTimeScale(0);
    e.runFrame(1.0f / 30);
    EXPECT_EQ(world.steps, 4);
    EXPECT_TRUE(view.contacts().empty() && view.triggers().empty());   // a new frame starts empty
}

TEST_F(EngineTest, ReparentingDuringATraversalWaitsForTheEndOfTheFrame) {
    Engine e(quiet());
    Ref<Probe> mover;
    e.registerScene("S", [&] {
        Object& a = createObject("A");
        mover = &createObject("Mover", &a).addComponent<Probe>();
        createObject("B");
    });
    e.loadSceneNow("S");
    // B comes after A in the tree. If the move took place at once, the walk would meet Mover again
    // under B and update it twice in one frame.
    mover->updateHook = [&](Probe& p) { p.object().setParent(e.findAnyByName("B")); p.updateHook = nullptr; };
    e.runFrame();
    EXPECT_EQ(e.findAnyByName("Mover")->parent()->name(), "B");
    EXPECT_EQ(e.findAnyByName("A")->childCount(), 0);
    // The probe notes an update with or without a hook, so a second visit would be counted here.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Mover.update"), 1);
}

// A component with no per-frame step of its own (the frame stops walking to it).
class Quiet : public Component {};

TEST_F(EngineTest, FrameStepsReachEveryUpdatingComponentInTreeOrderAsTheTreeChanges) {
    Engine e(quiet());
    e.registerScene("S", [] {
        Object& r1 = createObject("R1");
        r1.addComponent<Quiet>();
        Object& mid = createObject("Mid", &r1);
        mid.addComponent<Quiet>();
        createObject("Deep", &mid).addComponent<Probe>();
        Object& r2 = createObject("R2");
        r2.addComponent<Quiet>();
        createObject("R2Child", &r2).addComponent<Quiet>();
        createObject("R3").addComponent<Probe>();
    });
    e.loadSceneNow("S");
    // Runs one frame and returns the names of the updated objects in order, cutting off the 7
    // characters of the stage.
    auto frame = [&] {
        trace.clear();
        e.runFrame();
        std::vector<std::string> updates;
        for (const std::string& t : trace)
            if (t.ends_with(".update")) updates.push_back(t.substr(0, t.size() - 7));
        return updates;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(frame(), (Names{"Deep", "R3"}));
    EXPECT_EQ(frame(), (Names{"Deep", "R3"}));   // the quiet ones dropped out, the rest still run
    Object& r2 = *e.findAnyByName("R2");
    // R2 has dropped out of the walk by now, so adding a component has to bring it back in.
    r2.addComponent<Probe>();                     // a step in a tree that had none
    EXPECT_EQ(frame(), (Names{"Deep", "R2", "R3"}));
    // R2Child never had a step below it. The move must open the path down to Deep again, and the
    // second frame checks that the path stays open.
    e.findAnyByName("Deep")->setParent(e.findAnyByName("R2Child"));
    EXPECT_EQ(frame(), (Names{"R2", "Deep", "R3"}));
    EXPECT_EQ(frame(), (Names{"R2", "Deep", "R3"}));
    r2.setActive(false);
    EXPECT_EQ(frame(), (Names{"R3"}));
    r2.setActive(true);
    EXPECT_EQ(frame(), (Names{"R2", "Deep", "R3"}));
    e.findAnyByName("R1")->setParent(e.findAnyByName("R3"));   // a root with no steps left moves under another
    // Mid has just moved along with R1 below R3, so Deep now comes after R3 in the tree.
    e.findAnyByName("Deep")->setParent(e.findAnyByName("Mid"));
    EXPECT_EQ(frame(), (Names{"R2", "R3", "Deep"}));
    destroy(r2);   // its steps stop at once, the tree goes at the end of the frame
    EXPECT_EQ(frame(), (Names{"R3", "Deep"}));
    EXPECT_EQ(e.findAnyByName("R2"), nullptr);
    EXPECT_EQ(frame(), (Names{"R3", "Deep"}));
}

TEST_F(EngineTest, AKeyGoesDownInTheNextFrameOnly) {
    Engine e(quiet());
    std::vector<bool> seen;
    e.registerScene("S", [&] {
        createObject("K").addComponent<Probe>().updateHook = [&](Probe&) { seen.push_back(keyDown(Key::Escape)); };
    });
    e.loadSceneNow("S");
    // Pressed outside a frame, so the first frame sees the key as down. The second must not,
    // although nothing releases it.
    e.pressKey(Key::Escape);
    e.runFrame();
    e.runFrame();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(EngineTest, QuitStepsReachEveryCreatedComponentOnce) {
    Engine e(quiet());
    int hooks = 0;
    e.atQuit.push_back([&] { ++hooks; });
    e.registerScene("S", [] { createObject("Q").addComponent<Probe>(); });
    e.loadSceneNow("S");
    e.runQuitSteps();
    // The second call must repeat neither the components' quit step nor the hooks, so several ways
    // of closing may each call it.
    e.runQuitSteps();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Q.quit"), 1);
    EXPECT_EQ(hooks, 1);
}

// A browser runs no frames while its page is hidden: a page hidden and shown again before the
// next frame still counts as away in that frame, and no longer in the one after.
TEST_F(EngineTest, TheDeviceAwayHoldsThroughTheNextFrame) {
    Engine e(quiet());
    std::vector<bool> seen;
    // Records one value per frame before the frame's work, seven in all for the seven frames
    // below.
    e.beforeFrame.push_back([&](float) { seen.push_back(e.deviceAway()); });
    e.registerScene("S", [] {});
    e.loadSceneNow("S");
    e.runFrame();
    e.reportPageHidden(true);
    e.reportPageHidden(false);
    e.runFrame();
    e.runFrame();
    // Unlike the short page change, this state lasts: both frames count as away until the opposite
    // is reported, and the very next frame is normal again.
    e.reportScreenUpright(true);
    e.runFrame();
    e.runFrame();
    e.reportScreenUpright(false);
    e.runFrame();
    e.runFrame();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, true, false, false}));
}

} // namespace
