// The engine behind the platform headers: object tree and lifecycle, scene manager,
// timed calls and sequences, input state and the frame loop. One Engine is current at a time.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame_view.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace tv {

struct World;

/// How an engine runs; set once at start-up.
struct EngineOptions {
    float frameTime = 1.0f / 30.0f;   ///< headless frame step, seconds
    float fixedStep = 1.0f / 120.0f;  ///< physics step, seconds
    int maxPhysicsSteps = 8;          ///< cap of physics steps in one frame
    bool headless = true;
    std::string systemLanguage = "English";
    int screenWidth = 1280, screenHeight = 720;
    float pixelRatio = 0.0f;          ///< the screen's pixels per CSS pixel; 0: the device's (headless 1)
    bool echoLog = true;              ///< also write log lines to stderr
};

/// A text as one log line: line breaks, tabs and other control characters (C0, DEL, C1,
/// U+2028/U+2029) written as \n, \r, \t, \xNN or \uNNNN; everything else stays as it is.
std::string escapeLogText(std::string_view text);

/// True for an http or https address with a host and no spaces or control characters.
bool isSafeWebAddress(std::string_view url);

class Engine {
public:
    /// Joins the world (nullptr: the current one) as its engine, until it ends.
    explicit Engine(EngineOptions options = {}, World* world = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    static Engine& current();                 ///< the current world's engine, that platform calls reach
    static Engine* currentOrNull();
    World& world() const { return *world_; }  ///< the world it was started in
    static Engine& of(const Object& object);  ///< the engine that holds the object
    static size_t siblingIndex(const Object& object) { return object.siblingIndex_; }  ///< among its parent's children (or the roots)

    const EngineOptions& options() const { return options_; }

    // -- scenes --
    void registerScene(std::string name, SceneBuilder build);
    bool hasScene(std::string_view name) const;
    void requestSceneLoad(std::string_view name);     ///< at the end of the frame
    void loadSceneNow(std::string_view name);         ///< start-up: load before the first frame
    const std::string& sceneName() const { return sceneName_; }
    const std::string& pendingScene() const { return pendingScene_; }

    // -- objects --
    Object& createObject(std::string name, Object* parent);
    Object& instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object* parent);
    void destroyObject(Object& object);
    const std::vector<std::shared_ptr<Object>>& roots() const { return roots_; }
    /// Every audio source attached in the scene, in the order they were attached (the ones
    /// destroyed since are left out); kept as components come and go, not looked for.
    const std::vector<Ref<AudioSource>>& audioSources() const;
    Object* findShownByName(std::string_view name) const;
    Object* findAnyByName(std::string_view name) const;  ///< shown or hidden (console, tests)
    Object* findShownWithTag(std::string_view tag) const;
    void findAllShownWithTag(std::string_view tag, std::vector<Object*>& out) const;

