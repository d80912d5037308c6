// One open game window: SDL2 with an OpenGL 3.3 core context, the engine's frames at real
// frame times paced to the target frame rate, drawing, input, audio and screenshots. The 3D
// view fills the window at any shape, drawn at a share of its pixels where the game lowers
// its resolution or, while driving, where the frames run over their time (frame_budget.h);
// the interface is drawn over it at the window's own pixels.
#pragma once
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/camera_rig.h"
#include "front/device_input.h"
#include "front/effects.h"
#include "front/frame_budget.h"
#include "ui/font.h"
#include "front/mixer.h"
#include "front/pointer_input.h"
#include "front/scene_gather.h"
#include "front/scene_renderer.h"
#include "front/ui_renderer.h"
#include "sound/scene_sound.h"

namespace tv {
class Engine;
}

namespace tv::front {

/// How the window opens.
struct WindowOptions {
    std::string title = "Torvaline";
    int width = 1280, height = 720;   ///< window size in pixels
    bool pace = true;                 ///< wait out the rest of each frame to hold the target frame rate
    bool audio = true;                ///< open an audio device (silence when there is none)
    bool finishEachFrame = false;     ///< wait for the GPU at the end of each frame (honest frame times)
    float fixedFrameSeconds = 0.0f;   ///< above 0: each frame advances the game by this, however long it took (tests)
    float renderScale = 0.0f;         ///< above 0: the 3D view at this share of the window's sides, whatever the game asks (benchmarks)
    /// While driving at quality 1 and 2 the 3D view's share follows the frames' cost (never in
    /// runs of fixed frame times or a fixed renderScale, whose frames are not timed as played).
    bool dynamicResolution = true;
};

class WindowSession {
public:
    explicit WindowSession(Engine& engine);
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;
    ~WindowSession();
    /// Opens the window and hooks drawing into the engine's frame; false with a sentence in error.
    bool open(const WindowOptions& options, std::string& error);
    /// One real frame: input, the game's frame with its drawing, the swap, the pacing.
    void frame();
    /// The browser's display callback came (called at the start of each one, whether it runs a
    /// frame or not): the time since the last frame began is that frame's cost, the GPU's
    /// included, which the browser's own work time leaves out.
    void displayCallback();
    /// The console's `view` command: no words prints the 3D view's share and pixels; "fixed" and
    /// "adaptive" switch the dynamic resolution; "slow MS" adds MS of work to each frame for the
    /// whole window's pixels (the 3D view's share of them when smaller; 0 ends it). False with error set.
    bool viewCommand(const std::vector<std::string>& words, std::string& answer, std::string& error);
    long framesRun() const { return framesRun_; }        ///< real frames since the window opened
    /// Draws the current state again and writes it as a PNG file.
    bool screenshot(const std::string& file, std::string& error);
    /// Draws the current state again and reads it back, rows top to bottom, RGB.
    bool capture(std::vector<std::uint8_t>& rgb, int& width, int& height);
    bool closeRequested() const { return closeRequested_; }
    /// Collision impulse (newton-seconds) from which a knock throws sparks and shakes the view.
    static constexpr float kHardCrashImpulse = 1500.0f;
    double lastWorkSeconds() const { return workSeconds_; }   ///< the last frame without the pacing wait
    const std::string& frameTimesText() const { return frameText_; }   ///< the overlay's lines (empty: off)
    /// The overlay's lines for frame times (seconds, oldest first) and the share of them spent drawing.
    static std::string frameTimesSummary(const std::vector<double>& frames, double drawShare);
    int renderWidth() const { return renderWidth_; }     ///< the 3D view's pixels
    int renderHeight() const { return renderHeight_; }
    int windowWidth() const { return windowWidth_; }     ///< the window's (drawable) pixels
    int windowHeight() const { return windowHeight_; }
    float renderScale() const { return renderScale_; }   ///< the 3D view's share of the window's sides
    const FrameBudget& frameBudget() const { return budget_; }   ///< the dynamic resolution's state
    const UiScale& uiFrame() const { return uiFrame_; }  ///< where the interface is drawn
    /// The 3D view's share of the window's sides: the share of the full screen size that the
    /// game's resolution asks for (1 without a request), but never under 360 rows.
    static float renderScaleFor(float requestedShare, int windowHeight);
    ViewKind viewKind() const { return rig_.kind(); }
    const Effects& effects() const { return effects_; }            ///< the particles and skid marks of the scene
    void setSkidMarksShown(bool on) { showSkidMarks_ = on; }       ///< off: drawn without them (comparisons)
    void setContactShadowsShown(bool on);                          ///< off: the cars drawn without them (comparisons)
    const ViewPose& view() const { return view_; }                 ///< the last drawn view
    DeviceInput& device() { return device_; }                      ///< the device's tilt and safe area, as reported

private:
    bool openWindow(const WindowOptions& options, std::string& error);
    void pumpEvents();
    void applyScreenRequests();
    void draw(bool advance);
    void readBack(std::vector<std::uint8_t>& bottomUp);
    void feedback();
    void followSound();   // the scene's sound follows the frame and the device's queue is kept ahead
    void pads();
    void toWindow(float& x, float& y) const;
    void tilt();
    void frameCost(double seconds);   // a frame's cost, for the dynamic resolution and the first start's pick
    void followQuality();             // the level in effect kept for the next start
    bool timed() const;               // frames timed as played: neither fixed frame times nor a fixed share
    bool adapting() const;            // the dynamic resolution may change the 3D view now
    void pickQuality(double garageCost);   // the first start's pick (garageCost < 0: not measured)
    bool portrait() const { return windowHeight_ > windowWidth_; }

