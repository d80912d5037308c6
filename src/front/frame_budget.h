// Dynamic resolution: while driving, the 3D view's share of the window's sides follows what the
// frames cost, so that a device short of time keeps the frame rate and one with time to spare
// keeps the full picture. At most one change a second, each judged on the frames since the last.
#pragma once
#include <vector>

namespace tv::front {

class FrameBudget {
public:
    /// The time a frame may cost (seconds), the smallest share of the window's sides (0..1], and
    /// the least time between two changes (seconds).
    explicit FrameBudget(double budgetSeconds = 1.0 / 30.0, float floor = 0.5f, double stepSeconds = 1.0);
    /// One frame's cost (seconds: its work and what the GPU took) at time now (seconds, any steady
    /// clock); true when the share changed with it.
    bool frame(double costSeconds, double now);
    float share() const { return share_; }           ///< of the window's sides, floor..1
    float floor() const { return floor_; }
    double lastJudged() const { return judged_; }    ///< seconds: nine in ten frames of the last second judged cost at most this
    void setFloor(float floor);                      ///< the share is kept at or above it
    void setBudget(double seconds);                  ///< the time a frame may cost
    /// Forgets the frames seen so far (a new scene, a pause in driving): the next second starts afresh.
    void restart();
    /// The frames a second must hold before it is judged.
    static constexpr int kMinFrames = 6;

private:
    double budget_, step_;
    float floor_, share_ = 1.0f;
    std::vector<double> costs_;   // since the last judgement
    double since_ = -1;           // when the frames in costs_ began (-1: none yet)
    double last_ = 0;             // the last frame fed
    double judged_ = 0;
};

/// The quality level a first start picks: High where the canvas is small (at most kSmallCanvas
/// pixels) or a garage frame at High costs at most 0.6 budgets, Medium up to 1.1 budgets, Low beyond. garageCost in seconds (< 0: not measured); budget in seconds.
int firstStartQuality(int canvasWidth, int canvasHeight, double garageCost, double budget);
/// Canvases up to this many pixels (a 1280 x 720 window, an iPhone SE held sideways) start at High unmeasured.
inline constexpr long kSmallCanvas = 1'300'000;

} // namespace tv::front
