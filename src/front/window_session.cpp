// [SECTION] index: opening · frames · frame budget · events · game pads · drawing · screenshots
#include "front/window_session.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/engine.h"
#include "engine/window_profile.h"
#include "engine/world.h"
#include "front/device_input.h"
#include "front/input_map.h"
#include "host/host.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

namespace tv::front {

// [SECTION] opening

namespace {
// SDL's video start-up and the GL driver (EGL and Mesa under the offscreen driver) keep a few
// allocations past SDL_Quit; they belong to the system libraries, so the leak checker skips
// what is allocated on this thread while one of these lives.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// What the window keeps in the profile, as the game handed it to its world (none in a bare engine).
WindowProfile* settingsOf(Engine& engine) { return engine.world().windowSettings; }
} // namespace

WindowSession::WindowSession(Engine& engine) : engine_(engine) {}

WindowSession::~WindowSession() {
    engine_.draw = nullptr;
    engine_.holdDriving(InputOrigin::Pad, std::nullopt);
    for (auto* p : pads_) SDL_GameControllerClose(p);
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    if (context_) {
        // GL objects go while their context is still current.
        ui_.reset();
        scene_.reset();
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool WindowSession::openWindow(const WindowOptions& options, std::string& error) {
    [[maybe_unused]] LeakCheckPause systemLibraries;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no window could be opened: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logLine(std::string("front: no game controllers (") + SDL_GetError() + ")");
    // Tilt steering on a desktop: the first accelerometer, when there is one.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
    requestGlContext();
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("no window could be opened: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    return glContextSufficient(error);
}

bool WindowSession::open(const WindowOptions& options, std::string& error) {
    options_ = options;
    // The first frame's time covers the opening, so the game's clock runs from when it began
    // (the loading scene's short wait passes while the window and its drawing start up).
    lastStart_ = std::chrono::steady_clock::now();
    opened_ = true;
    // The font's glyphs are packed here, on the one thread the game has (a browser page has no
    // other), before the window opens: a font that cannot be read opens no window.
    if (!font_.load(defaultFontPath(), error)) return false;
    if (!openWindow(options, error)) return false;
    scene_ = std::make_unique<SceneRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    {
        [[maybe_unused]] LeakCheckPause shaderCompiler;   // Mesa keeps some of its compiler's allocations
        if (!scene_->init(error) || !ui_->init(font_, error)) return false;
    }
    if (options.audio && audio_.open()) sound_ = std::make_unique<sound::SceneSound>(audio_.rate());
    engine_.draw = [this] { draw(true); };
    WindowProfile* profile = settingsOf(engine_);
    engine_.graphics.showFrameTimes = profile && profile->showFrameTimes();
    // The game starts at the quality level it was left at; a fresh profile's first start lets
    // the device's garage frames pick it (frame_budget.h), unless the player chooses first.
    const bool kept = profile && profile->hasStartQuality();
    if (kept) engine_.graphics.qualityLevel = std::clamp(profile->startQuality(), 0, 2);
    knownQuality_ = engine_.graphics.qualityLevel;
    applyScreenRequests();
    logLine(std::string("front: window ") + std::to_string(windowWidth_) + "x" + std::to_string(windowHeight_) + ", " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (!kept && !(profile && profile->firstPlayDone()) && timed()) {
        if (static_cast<long>(windowWidth_) * windowHeight_ <= kSmallCanvas) pickQuality(-1);
        else picking_ = true;
    }
    return true;
}

// [SECTION] frames

void WindowSession::frame() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const int target = engine_.graphics.targetFrameRate;
    float dt = first_ && !opened_ ? 1.0f / static_cast<float>(target > 0 ? target : 60)
                      : std::chrono::duration<float>(start - lastStart_).count();
    first_ = false;
    lastStart_ = start;
    dt = std::clamp(dt, 1e-4f, 0.25f);   // a stall (a dragged window) is not a leap in the game
    if (options_.fixedFrameSeconds > 0.0f) dt = options_.fixedFrameSeconds;
    followQuality();
    applyScreenRequests();
    pumpEvents();
    pads();
    tilt();
    applyScreenRequests();
    if (engine_.graphics.neverSleep != !SDL_IsScreenSaverEnabled()) {
        // The game asks that the screen never dims while it runs.
        if (engine_.graphics.neverSleep) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    if (!host::traits().displayPaces) {   // a page's display calls each frame at its refresh
        const int interval = engine_.graphics.vSyncCount > 0 ? 1 : 0;
        if (interval != swapInterval_) {
            SDL_GL_SetSwapInterval(interval);
            swapInterval_ = interval;
        }
    }
    drawSeconds_ = 0;
    const std::string sceneBefore = engine_.sceneName();
    engine_.runFrame(dt);
    if (slowSeconds_ > 0) {
        // A slower device, as a test asks for one: the work grows with the 3D view's pixels.
        const double pixels = static_cast<double>(renderWidth_) * renderHeight_ / (static_cast<double>(windowWidth_) * windowHeight_);
        const auto until = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(slowSeconds_ * pixels));
        while (clock::now() < until) {
        }
    }
    const auto swapStart = clock::now();
    SDL_GL_SwapWindow(window_);
    if (options_.finishEachFrame) glFinish();
    const auto end = clock::now();
    workSeconds_ = std::chrono::duration<double>(end - start).count();
    recordFrame(workSeconds_, drawSeconds_ + std::chrono::duration<double>(end - swapStart).count());
    // A frame that ended in a new scene does not wait for its slot: the new scene's first
    // picture comes as soon as it is drawn.
    const bool newScene = engine_.sceneName() != sceneBefore;
    ++framesRun_;
    lastFrameNewScene_ = newScene;
    if (displayCallbacks_) {
        awaitingCallback_ = true;   // its cost is known at the next display callback
        frameBegan_ = start;
    } else {
        frameCost(workSeconds_);
    }
    if (options_.pace && target > 0 && !newScene) std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / target));
}

std::string WindowSession::frameTimesSummary(const std::vector<double>& frames, double drawShare) {
    if (frames.empty()) return {};
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : frames) sum += t;
    const double mean = sum / static_cast<double>(frames.size());
    // The 1 % worst: the time that 99 % of the frames stay under.
    const double worst = sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99))];
    char line[160];
    std::snprintf(line, sizeof line, "%.1f ms   1%% worst %.1f ms   %.0f fps\ndraw %.0f%%   logic %.0f%%", mean * 1000.0,
                  worst * 1000.0, mean > 0 ? 1.0 / mean : 0.0, 100.0 * std::clamp(drawShare, 0.0, 1.0),
                  100.0 * (1.0 - std::clamp(drawShare, 0.0, 1.0)));
    return line;
}

