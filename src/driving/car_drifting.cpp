#include "driving/car_drifting.h"

#include <algorithm>
#include <cmath>

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "profile/keys.h"
#include "profile/stored_int.h"

namespace {

constexpr tv::Color kWhite{1, 1, 1, 1};
constexpr tv::Color kRed{1, 0, 0, 1};

void show(const tv::Ref<tv::Text>& t, bool on) {
    if (t) t->object().setActive(on);
}

tv::Ref<tv::Text> textNamed(const char* name) {
    tv::Object* o = tv::findByName(name);
    tv::Text* t = o ? o->getComponent<tv::Text>() : nullptr;
    if (!t) tv::logLine(std::string("driving: the drift interface has no shown text \"") + name + "\"");
    return t;
}

void setText(const tv::Ref<tv::Text>& t, std::string s) {
    if (t) t->text = std::move(s);
}

long ceilOf(float v) { return static_cast<long>(std::ceil(v)); }

// The points of a drift in progress from which the x2, x3, x4 and x5 labels show.
constexpr float kTierPoints[] = {300.0f, 800.0f, 2000.0f, 4000.0f};

} // namespace

void CarDrifting::onStart() {
    pointCoefficient = 1.25f;
    GetLanguage();
    isGameOver = false;
    carControllerScript = object().getComponent<tv::VehicleController>();
    if (!carControllerScript) tv::logLine("driving: drift car \"" + object().name() + "\" has no VehicleController");
    tv::vehicleSettings().handlingPreset = tv::HandlingPreset::Drift;
    currentPointText = textNamed("CurrentPoint_Text");
    totalPointText = textNamed("TotalPoint_Text");
    timeLeftText = textNamed("TimeLeft_Text");
    x2 = textNamed("x2");
    x3 = textNamed("x3");
    x4 = textNamed("x4");
    x5 = textNamed("x5");
    show(currentPointText, true);
    show(totalPointText, true);
    show(timeLeftText, true);
    show(x3, false);
    show(x4, false);
    show(x5, false);
    show(x2, false);
}

void CarDrifting::onUpdate() {
    driftStep();
    clockStep();
    gameOverControl();
}

void CarDrifting::driftStep() {
    if (isGameOver) {
        // The score is final at the bell: a car still sliding earns nothing more.
        for (auto* tier : {&x2, &x3, &x4, &x5}) show(*tier, false);
        show(currentPointText, false);
        return;
    }
    // A paused game (time scale 0) stands still: no bonus and no new timed calls.
    const bool running = tv::timeScale() > 0.0f;
    // Tiers, each test on what the previous one left; the 4 is a bonus of every frame.
    if (currentDriftPoint >= kTierPoints[0]) {
        show(x3, false);
        show(x4, false);
        show(x5, false);
        if (running) currentDriftPoint += 4.0f;
        show(x2, true);
    }
    if (currentDriftPoint >= kTierPoints[1]) {
        show(x2, false);
        show(x4, false);
        show(x5, false);
        show(x3, true);
    }
    if (currentDriftPoint >= kTierPoints[2]) {
        show(x2, false);
        show(x3, false);
        show(x5, false);
        show(x4, true);
    }
    if (currentDriftPoint >= kTierPoints[3]) {
        show(x2, false);
        show(x4, false);
        show(x3, false);
        show(x5, true);
    }
    if (carControllerScript && carControllerScript->isDrifting()) {
        // One more repeating call for every drifting frame: they pile up while the drift lasts.
        if (running) invokeRepeating(&CarDrifting::AddDriftPoint, 0.1f, 1.0f);
    } else {
        bankDrift();
        show(x3, false);
        show(x4, false);
        show(x5, false);
        show(x2, false);
    }
    show(currentPointText, currentDriftPoint > 0.0f);
    setText(currentPointText, "+" + std::to_string(ceilOf(currentDriftPoint)));
    setText(totalPointText, points + std::to_string(ceilOf(totalDriftPoint)));
}

int CarDrifting::multiplierTier() const {
    if (isGameOver) return 0;
    int tier = 0;
    for (int i = 0; i < 4; ++i)
        if (currentDriftPoint >= kTierPoints[i]) tier = i + 2;
    return tier;
}

void CarDrifting::bankDrift() {
    cancelInvokes();
    totalDriftPoint += currentDriftPoint;
    currentDriftPoint = 0.0f;
}

void CarDrifting::clockStep() {
    time -= tv::deltaTime();
    // Nearest whole second, halves to the even neighbour; never below 0 on screen.
    setText(timeLeftText, timeLeft + std::to_string(static_cast<long>(std::nearbyint(std::max(time, 0.0f)))));
    if (time <= 5.0f && timeLeftText) timeLeftText->color = kRed;
}

void CarDrifting::gameOverControl() {
    if (!moneyCredited) earnedMoney = static_cast<int>(std::ceil(totalDriftPoint * 0.25f));
    if (time > 0.0f) {
        isGameOver = false;
    } else if (!isGameOver) {
        tv::store().setInt(keys::Block, 1);
        creditRun();
        // The dashboard's last total is the score the game-over panel shows.
        setText(totalPointText, points + std::to_string(ceilOf(totalDriftPoint)));
        time = 0.0f;
        isGameOver = true;
        if (carControllerScript) tv::VehicleCustomization::setShowroomMode(*carControllerScript, true);
    }
    if (object().position().y < -23.0f) object().setPosition({-33.0f, 0.08f, -47.0f});
}

void CarDrifting::creditRun() {
    if (moneyCredited) return;
    // The drift in progress joins the total, and the money is worked out from that total.
    bankDrift();
    earnedMoney = static_cast<int>(std::ceil(totalDriftPoint * 0.25f));
    moneyCredited = true;
    profile::addToStoredInt(keys::Money, earnedMoney);
}

void CarDrifting::onApplicationQuit() { creditRun(); }

void CarDrifting::onCollision(const tv::Collision& /*hit*/) {
    currentDriftPoint = 0.0f;
    if (totalPointText) totalPointText->color = kRed;
    startSequence(TextColor(0.5f));
}

void CarDrifting::AddDriftPoint() { currentDriftPoint += pointCoefficient; }

void CarDrifting::GetLanguage() {
    // "TR", "ALM" and English share these two labels.
    points = "Points : ";
    timeLeft = "Time: ";
}

tv::Sequence CarDrifting::TextColor(float waitTime) {
    co_await tv::wait(waitTime);
    if (totalPointText) totalPointText->color = kWhite;
}
