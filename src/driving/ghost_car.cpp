/*
 * Records the player's drift run and replays an earlier one, both timed by the drift component's
 * clock as run length minus seconds left. The recorder fills a list in which pose k belongs to k *
 * frameTime, then judges the run once at the end and saves it if it scored higher than the kept
 * one. The ghost car asks its recording for the pose at the present clock time, so it needs no
 * timer of its own and stops when the clock does.
 */
#include "driving/ghost_car.h"

#include <cmath>
#include <string>

#include "driving/car_drifting.h"
#include "driving/pause_menu.h"
#include "platform/app.h"
#include "platform/config.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

namespace {

constexpr const char* kWheels[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

tv::Color paintOf(const tv::Object* o) {
    const tv::Renderer* r = o ? o->getComponent<tv::Renderer>() : nullptr;
    return r && r->material ? r->material->color : tv::Color{1, 1, 1, 1};
}

// Which car of the garage the player drives: the one whose name the car object has.
int carIndexOf(const tv::Object& car) {
    const int n = tv::configCount("garage.cars");
    for (int i = 0; i < n; ++i)
        if (tv::configString("garage.cars[" + std::to_string(i) + "].name") == car.name()) return i;
    // A name the garage does not list is recorded as car 0.
    return 0;
}

} // namespace

// -- recorder --

void GhostRecorder::onStart() {
    run_ = GhostRecording{};
    run_.arena = arena;
    run_.frameTime = frameTime;
    // Room for the pose at time zero and for a quotient cut just below a whole number; recordFrame
    // uses the same sum as its limit.
    run_.poses.reserve(static_cast<std::size_t>(runSeconds / frameTime) + 2);
    if (beatenText) beatenText->setActive(false);
}

void GhostRecorder::onLateUpdate() { recordFrame(); }

void GhostRecorder::recordFrame() {
    if (finished) return;
    // Setup happens on the first frame that finds the player car. If that car has no drift
    // component, car_ stays set and the later test ends every following frame.
    if (!car_) {
        car_ = tv::findWithTag("Player");
        if (!car_) return;
        drifting_ = car_->getComponent<CarDrifting>();
        controller_ = car_->getComponent<tv::VehicleController>();
        if (!drifting_) return;
        run_.carIndex = carIndexOf(*car_);
        run_.body = paintOf(car_->findChild("Body"));
        if (tv::Object* spoilers = car_->findChild("Spoilers")) {
            // Child 0 is passed over, so the recording's initial spoiler value stands when no
            // later variant is active.
            for (int v = 1; v < spoilers->childCount(); ++v) {
                tv::Object& variant = spoilers->child(v);
                run_.spoilerBlade = paintOf(variant.findChild("Blade"));
                run_.spoilerSupport = paintOf(variant.findChild("Supports"));
                if (variant.activeSelf()) run_.spoiler = v;
            }
        }
    }
    if (!drifting_) return;
    const float elapsed = std::fmin(std::fmax(runSeconds - drifting_->time, 0.0f), runSeconds);
    const std::size_t cap = static_cast<std::size_t>(runSeconds / frameTime) + 2;
    // Every sample time the clock has reached takes this frame's pose.
    while (run_.poses.size() < cap && static_cast<float>(run_.poses.size()) * frameTime <= elapsed + 1e-4f) {
        float spin[4] = {0, 0, 0, 0};
        float steer = 0.0f;
        bool slide = false;
        if (controller_) {
            for (int w = 0; w < 4; ++w) spin[w] = controller_->wheelSpinDegrees(w);
            steer = controller_->wheelSteerDegrees();
            slide = controller_->isDrifting();
        }
        run_.poses.push_back(GhostPose::of(car_->position(), car_->rotation(), steer, spin, slide));
    }
    // Judged after sampling, so the last pose is part of what gets saved.
    if (drifting_->isGameOver) finish();
}

void GhostRecorder::finish() {
    // Set first, so the run is judged once even when there is nothing to save or saving fails.
    finished = true;
    if (!drifting_ || run_.poses.empty()) return;
    const int score = static_cast<int>(std::ceil(drifting_->totalDriftPoint));
    run_.score = score;
    beatGhost = ghostShown && keptScore >= 0 && score > keptScore;
    if (beatenText) beatenText->setActive(beatGhost);
    // A tie keeps the older recording, and a run without points is not kept even when keptScore is
    // -1.
    if (score > 0 && score > keptScore) kept = ghostfile::save(run_);
}

// -- ghost car --

bool GhostCar::enabledInSettings() { return tv::store().getInt(keys::Ghost) != 1; }

void GhostCar::onStart() {
    if (!run || run->poses.empty() || !enabledInSettings() || !isDriftArena(tv::loadedSceneName())) {
        object().setActive(false);
        return;
    }
    // The spoiler of the run, not the one the garage has chosen since.
    if (tv::Object* spoilers = object().findChild("Spoilers"))
        for (int v = 0; v < spoilers->childCount(); ++v) spoilers->child(v).setActive(v == run->spoiler);
    for (int w = 0; w < 4; ++w) {
        wheels_[w] = object().findChild(kWheels[w]);
        // The rest rotation is the base for every later pose; building on the current one would
        // pile up spin from frame to frame.
        if (wheels_[w]) wheelRest_[w] = wheels_[w]->local().rotation;
    }
    showAt(0.0f);
}

void GhostCar::onLateUpdate() {
    if (!drifting_)
        if (tv::Object* car = tv::findWithTag("Player")) drifting_ = car->getComponent<CarDrifting>();
    // Until the drift component is found, the ghost waits at its starting pose.
    showAt(drifting_ ? runSeconds - drifting_->time : 0.0f);
}

void GhostCar::showAt(float seconds) {
    if (!run || run->poses.empty()) return;
    const GhostPose pose = run->at(std::fmin(seconds, runSeconds));
    object().setPosition(pose.where());
    object().setRotation(pose.turn());
    drifting = pose.drifting != 0;
    const tv::Quat turn = tv::fromAxisAngle({0, 1, 0}, pose.steerDegrees());
    for (int w = 0; w < 4; ++w) {
        if (!wheels_[w]) continue;
        const tv::Quat spin = tv::fromAxisAngle({1, 0, 0}, pose.spinDegrees(w));
        // The spin acts first about the wheel's own axle, then the steering, then the rest
        // rotation. With turn and spin swapped, the steering axis would roll with the wheel.
        // Indices 0 and 1 are the front pair, the only ones that steer.
        wheels_[w]->local().rotation = w < 2 ? wheelRest_[w] * turn * spin : wheelRest_[w] * spin;
    }
}