void WindowSession::recordFrame(double work, double drawing) {
    constexpr size_t kKept = 240;   // about four seconds at 60 frames a second
    if (frameTimes_.size() < kKept) {
        frameTimes_.push_back(work);
        drawTimes_.push_back(drawing);
    } else {
        frameTimes_[frameCursor_] = work;
        drawTimes_[frameCursor_] = drawing;
        frameCursor_ = (frameCursor_ + 1) % kKept;
    }
    if (!engine_.graphics.showFrameTimes) {
        frameText_.clear();
        framesSinceText_ = 1000;
        return;
    }
    if (++framesSinceText_ < 15 && !frameText_.empty()) return;
    framesSinceText_ = 0;
    double total = 0, drawn = 0;
    for (size_t i = 0; i < frameTimes_.size(); ++i) {
        total += frameTimes_[i];
        drawn += std::min(drawTimes_[i], frameTimes_[i]);
    }
    frameText_ = frameTimesSummary(frameTimes_, total > 0 ? drawn / total : 0.0);
}

float WindowSession::renderScaleFor(float requestedShare, int windowHeight) {
    const float floor = windowHeight > 0 ? std::min(1.0f, 360.0f / static_cast<float>(windowHeight)) : 1.0f;
    return std::clamp(std::max(requestedShare, floor), 0.25f, 1.0f);
}

// [SECTION] frame budget

bool WindowSession::timed() const {
    return options_.dynamicResolution && options_.fixedFrameSeconds <= 0.0f && options_.renderScale <= 0.0f;
}

bool WindowSession::adapting() const {
    return timed() && adaptive_ && driving_ && engine_.graphics.qualityLevel >= 1 && !portrait();
}

void WindowSession::displayCallback() {
    const auto now = std::chrono::steady_clock::now();
    displayCallbacks_ = true;
    if (!awaitingCallback_) return;
    awaitingCallback_ = false;
    frameCost(std::chrono::duration<double>(now - frameBegan_).count());
}

