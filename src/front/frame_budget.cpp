#include "front/frame_budget.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

namespace {
// Of the frames of a second, the cost that nine in ten stay under: a second is judged by its
// slow frames, which the player sees as stutter, not by its average.
double ninetiethPercentile(std::vector<double> costs) {
    std::sort(costs.begin(), costs.end());
    return costs[std::min(costs.size() - 1, costs.size() * 9 / 10)];
}
} // namespace

FrameBudget::FrameBudget(double budgetSeconds, float floor, double stepSeconds)
    : budget_(budgetSeconds), step_(stepSeconds), floor_(std::clamp(floor, 0.05f, 1.0f)) {}

void FrameBudget::setFloor(float floor) {
    floor_ = std::clamp(floor, 0.05f, 1.0f);
    share_ = std::max(share_, floor_);
}

void FrameBudget::setBudget(double seconds) {
    if (seconds > 0) budget_ = seconds;
}

void FrameBudget::restart() {
    costs_.clear();
    since_ = -1;
}

bool FrameBudget::frame(double costSeconds, double now) {
    // A stall of a second or more (a hidden page, a dragged window) tells nothing of the drawing.
    if (!(costSeconds >= 0.0) || costSeconds >= 1.0) return false;
    // Frames after a gap (frames not fed, a stall) begin a second of their own.
    if (since_ >= 0 && now - last_ > step_) restart();
    last_ = now;
    if (since_ < 0) since_ = now;
    costs_.push_back(costSeconds);
    if (now - since_ < step_ || static_cast<int>(costs_.size()) < kMinFrames) return false;
    const double slow = ninetiethPercentile(costs_);
    judged_ = slow;
    costs_.clear();
    since_ = now;
    // The drawing's cost is taken to follow the 3D view's pixels (the side's share squared);
    // what does not only makes the next second's step smaller or larger. Each step aims at 80 %
    // of the budget, shrinks by at most a quarter and grows by at most 15 % a side.
    float next = share_;
    const double aim = std::sqrt(0.8 * budget_ / std::max(slow, 1e-6));
    if (slow > budget_ * 1.05) {
        next = share_ * static_cast<float>(std::clamp(aim, 0.75, 0.95));
    } else if (aim >= 1.03) {
        next = share_ * static_cast<float>(std::min(aim, 1.15));
    }
    next = std::clamp(next, floor_, 1.0f);
    if (next > 0.985f) next = 1.0f;   // near enough the whole window is the whole window
    if (std::fabs(next - share_) < 0.005f) return false;
    share_ = next;
    return true;
}

int firstStartQuality(int canvasWidth, int canvasHeight, double garageCost, double budget) {
    if (static_cast<long>(canvasWidth) * canvasHeight <= kSmallCanvas || garageCost < 0) return 2;
    // A drive costs 1.6 to 1.9 times the garage at the same level, and at half the sides High
    // still costs about what the garage costs whole (the interface, the scaling and the shadow
    // pass do not shrink with the 3D view): a garage frame within 0.6 budgets leaves High room
    // to hold the budget; one within the budget, Medium; beyond, only Low comes near it. A
    // browser times a frame to its next display callback (16.7, 33.3, 50 ms at 60 a second),
    // so the bounds lie between those steps.
    if (garageCost <= budget * 0.6) return 2;
    if (garageCost <= budget * 1.1) return 1;
    return 0;
}

} // namespace tv::front
