/*
 * Runs the pause state of a driving scene and applies the chosen steering. onUpdate turns pauseOn
 * into time scale, dashboard and pause panel each frame, so buttons and back key need only change
 * the flag. A steering choice goes through one table row, which supplies both the vehicle flags
 * and the three button images, while the stored string lets onStart restore it. Both exits share
 * leaveTo, which has a drift run credited before loading.
 */
#include "driving/pause_menu.h"

#include "driving/car_drifting.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

bool isDriftArena(const std::string& scene) {
    return scene == "DriftArena" || scene == "DriftArena1" || scene == "DriftArena2";
}

namespace {
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}

void refreshDriftLabels() {
    if (tv::Object* car = tv::findWithTag("Player"))
        if (auto* drifting = car->getComponent<CarDrifting>()) drifting->GetLanguage();
}

// The control-scheme table: steering flags and the selected image of each row.
struct SchemeRow {
    const char* controlType;
    bool tilt, wheel;
    int tiltSprite, wheelSprite, buttonsSprite;
};
// Row order matters: applyScheme gets plain indices from the methods below, and Control's loop
// counts three rows. "Tilt" is row 2 and shows sprites 1, 2 and 4, so only the tilt image is the
// selected one.
constexpr SchemeRow kSchemes[] = {
    {"Steering Wheel", false, true, 0, 3, 4},
    {"Buttons", false, false, 0, 2, 5},
    {"Tilt", true, false, 1, 2, 4},
};
} // namespace

void PauseMenu::onStart() {
    setShown(gear, false);
    pauseOn = false;
    playerCar = tv::findWithTag("Player");
    Control(tv::store().getString(keys::ControlType));
    if (isDriftArena(tv::loadedSceneName()) && handbrake && gear) {
        handbrake->setPosition(gear->position());
        auto* from = gear->getComponent<tv::RectLayout>();
        auto* to = handbrake->getComponent<tv::RectLayout>();
        if (from && to) {
            to->x = from->x;
            to->y = from->y;
            // Only place and anchors are taken over; anything else in the compact layout stays the
            // handbrake's own, and if either side lacks one nothing is copied here.
            if (from->compact && to->compact) {
                to->compact->x = from->compact->x;
                to->compact->y = from->compact->y;
                to->compact->anchorX = from->compact->anchorX;
                to->compact->anchorY = from->compact->anchorY;
            }
        }
    }
    tv::Object* musicObject = tv::findWithTag("Music");
    music = musicObject ? musicObject->getComponent<tv::AudioSource>() : nullptr;
}

void PauseMenu::onUpdate() {
    // An Escape that resumes while the device is away is undone by the next check in the same
    // frame.
    if (tv::keyDown(tv::Key::Escape) && !driftRunOver()) pauseOn = !pauseOn;
    // A player who hides the page or turns the phone upright has left the drive: it pauses, as
    // the pause button would (and as the back key, not after the bell).
    if (tv::deviceAway() && !pauseOn && !driftRunOver()) PauseButton();
    if (pauseOn) {
        setShown(dashboardCanvas, false);
        setShown(pauseCanvas, true);
        tv::setTimeScale(0.0f);
    } else {
        tv::setTimeScale(1.0f);
        setShown(dashboardCanvas, true);
        setShown(pauseCanvas, false);
    }
}

void PauseMenu::PauseButton() {
    pauseOn = true;
    setShown(dashboardCanvas, false);
}

void PauseMenu::Resume() {
    pauseOn = false;
    setShown(dashboardCanvas, true);
    if (isDriftArena(tv::loadedSceneName())) refreshDriftLabels();
}

CarDrifting* PauseMenu::driftRun() const {
    return playerCar ? playerCar->getComponent<CarDrifting>() : nullptr;
}

// False when the car has no drift component, so such a drive can be paused at any time.
bool PauseMenu::driftRunOver() const {
    const CarDrifting* run = driftRun();
    return run && run->isGameOver;
}

void PauseMenu::leaveTo(const std::string& scene) {
    // A drift run is paid as it is left, unless the bell already paid it.
    if (CarDrifting* run = driftRun()) run->creditRun();
    tv::setTimeScale(1.0f);
    setShown(loadingScreen, true);
    // Left set, it would let a further onUpdate put the time scale back to zero.
    pauseOn = false;
    tv::loadScene(scene);
}

void PauseMenu::Restart() { leaveTo(tv::loadedSceneName()); }
void PauseMenu::ReturnMenu() { leaveTo("Garage"); }

void PauseMenu::applyScheme(int row) {
    tv::vehicleSettings().steerByTilt = kSchemes[row].tilt;
    tv::vehicleSettings().steerByWheel = kSchemes[row].wheel;
    showScheme(row);
}

void PauseMenu::showScheme(int row) {
    const SchemeRow& r = kSchemes[row];
    auto sprite = [this](const tv::Ref<tv::Image>& image, int element) {
        // A list shorter than six leaves the images it cannot supply as they are.
        if (image && element < static_cast<int>(controlSprites.size()))
            image->sprite = controlSprites[static_cast<size_t>(element)];
    };
    sprite(tiltControl, r.tiltSprite);
    sprite(steeringWheelControl, r.wheelSprite);
    sprite(buttonControl, r.buttonsSprite);
}

void PauseMenu::Control(const std::string& controlType) {
    bool known = false;
    for (int row = 0; row < 3; ++row)
        if (controlType == kSchemes[row].controlType) {
            applyScheme(row);
            known = true;
        }
    // No scheme chosen yet (or an unknown one): the buttons show the steering in use, tilt over the wheel.
    const tv::VehicleSettings& s = tv::vehicleSettings();
    // With both flags set this gives row 2, with neither row 1; the flags themselves stay
    // untouched.
    if (!known) showScheme(s.steerByTilt ? 2 : s.steerByWheel ? 0 : 1);
    tv::store().setString(keys::ControlType, controlType);
}

// The row is fixed, but the next onStart picks one by the stored string, so controlType has to be
// the table's "Steering Wheel" for the choice to last.
void PauseMenu::dreksiyom(const std::string& controlType) {
    applyScheme(0);
    tv::store().setString(keys::ControlType, controlType);
}

void PauseMenu::ttuş(const std::string& controlType) {
    applyScheme(1);
    tv::store().setString(keys::ControlType, controlType);
}

void PauseMenu::hassasiyet(const std::string& controlType) {
    applyScheme(2);
    tv::store().setString(keys::ControlType, controlType);
}

void PauseMenu::Music() {
    if (!music || !musicToggle) return;
    // The toggle works as a mute switch: on pauses the source, off plays it.
    if (musicToggle->isOn()) music->pause();
    else music->play();
}

void PauseMenu::Sound() {
    // Same sense as the music toggle; the flag also stops the vibrations of DeviceManners.
    if (soundToggle) tv::setAudioPaused(soundToggle->isOn());
}