void WindowSession::frameCost(double seconds) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (picking_ && timed() && engine_.sceneName() == "Garage" && !portrait() && !lastFrameNewScene_ && seconds < 1.0) {
        // The garage at the level in effect (High) after its first frames (shaders, textures):
        // a second and a half of frames is the device's measure.
        constexpr int kWarmUp = 15;
        if (++pickSkipped_ > kWarmUp) {
            if (pickSince_ < 0) pickSince_ = now;
            pickCosts_.push_back(seconds);
            if (now - pickSince_ >= 1.5 && pickCosts_.size() >= 12) {
                std::sort(pickCosts_.begin(), pickCosts_.end());
                pickQuality(pickCosts_[pickCosts_.size() * 3 / 4]);
            }
        }
    }
    if (!adapting() || lastFrameNewScene_) {
        budget_.restart();
        return;
    }
    if (!budget_.frame(seconds, now)) return;
    applyScreenRequests();
    char line[160];
    std::snprintf(line, sizeof line, "front: the 3D view at %.3f of the window's sides (%dx%d), nine in ten frames within %.1f ms",
                  static_cast<double>(budget_.share()), renderWidth_, renderHeight_, budget_.lastJudged() * 1000.0);
    logLine(line);
}

void WindowSession::pickQuality(double garageCost) {
    picking_ = false;
    const int target = engine_.graphics.targetFrameRate > 0 ? engine_.graphics.targetFrameRate : 30;
    const int level = firstStartQuality(windowWidth_, windowHeight_, garageCost, 1.0 / target);
    engine_.graphics.qualityLevel = level;
    knownQuality_ = level;
    if (WindowProfile* kept = settingsOf(engine_)) kept->keepStartQuality(level);
    char line[200];
    if (garageCost < 0)
        std::snprintf(line, sizeof line, "front: first start on a %dx%d window: quality %d", windowWidth_, windowHeight_, level);
    else
        std::snprintf(line, sizeof line, "front: first start on a %dx%d window, garage frames at %.1f ms: quality %d", windowWidth_,
                      windowHeight_, garageCost * 1000.0, level);
    logLine(line);
}

void WindowSession::followQuality() {
    const int level = engine_.graphics.qualityLevel;
    if (level == knownQuality_) return;
    knownQuality_ = level;
    if (WindowProfile* kept = settingsOf(engine_)) kept->keepStartQuality(level);
    if (picking_) {
        picking_ = false;   // the player's choice stands
        logLine("front: quality " + std::to_string(level) + " chosen before the first start's pick");
    }
}

bool WindowSession::viewCommand(const std::vector<std::string>& words, std::string& answer, std::string& error) {
    if (words.empty()) {
        char line[64];
        std::snprintf(line, sizeof line, "%.3f %dx%d", static_cast<double>(renderScale_), renderWidth_, renderHeight_);
        answer = line;
        return true;
    }
    if (words.size() == 1 && (words[0] == "fixed" || words[0] == "adaptive")) {
        adaptive_ = words[0] == "adaptive";
        budget_.restart();
        applyScreenRequests();
        return true;
    }
    if (words.size() == 1 && words[0] == "probe") {
        // The environment probe: its cube side (0: none) and the faces drawn into it so far.
        answer = "probe " + std::to_string(scene_->probe().size()) + " " + std::to_string(scene_->probe().facesDrawn());
        return true;
    }
    if (words.size() == 2 && words[0] == "slow") {
        char* end = nullptr;
        const double ms = std::strtod(words[1].c_str(), &end);
        if (end == words[1].c_str() || *end || !(ms >= 0) || ms > 1000) {
            error = "view slow: \"" + words[1] + "\" is not a number of milliseconds from 0 to 1000";
            return false;
        }
        slowSeconds_ = ms / 1000.0;
        return true;
    }
    error = "usage: view | view fixed | view adaptive | view slow MS | view probe";
    return false;
}