    // -- frame loop --
    void runFrame();                          ///< one frame of options().frameTime
    void runFrame(float unscaledDt);          ///< one frame of the given length
    long frameCount() const { return frame_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDt_; }
    double gameTime() const { return gameTime_; }
    double realTime() const { return realTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int physicsStepsLastFrame() const { return physicsStepsLastFrame_; }
    const FrameView& frameView() const { return frameView_; }   ///< what the outputs are handed of this frame

    /// Hooks the window and the services plug into the frame (run in the order of the frame).
    std::vector<std::function<void(float unscaledDt)>> beforeFrame; ///< clocks, network, ads, window input
    std::function<void()> draw;                        ///< window mode: draw the frame
    std::vector<std::function<void()>> endOfFrame;     ///< store commit, ...
    std::vector<std::function<void()>> atQuit;         ///< store flush, ...

    // -- input --
    void pressKey(Key key);                   ///< the key goes down in the next frame
    void setKeyHeld(Key key, bool held);      ///< window: held state (a new hold also goes down)
    bool keyDown(Key key) const { return down_[static_cast<size_t>(key)]; }
    bool keyHeld(Key key) const { return held_[static_cast<size_t>(key)]; }
    float tilt = 0;                           ///< device tilt, -1..1

    // -- driving input --
    /// A source that holds its driving input between frames (the pad, the console's `drive`):
    /// it counts from the next frame on, until the source sets another or lets go (nullopt).
    void holdDriving(InputOrigin origin, std::optional<DriverInput> input);
    const DrivingInput& drivingInput() const { return driving_; } ///< this frame's record
    void addDrivingControl(DrivingControl& control);    ///< an on-screen control became active
    void removeDrivingControl(DrivingControl& control); ///< ... or stopped being active

    // -- application --
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void runQuitSteps();                      ///< quit steps of every component, then atQuit hooks (once)
    GraphicsSettings graphics;
    int screenWidth = 1280, screenHeight = 720;
    std::vector<ScreenRequest> screenRequests;
    /// The window the interface is laid out on (pixels) with its safe-area insets; the window
    /// keeps it current, headless it is the fixed screen of the options.
    struct Display {
        int width = 1280, height = 720;
        float insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
        float pixelRatio = 1;   ///< window pixels per CSS pixel (a finger's and an eye's measure)
    } display;
    bool audioPaused = false;

    // -- the device (platform/device.h) --
    /// The page hidden, the screen upright: reported by the page's glue and the window (on a
    /// change), headless by the console.
    void reportPageHidden(bool hidden);
    void reportScreenUpright(bool upright);
    bool pageHidden() const { return pageHidden_; }
    bool screenUpright() const { return screenUpright_; }
    bool deviceAway() const;                  ///< hidden or upright, now or since the last frame began
    bool screenAwake = false;                 ///< the game asks the screen to stay on
    std::vector<int> vibrations;              ///< every vibration asked for in this run, milliseconds

    std::vector<std::string> log;             ///< every log line of this run
    void addLog(std::string_view line);

    // -- called by Component / sequences --
    void scheduleCall(Component& owner, std::function<void()> fn, float delay, float period);
    void startSequence(Component& owner, Sequence::Handle h);
    void onComponentAttached(Object& obj, Component& c);
    void onActiveChanged(Object& obj);
    void onEnabledChanged(Component& c);
    void setParent(Object& obj, Object* parent);
    void onRootStepsChanged() { rootsChanged_ = true; }  ///< a root's subtree gained its first or lost its last per-frame step
    void onTagChanged(Object& obj, std::string tag);     ///< sets the tag and keeps the lookup by tag
    size_t pendingTimedCalls() const { return heap_.size(); }

private:
    struct TimedCall {
        std::weak_ptr<EngineObject> life;
        Component* owner = nullptr;
        std::uint32_t epoch = 0;
        float period = -1;
        std::function<void()> fn;
    };
    struct HeapEntry {
        double due;
        std::uint64_t seq;
        std::uint32_t slot;
    };
    struct RunningSequence {
        std::weak_ptr<EngineObject> life;
        Sequence::Handle handle;
    };

    void buildTree(const std::function<void()>& build);
    void activateTree(Object& root);
    void markLive(Object& obj, Object* parent);
    void runLifecycle(Object& obj);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c);
    void refreshShown(Object& obj);
    void runPendingStarts();
    void link(std::shared_ptr<Object> obj, Object* parent);
    std::shared_ptr<Object> unlink(Object& obj);
    void untag(Object& obj);
    void indexTag(Object& obj);
    static bool treeBefore(const Object* a, const Object* b);
    const std::vector<Object*>* tagged(std::string_view tag) const;
    void runSteps(int pass);
    void traverse(Object& obj, int pass);
    void runTimedCalls();
    void resumeSequences();
    void dispatchPhysics();
    void endFrame();
    void destroyNow(Object& obj);
    void sendDestroy(Object& obj);
    void performSceneLoad(const std::string& name);
    void pushCall(double due, std::uint32_t slot);
    void sampleDriving();

    EngineOptions options_;
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    std::vector<std::shared_ptr<Object>> roots_;
    // Every live object with a tag other than "Untagged", by tag (in no order: lookups sort).
    std::map<std::string, std::vector<Object*>, std::less<>> tagged_;
    mutable std::vector<Ref<AudioSource>> audioSources_;   ///< pruned of destroyed ones when read
    std::vector<Object*> steppingRoots_;    // the roots whose trees hold a per-frame step, in roots_ order
    bool rootsChanged_ = true;              // roots_ or a root's steps changed: steppingRoots_ is rebuilt
    int constructing_ = 0;
    int traversing_ = 0;
    std::vector<std::pair<Ref<Object>, Ref<Object>>> pendingParents_;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<Ref<Component>> pendingStart_;

    std::vector<TimedCall> calls_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<HeapEntry> heap_;
    std::uint64_t nextSeq_ = 0;
    std::vector<RunningSequence> sequences_;
    std::vector<RunningSequence> newSequences_;

    long frame_ = 0;
    float deltaTime_ = 0, unscaledDt_ = 0, timeScale_ = 1;
    double gameTime_ = 0, realTime_ = 0, physicsAccumulator_ = 0;
    int physicsStepsLastFrame_ = 0;
    std::array<bool, static_cast<size_t>(Key::Count)> down_{}, held_{}, queued_{};
    DrivingInput driving_;
    std::optional<DriverInput> padDriving_, consoleDriving_;
    std::vector<Ref<DrivingControl>> drivingControls_;
    bool quitRequested_ = false;
    bool quitStepsRan_ = false;
    bool pageHidden_ = false, screenUpright_ = false;
    long awayReportedAt_ = -2;   // the frame in which the device last reported itself away
    std::vector<ContactEvent> contactEvents_;
    World* world_ = nullptr;
    Engine* previous_ = nullptr;   // the world's engine before this one
    FrameView frameView_{*this};
    friend void reportPickup(const Object& pickup, PickupKind kind);
};

} // namespace tv