    Engine& engine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    Font font_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    AudioOut audio_;
    std::unique_ptr<sound::SceneSound> sound_;   // made at the device's rate once it opens
    PointerInput pointer_;
    CameraRig rig_;
    Effects effects_;
    SceneSnapshot snapshot_;
    ViewPose view_;
    std::vector<UiNode> uiNodes_;
    std::vector<SDL_GameController*> pads_;
    std::array<bool, 6> padButtons_{};              // B, Start, d-pad up, down, left, right
    std::string drawnScene_;
    size_t screenRequestsSeen_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;        // drawable pixels
    int renderWidth_ = 0, renderHeight_ = 0;        // the 3D view's pixels
    float requestedShare_ = 1.0f;                   // of the full screen, by the game's last resolution
    float renderScale_ = 1.0f;
    UiScale uiFrame_;
    SDL_Sensor* accelerometer_ = nullptr;
    DeviceInput device_;
    int swapInterval_ = -1;
    bool closeRequested_ = false;
    bool first_ = true;
    bool opened_ = false;   // lastStart_ holds when open() began
    bool drawnOnce_ = false;
    std::chrono::steady_clock::time_point lastStart_;
    double workSeconds_ = 0;
    double lastCrash_ = -10;
    bool sdlStarted_ = false;
    bool showSkidMarks_ = true;
    bool reportedUpright_ = false;   // the screen's shape last told to the engine
    // The frame-time overlay: the last frames' work and draw times, its text refreshed a few times a second.
    std::vector<double> frameTimes_, drawTimes_;
    size_t frameCursor_ = 0;
    int framesSinceText_ = 0;
    double drawSeconds_ = 0;
    std::string frameText_;
    void recordFrame(double work, double drawing);
    // The dynamic resolution and what it is fed: the frames' cost, measured up to the next
    // display callback in a browser, as the frame's own work elsewhere.
    FrameBudget budget_;
    bool adaptive_ = true;        // the console's `view fixed` turns it off
    bool driving_ = false;        // the last drawn frame followed the player car
    bool lastFrameNewScene_ = false;
    bool displayCallbacks_ = false, awaitingCallback_ = false;
    std::chrono::steady_clock::time_point frameBegan_;
    double slowSeconds_ = 0;      // added to each frame for the whole window's pixels (tests)
    long framesRun_ = 0;
    // The quality level kept for the next start, and the first start's pick from the garage's frames.
    int knownQuality_ = -1;
    bool picking_ = false;
    int pickSkipped_ = 0;
    std::vector<double> pickCosts_;
    double pickSince_ = -1;
};

} // namespace tv::front