void WindowSession::applyScreenRequests() {
    SDL_GL_GetDrawableSize(window_, &windowWidth_, &windowHeight_);
    windowWidth_ = std::max(windowWidth_, 1);
    windowHeight_ = std::max(windowHeight_, 1);
    const auto& requests = engine_.screenRequests;
    for (; screenRequestsSeen_ < requests.size(); ++screenRequestsSeen_) {
        const ScreenRequest& r = requests[screenRequestsSeen_];
        if (r.width <= 0 || r.height <= 0) {
            logLine("front: resolution " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                    " ignored; the window keeps its size");
            continue;
        }
        // The game asks for a resolution as a share of the full screen size it recorded (half
        // of it at the lowest quality). The window keeps its size and shape, whatever the shape
        // of the request, and draws the 3D view at that share of its own pixels.
        const WindowProfile* profile = settingsOf(engine_);
        const int fullWidth = profile ? profile->fullScreenWidth() : 0, fullHeight = profile ? profile->fullScreenHeight() : 0;
        const float w = static_cast<float>(fullWidth > 0 ? fullWidth : windowWidth_);
        const float h = static_cast<float>(fullHeight > 0 ? fullHeight : windowHeight_);
        requestedShare_ = std::clamp(std::max(static_cast<float>(r.width) / w, static_cast<float>(r.height) / h), 0.0f, 1.0f);
    }
    const float asked = options_.renderScale > 0.0f ? std::min(options_.renderScale, 1.0f) : renderScaleFor(requestedShare_, windowHeight_);
    auto sized = [this](float scale, int& w, int& h) {
        w = scale >= 1.0f ? windowWidth_ : std::max(16, static_cast<int>(std::lround(static_cast<float>(windowWidth_) * scale)));
        h = scale >= 1.0f ? windowHeight_ : std::max(16, static_cast<int>(std::lround(static_cast<float>(windowHeight_) * scale)));
    };
    // The game's screen is the size it asked for; while driving, the dynamic resolution may draw
    // the 3D view smaller still, down to the lowest quality's share.
    sized(asked, engine_.screenWidth, engine_.screenHeight);
    budget_.setFloor(renderScaleFor(0.5f, windowHeight_));
    renderScale_ = adapting() ? std::min(asked, budget_.share()) : asked;
    sized(renderScale_, renderWidth_, renderHeight_);
    const Insets safe = device_.state().safe;
    // Insets that would leave less than half of a side are a fault of the report: ignored.
    const bool sane = safe.left + safe.right < static_cast<float>(windowWidth_) * 0.5f &&
                      safe.top + safe.bottom < static_cast<float>(windowHeight_) * 0.5f;
    // Pixels per CSS pixel: the drawable's pixels per window point (the browser's device pixel
    // ratio, a high-density desktop's factor), unless the run gives the screen's own.
    int pointsWide = 0, pointsHigh = 0;
    SDL_GetWindowSize(window_, &pointsWide, &pointsHigh);
    const float given = engine_.options().pixelRatio;
    const float ratio = given > 0.0f ? given
                      : pointsWide > 0 ? static_cast<float>(windowWidth_) / static_cast<float>(pointsWide) : 1.0f;
    engine_.display = {windowWidth_, windowHeight_, sane ? safe.left : 0, sane ? safe.top : 0, sane ? safe.right : 0,
                       sane ? safe.bottom : 0, std::max(ratio, 0.25f)};
    uiFrame_ = engineUiScale(engine_);
    if (portrait() != reportedUpright_) {
        // Told on a change only, so that a console script's report stands until the shape changes.
        reportedUpright_ = portrait();
        engine_.reportScreenUpright(reportedUpright_);
    }
}

// [SECTION] events

// Window points (logical units) to the window's pixels, through the high-density factor.
void WindowSession::toWindow(float& x, float& y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    x *= static_cast<float>(windowWidth_) / static_cast<float>(std::max(w, 1));
    y *= static_cast<float>(windowHeight_) / static_cast<float>(std::max(h, 1));
}

void WindowSession::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            engine_.requestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                pointer_.releaseAll();
                for (int k = 0; k < static_cast<int>(Key::Count); ++k) engine_.setKeyHeld(static_cast<Key>(k), false);
            }
            // A finger on a control stays on it through a rotation: once the phone is sideways
            // again and the drive resumed, the held pedal drives on.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) applyScreenRequests();   // the presses that follow land on the new layout
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) break;
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F3) {
                // The frame-time overlay, kept as the setting of the same name.
                engine_.graphics.showFrameTimes = !engine_.graphics.showFrameTimes;
                if (WindowProfile* kept = settingsOf(engine_)) kept->keepShowFrameTimes(engine_.graphics.showFrameTimes);
                break;
            }
            if (auto key = keyForScancode(e.key.keysym.scancode)) engine_.setKeyHeld(*key, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            if (e.type == SDL_MOUSEMOTION ? e.motion.which == SDL_TOUCH_MOUSEID : e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) break;
            float x = static_cast<float>(e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x);
            float y = static_cast<float>(e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y);
            toWindow(x, y);
            if (portrait()) break;   // the game is not shown
            if (e.type == SDL_MOUSEBUTTONDOWN) pointer_.down(engine_, -1, x, y, uiFrame_);
            else if (e.type == SDL_MOUSEBUTTONUP) pointer_.up(engine_, -1, x, y, uiFrame_);
            else pointer_.move(engine_, -1, x, y, uiFrame_);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger positions come as fractions of the window.
            int w = 1, h = 1;
            SDL_GetWindowSize(window_, &w, &h);
            float x = e.tfinger.x * static_cast<float>(w), y = e.tfinger.y * static_cast<float>(h);
            toWindow(x, y);
            // Each finger its own press (the mouse is -1): ids of different touch devices kept apart.
            long id = static_cast<long>(((static_cast<std::uint64_t>(e.tfinger.touchId) << 20) ^
                                         static_cast<std::uint64_t>(e.tfinger.fingerId)) & 0x7FFFFFFF);
            if (portrait()) {
                // The game is not shown: nothing is pressed, but a finger that lifts lets go.
                if (e.type == SDL_FINGERUP) pointer_.lift(id);
                break;
            }
            if (e.type == SDL_FINGERDOWN) pointer_.down(engine_, id, x, y, uiFrame_);
            else if (e.type == SDL_FINGERUP) pointer_.up(engine_, id, x, y, uiFrame_);
            else pointer_.move(engine_, id, x, y, uiFrame_);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                pads_.push_back(pad);
                logLine(std::string("front: game controller \"") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?") +
                        "\" connected");
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::erase_if(pads_, [&](SDL_GameController* p) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) != e.cdevice.which) return false;
                SDL_GameControllerClose(p);
                return true;
            });
            break;
        default:
            break;
        }
    }
}

// [SECTION] game pads

void WindowSession::pads() {
    if (pads_.empty()) {
        engine_.holdDriving(InputOrigin::Pad, std::nullopt);   // unplugged: nothing held on
        return;
    }
    SDL_GameController* pad = pads_.front();
    auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a) / 32767.0f; };
    auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    auto driving = padDriving(axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                              axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), button(SDL_CONTROLLER_BUTTON_A));
    // Left alone, the pad lets go: keyboard and dashboard drive again (a console `drive` stays).
    engine_.holdDriving(InputOrigin::Pad, driving);
    // The back key on B or Start, the arrow keys on the d-pad: told to the engine on a change only.
    static constexpr std::pair<SDL_GameControllerButton, Key> keys[] = {
        {SDL_CONTROLLER_BUTTON_B, Key::Escape}, {SDL_CONTROLLER_BUTTON_START, Key::Escape},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right}};
    for (size_t i = 0; i < padButtons_.size(); ++i) {
        bool now = button(keys[i].first);
        if (now != padButtons_[i]) engine_.setKeyHeld(keys[i].second, now);
        padButtons_[i] = now;
    }
}

void WindowSession::tilt() {
    if (accelerometer_) {
        // Gravity in the device's frame: its angle within the screen's plane, away from the
        // screen's own down, is how far the device is turned like a wheel.
        float g[3] = {0, 0, 0};
        if (SDL_SensorGetData(accelerometer_, g, 3) == 0 && (g[0] != 0.0f || g[1] != 0.0f))
            device_.setTilt(std::atan2(g[1], std::fabs(g[0])) * 57.29578f, true);
    }
    const DeviceState& d = device_.state();
    engine_.tilt = d.tiltAvailable ? steeringFromTilt(d.tiltDegrees) : 0.0f;
}

void WindowSession::feedback() {
    // The player car's strongest collision of the frame (the first 64 of them).
    const CarView* car = nullptr;
    for (const CarView& c : snapshot_.cars)
        if (c.object->tag() == "Player" && !c.object->isDestroyed()) {
            car = &c;
            break;
        }
    if (!car) return;
    const Object* player = car->object;
    ContactEvent strongest;
    int hits = 0;
    for (const ContactEvent& hit : engine_.frameView().contacts())
        if ((hit.a.get() == player || hit.b.get() == player) && ++hits <= 64 && hit.impulse > strongest.impulse) strongest = hit;
    if (strongest.impulse < 400.0f) return;
    const float strength = std::clamp(strongest.impulse / 6000.0f, 0.2f, 1.0f);
    if (engine_.realTime() - lastCrash_ > 0.25) {
        lastCrash_ = engine_.realTime();
        // A hard knock throws sparks and shakes the view; a bump does neither.
        if (strongest.impulse >= kHardCrashImpulse) {
            const float hard = std::clamp((strongest.impulse - kHardCrashImpulse) / 5000.0f + 0.3f, 0.3f, 1.0f);
            effects_.crash(strongest.point, hard, engine_.graphics.qualityLevel);
            rig_.shake(hard);
        }
        for (auto* pad : pads_)
            SDL_GameControllerRumble(pad, static_cast<Uint16>(0xFFFF * strength), static_cast<Uint16>(0xA000 * strength), 220);
    }
}

// [SECTION] drawing

void WindowSession::followSound() {
    if (!sound_) return;
    sound_->update(engine_.frameView());
    audio_.pump(*sound_);
}

void WindowSession::draw(bool advance) {
    const auto drawStart = std::chrono::steady_clock::now();
    // The driver starts its shader compiler at the first drawing (see LeakCheckPause).
    std::optional<LeakCheckPause> driverStart;
    if (!drawnOnce_) driverStart.emplace();
    drawnOnce_ = true;
    if (engine_.sceneName() != drawnScene_) {
        drawnScene_ = engine_.sceneName();
        effects_.clear();
        scene_->newScene();
    }
    if (portrait()) {
        // An upright screen shows one sentence instead of the game, which plays on (sound too).
        if (advance) followSound();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ui_->message(settingsOf(engine_) ? settingsOf(engine_)->turnYourPhoneSentence() : std::string(), windowWidth_, windowHeight_);
        if (advance) drawSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();
        return;
    }
    scene_->beginFrame(renderWidth_, renderHeight_, windowWidth_, windowHeight_, engine_.graphics);
    gatherScene(engine_.frameView(), snapshot_, &scene_->models());
    const float dt = advance ? engine_.deltaTime() : 0.0f;
    view_ = rig_.update(snapshot_, dt, engine_.realTime());
    if (rig_.kind() == ViewKind::SceneCamera && windowHeight_ > 0)
        view_.fieldOfView = CameraRig::fieldForShape(view_.fieldOfView, static_cast<float>(windowWidth_) / windowHeight_);
    driving_ = rig_.kind() == ViewKind::Chase;
    // The shadow map first: the drawing threads draw it while effects, sound and the interface
    // are worked out here (the scene's first shape waits for it).
    scene_->drawShadowMap(snapshot_, view_, renderWidth_, renderHeight_, engine_.graphics);
    if (advance) {
        effects_.update(snapshot_, dt, engine_.graphics.qualityLevel);
        followSound();
        feedback();
    }
    collectUi(engine_.frameView(), uiFrame_, uiNodes_);
    scene_->render(snapshot_, view_, effects_.particles(), renderWidth_, renderHeight_, engine_.graphics,
                   showSkidMarks_ ? &effects_.skidMarks() : nullptr);
    glFlush();   // the drawing threads finish the scene while the interface is put together
    scene_->present();   // resolved, with its bloom, scaled up onto the whole window
    // The interface at the window's own pixels, sharp at any resolution of the 3D view.
    ui_->render(uiNodes_, uiFrame_, windowWidth_, windowHeight_, [this](const Object* o) { return pointer_.pressed(o); },
                engine_.graphics.showFrameTimes ? frameText_ : std::string());
    if (advance) drawSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();
}

// [SECTION] screenshots

void WindowSession::readBack(std::vector<std::uint8_t>& bottomUp) {
    draw(false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // RGBA bytes are the one read format every OpenGL (ES) promises; the alpha is dropped here.
    const size_t pixels = static_cast<size_t>(windowWidth_) * static_cast<size_t>(windowHeight_);
    std::vector<std::uint8_t> rgba(pixels * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, windowWidth_, windowHeight_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    bottomUp.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) std::copy_n(rgba.data() + i * 4, 3, bottomUp.data() + i * 3);
}

void WindowSession::setContactShadowsShown(bool on) {
    if (scene_) scene_->setContactShadowsShown(on);
}

bool WindowSession::capture(std::vector<std::uint8_t>& rgb, int& width, int& height) {
    std::vector<std::uint8_t> bottomUp;
    readBack(bottomUp);
    width = windowWidth_;
    height = windowHeight_;
    rgb.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row, rgb.data() + static_cast<size_t>(y) * row);
    return glGetError() == GL_NO_ERROR;
}

bool WindowSession::screenshot(const std::string& file, std::string& error) {
    // The current state drawn again and read before any swap; OpenGL's rows run bottom up.
    std::vector<std::uint8_t> pixels;
    readBack(pixels);
    std::error_code ec;
    std::filesystem::path path(file);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(file.c_str(), windowWidth_, windowHeight_, 3, pixels.data(), windowWidth_ * 3)) {
        error = "screenshot: cannot write " + file;
        return false;
    }
    return true;
}

} // namespace tv::front
