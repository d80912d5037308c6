// [SECTION] index: helpers · start and frame · navigation · settings · customize · daily reward
#include "garage/menu_script.h"

#include <algorithm>

#include "garage/build_car_system.h"
#include "garage/car_select_system.h"
#include "garage/check_settings.h"
#include "garage/control_scheme.h"
#include "garage/has_spoiler.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "profile/keys.h"
#include "profile/language.h"

// [SECTION] helpers

namespace {
// Accepts an empty reference, so a scene may leave panels and buttons unassigned.
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}
bool isShown(const tv::Ref<tv::Object>& o) { return o && o->isShown(); }

/// A text by the stored language.
std::string_view byLanguage(std::string_view turkish, std::string_view german, std::string_view english) {
    // The stored language is asked for on each call, so texts set every frame follow a language
    // change at once.
    return profile::byLanguage(profile::storedLanguage(), turkish, german, english);
}

constexpr std::string_view kTitle = "Torvaline";
} // namespace

tv::VehicleSettings& MenuScript::vehicleSettings() const { return tv::vehicleSettings(); }

// Null only without a carousel or when carAt itself gives null; an index outside the list falls
// back to car 0.
tv::Object* MenuScript::shownCar() const { return carSelectSystem ? carSelectSystem->carAt(carSelectSystem->currentCar) : nullptr; }

tv::VehicleController* MenuScript::shownController() const {
    tv::Object* car = shownCar();
    return car ? car->getComponent<tv::VehicleController>() : nullptr;
}

// A car without the component counts as offering no spoiler.
bool MenuScript::shownCarHasSpoiler() const {
    tv::Object* car = shownCar();
    auto* flag = car ? car->getComponent<hasSpoiler>() : nullptr;
    return flag && flag->Spoiler;
}

void MenuScript::setHeader(std::string_view text) {
    if (panelHeaderText) panelHeaderText->text = text;
}

// Moves the camera one frame's step towards the target, so it must be called every frame to
// arrive. The velocity in vel carries over between calls and keeps the motion smooth when the
// target changes. The rotation covers a share of the remaining angle: factor 2 at 0.02 s gives
// 0.04. The share is capped at 1, since a long frame of 0.6 s would otherwise give 1.2 and
// overshoot.
void MenuScript::moveCamera(const tv::Object& target, float rotationFactor) {
    if (!sceneCamera) return;
    const float dt = tv::deltaTime();
    sceneCamera->setPosition(tv::smoothDamp(sceneCamera->position(), target.position(), vel, 0.3f, dt));
    sceneCamera->setRotation(tv::slerp(sceneCamera->rotation(), target.rotation(), std::min(1.0f, rotationFactor * dt)));
}

// [SECTION] start and frame

void MenuScript::onCreate() {
    tv::PreferenceStore& store = tv::store();
    if (gearChangerSlider) gearChangerSlider->setValue(store.getInt(keys::Gear) != 0 ? 1.0f : 0.0f);
    if (KMHChangerText) KMHChangerText->text = store.getString(keys::Units) == "MPH" ? "MPH" : "KMH";
    // Sets the steering flags and the button sprites from the stored scheme; Control also writes
    // the same string back.
    Control(store.getString(keys::ControlType));
}

void MenuScript::onStart() {
    // The mode flags and the stored checkpoint key are cleared together, so no choice from an
    // earlier run carries into the next map selection.
    isTrafficMode = isFreeMode = isCheckpointMode = false;
    SetInitialReferences();
    if (sceneCamera && firstCamTransform) sceneCamera->setPosition(firstCamTransform->position());
    carSelectSystem = object().getComponent<CarSelectSystem>();
    tv::PreferenceStore& store = tv::store();
    store.setInt(keys::CheckPointMode, 0);
    tv::Object* musicObject = tv::findWithTag("Music");
    // Without an object tagged Music the reference is null, and Music() then only stores the
    // setting.
    music = musicObject ? musicObject->getComponent<tv::AudioSource>() : nullptr;
    // A stored 1 means switched off, so a toggle that is on stands for silence; Music() and
    // Sound() write the same sense.
    if (musicToggle) musicToggle->setIsOn(store.getInt(keys::Music) != 0);
    if (soundToggle) soundToggle->setIsOn(store.getInt(keys::Sound) != 0);
}

void MenuScript::onUpdate() {
    // The main buttons alone on screen leave nothing to go back from, except that the settings and
    // info panels keep the back button.
    if (isShown(buttons) && !isShown(optionsMenu) && !isShown(infoMenu)) setShown(backButton, false);

    // Each branch requires its own view flag and the absence of the other two, so at most one view
    // steers the camera in a frame.
    if (garageOn && !menuOn && !customizeOn) {
        setHeader(byLanguage("Garaj", "Garage", "Garage"));
        if (cameraAnimator) cameraAnimator->setEnabled(false);
        if (garageCameraTransform) moveCamera(*garageCameraTransform, 2.0f);
    } else if (menuOn && !garageOn && !customizeOn) {
        // The settings, info and calendar panels set their own header, which this per-frame title
        // would overwrite.
        if (!isShown(optionsMenu) && !isShown(infoMenu) && !isShown(dailyRewardPanel)) setHeader(kTitle);
        if (firstCamTransform) moveCamera(*firstCamTransform, 2.0f);
    } else if (customizeOn && !menuOn && !garageOn) {
        setHeader(byLanguage("Özelleştir", "Anpassen", "Customize"));
        // The wheel-smoke view is a sub-state of customize: customizeOn stays true and smokeOn
        // only picks another camera target.
        const tv::Ref<tv::Object>& target = smokeOn ? wheelSmokeTransform : customizeCamTransform;
        if (target) moveCamera(*target, 3.0f);
    }

    if (tv::keyDown(tv::Key::Escape)) {
        Back();
        // Back() does not handle the calendar, so Escape closes it here and brings back the main
        // buttons and the title.
        if (isShown(dailyRewardPanel)) {
            setShown(dailyRewardPanel, false);
            setShown(buttons, true);
            setShown(dailyRewardButton, true);
            DailyRewardHeaderText("Off");
        }
    }
}

// [SECTION] navigation

void MenuScript::SetInitialReferences() {
    setShown(optionsMenu, false);
    setShown(infoMenu, false);
    setShown(garageMenu, false);
    setShown(backButton, false);
}

// Opens the garage on the driven car. The index is clamped and set before CheckRequirements, which
// lays out the requirement lines for currentCar.
void MenuScript::Garage() {
    garageOn = true;
    menuOn = false;
    setShown(arkaplan, false);
    setShown(garageMenu, true);
    setShown(buttons, false);
    setShown(backButton, true);
    if (carSelectSystem) {
        carSelectSystem->currentCar = carSelectSystem->validIndex(tv::store().getInt(keys::SelectedCar));
        carSelectSystem->CheckRequirements();
    }
}

// Works in two independent stages: first it leaves the current view, then it closes one open
// panel. Both can act in a single call. Within each stage only the first matching case runs, so
// nested panels take one call per level.
void MenuScript::Back() {
    // The view.
    if (garageOn) {
        garageOn = false;
        menuOn = true;
        setShown(garageMenu, false);
        setShown(buttons, true);
        setShown(dailyRewardButton, true);
        setShown(insufficientMoneyText, false);
        // The player may have browsed to another car without selecting it; leaving the garage puts
        // the driven car back on show.
        if (carSelectSystem) carSelectSystem->ShowSelectedCar();
    } else if (customizeOn) {
        if (smokeOn) {
            // Leaving the smoke view this way stops the previews without calling saveCarSetup;
            // SaveCustomize is the path that stores the setup.
            if (tv::VehicleController* car = shownController()) {
                tv::VehicleCustomization::previewWheelSmoke(*car, false);
                tv::VehicleCustomization::previewExhaustFlame(*car, false);
            }
            restoreCustomizeButtons(shownCarHasSpoiler());
            setShown(saveButton, false);
            setShown(wheelSmokeButton, true);
            // Only smokeOn is cleared, so the player returns to the customize view and a further
            // call goes on to the garage.
            smokeOn = false;
            setShown(customizeMenu, false);
        } else {
            setShown(customizeMenu, false);
            customizeOn = false;
            garageOn = true;
            menuOn = false;
            // Customize hides the arrows for a car without spoilers, but the garage needs them to
            // step through the cars.
            setShown(arrowButtons, true);
        }
    }
    // The first panel open.
    if (isShown(infoMenu)) {
        setShown(buttons, true);
        setShown(infoMenu, false);
        setShown(dailyRewardButton, true);
        setHeader(kTitle);
    } else if (isShown(optionsMenu)) {
        setShown(buttons, true);
        setShown(optionsMenu, false);
        setShown(dailyRewardButton, true);
        setHeader(kTitle);
    } else if (isShown(gameModeMenu)) {
        setShown(gameModeMenu, false);
        setShown(buttons, true);
        setShown(dailyRewardButton, true);
    } else if (isShown(mapSelectMenu)) {
        setShown(gameModeMenu, true);
        setShown(mapSelectMenu, false);
        // The mode setters only ever switch a flag on. Without this reset, choosing traffic, going
        // back and choosing free mode would still load the traffic scene.
        isFreeMode = isCheckpointMode = isTrafficMode = false;
        tv::store().setInt(keys::CheckPointMode, 0);
    } else if (isShown(advertisementPanel)) {
        setShown(advertisementPanel, false);
    }
}

// Also restores the arkaplan object that Garage() hides; Back() alone leaves it as it is.
void MenuScript::BackToMainMenu() {
    Back();
    setShown(arkaplan, true);
}

void MenuScript::Drive() {
    setShown(buttons, false);
    setShown(gameModeMenu, true);
}

// Choosing a mode only records it; the scene is loaded later by OpenScene, which reads
// isTrafficMode.
void MenuScript::FreeMode() { isFreeMode = true; }
void MenuScript::TrafficMode() { isTrafficMode = true; }

void MenuScript::CheckpointMode() {
    // Stored as well as flagged, because the member is lost with this scene; Back() from the map
    // selection and onStart set the key to 0 again.
    tv::store().setInt(keys::CheckPointMode, 1);
    isCheckpointMode = true;
}

void MenuScript::DriftMode() { tv::loadScene("DriftArena"); }
void MenuScript::DriftMode2() { tv::loadScene("DriftArena1"); }
void MenuScript::DriftMode3() { tv::loadScene("DriftArena2"); }

// With traffic mode on, "City2" loads "City2 With Traffic". Free and checkpoint mode both load the
// plain scene, and any other name loads nothing.
void MenuScript::OpenScene(const std::string& levelName) {
    if (levelName == "City") tv::loadScene(isTrafficMode ? "City With Traffic" : "City");
    else if (levelName == "City2") tv::loadScene(isTrafficMode ? "City2 With Traffic" : "City2");
}

void MenuScript::Credits() {
    setShown(buttons, false);
    setShown(infoMenu, true);
    setShown(backButton, true);
    setHeader(byLanguage("Geliştiriciler", "Entwickler", "Developers"));
}

void MenuScript::MoreGames() { tv::openAddress(moreGamesLink); }
void MenuScript::Facebook() { tv::openAddress(socialLink); }

// [SECTION] settings

void MenuScript::Options() {
    setShown(buttons, false);
    setShown(optionsMenu, true);
    setShown(backButton, true);
    setHeader(byLanguage("Ayarlar", "Einstellungen", "Settings"));
}

// Applies a steering scheme and shows it on the three control buttons. "Tilt", for example, sets
// steerByTilt, clears steerByWheel and gives the buttons sprites 1, 2 and 4. An unknown string
// leaves both flags alone.
void MenuScript::Control(const std::string& controlType) {
    tv::VehicleSettings& settings = vehicleSettings();
    const ControlScheme* row = controlScheme(controlType);
    if (row) {
        settings.steerByTilt = row->steerByTilt;
        settings.steerByWheel = row->steerByWheel;
    } else {
        // No scheme chosen yet (or an unknown one): the buttons show the steering in use.
        row = &controlSchemeInUse(settings.steerByTilt, settings.steerByWheel);
    }
    // The upper bound check lets a scene with fewer than six sprites keep its present images.
    auto sprite = [this](const tv::Ref<tv::Image>& image, int index) {
        if (image && index < static_cast<int>(controlSprites.size())) image->sprite = controlSprites[static_cast<size_t>(index)];
    };
    sprite(tiltControl, row->tiltImage);
    sprite(steeringWheelControl, row->wheelImage);
    sprite(buttonControl, row->buttonsImage);
    // The string is stored as passed, even when no row matches it, so an unknown one again falls
    // back to the steering in use at the next start.
    tv::store().setString(keys::ControlType, controlType);
}

// The toggle being on means music off, and a missing toggle counts as music on. Switching back on
// resumes a paused track where it stopped, starts one that is not playing, and leaves a playing
// one alone.
void MenuScript::Music() {
    const bool off = musicToggle && musicToggle->isOn();
    if (music) {
        if (off) music->pause();
        else if (music->isPaused()) music->unPause();
        else if (!music->isPlaying()) music->play();
    }
    tv::store().setInt(keys::Music, off ? 1 : 0);
}

void MenuScript::Sound() {
    const bool off = soundToggle && soundToggle->isOn();
    // Pauses audio as a whole, whereas Music() acts on the one music source.
    tv::setAudioPaused(off);
    tv::store().setInt(keys::Sound, off ? 1 : 0);
}

void MenuScript::GearChanger() {
    // Any slider value other than 0 counts as on; a missing slider stores 0.
    const bool on = gearChangerSlider && gearChangerSlider->value() != 0.0f;
    tv::store().setInt(keys::Gear, on ? 1 : 0);
    tv::logLine(on ? "gear olacak" : "gear olmayacak");
}

void MenuScript::setQualityLevel(int whichLevel) {
    tv::setQualityLevel(whichLevel, true);
    tv::PreferenceStore& store = tv::store();
    // The level is applied and stored first, so it holds even when no resolution can be derived
    // from the recorded screen size.
    store.setInt(keys::QualityLevel, whichLevel);
    int w = 0, h = 0;
    if (CheckSettings::resolutionFor(whichLevel, store.getInt(keys::ScreenWidth), store.getInt(keys::ScreenHeight), w, h))
        tv::setResolution(w, h, true);
    else // no screen size was recorded: asking for 0 x 0 pixels would blank the screen
        tv::logLine("garage: no screen size stored; the resolution stays " + std::to_string(tv::screenWidth()) + "x" +
                    std::to_string(tv::screenHeight()));
}

// Swaps the unit in the label, the vehicle settings and the profile together. Anything stored
// other than "MPH" counts as KMH, so the first press on a fresh profile gives MPH.
void MenuScript::KMHChanger() {
    tv::PreferenceStore& store = tv::store();
    const bool wasMph = store.getString(keys::Units) == "MPH";
    if (KMHChangerText) KMHChangerText->text = wasMph ? "KMH" : "MPH";
    vehicleSettings().speedUnit = wasMph ? tv::SpeedUnit::Kmh : tv::SpeedUnit::Mph;
    store.setString(keys::Units, wasMph ? "KMH" : "MPH");
}

// [SECTION] customize

void MenuScript::restoreCustomizeButtons(bool withSpoiler) {
    setShown(selectSpoilerButton, withSpoiler);
    setShown(arrowButtons, withSpoiler);
    setShown(colors, withSpoiler);
    if (!withSpoiler) setShown(palette, false);
}

void MenuScript::Customize() {
    // All three view flags are set together, because onUpdate acts only when exactly one of them
    // is on.
    customizeOn = true;
    garageOn = false;
    menuOn = false;
    setShown(backButton, true);
    const bool withSpoiler = shownCarHasSpoiler();
    setShown(selectSpoilerButton, withSpoiler);
    setShown(arrowButtons, withSpoiler);
    setShown(colors, withSpoiler);
    // Without spoilers the select button is hidden, so the wheel-smoke button takes its place;
    // with spoilers it goes to its own anchor.
    const tv::Ref<tv::Object>& anchor = withSpoiler ? wheelSmokeButtonTransform : selectSpoilerButtonTransform;
    if (wheelSmokeButton && anchor) {
        auto* rect = wheelSmokeButton->getComponent<tv::RectLayout>();
        auto* at = anchor->getComponent<tv::RectLayout>();
        if (rect && at) {
            rect->x = at->x;
            rect->y = at->y;
            // The compact layout is optional and is copied only when both sides have one.
            if (rect->compact && at->compact) {
                rect->compact->x = at->compact->x;
                rect->compact->y = at->compact->y;
            }
        } else {
            wheelSmokeButton->setPosition(anchor->position());
        }
    }
    if (!withSpoiler) setShown(palette, false);
    // Opens with the caption of a confirmed choice: a stored index of 0 means no spoiler and reads
    // "Removed", any other reads "Selected".
    selectedSpoiler(1, tv::store().getInt(keys::IdSpoiler) == 0 ? 1 : 0);
}

// Makes the variant now shown the stored one and relabels the button to match. Variant 0 passes
// remove as 1, so choosing it confirms a removal. A car without a selector changes nothing.
void MenuScript::SelectSpoiler() {
    tv::Object* car = shownCar();
    BuildCarSystem* selector = car ? car->getComponentInChildren<BuildCarSystem>() : nullptr;
    if (!selector) return;
    tv::store().setInt(keys::IdSpoiler, selector->currentSpoiler);
    selectedSpoiler(1, selector->currentSpoiler == 0 ? 1 : 0);
}

// Both arguments act as flags that count only when equal to 1: color marks the shown variant as
// the stored one, remove marks it as no spoiler. A stored choice tints the button red, any other
// leaves it black, both at 0.4 opacity.
void MenuScript::selectedSpoiler(int color, int remove) {
    const bool chosen = color == 1;
    const bool none = remove == 1;
    if (!selectSpoilerButton) return;
    if (auto* image = selectSpoilerButton->getComponent<tv::Image>()) image->color = {chosen ? 1.0f : 0.0f, 0, 0, 0.4f};
    tv::Text* caption = selectSpoilerButton->getComponentInChildren<tv::Text>(true);
    if (!caption) return;
    if (chosen) caption->text = none ? byLanguage("Kaldırıldı", "Entfernt", "Removed") : byLanguage("Seçildi", "Ausgewahlt", "Selected");
    else caption->text = none ? byLanguage("Spoileri Kaldır", "Spoiler Entfernen", "Select Spoiler")
                              : byLanguage("Spoileri Seç", "Spoiler Auswahlen", "Select Spoiler");
}

void MenuScript::ShowSmokeColor() {
    if (tv::VehicleController* car = shownController()) {
        // The controller is enabled and its saved setup loaded before the previews start, so they
        // show the stored smoke rather than leftover values.
        car->setEnabled(true);
        tv::VehicleCustomization::loadCarSetup(*car);
    }
    smokeOn = true;
    setShown(arrowButtons, false);
    setShown(selectSpoilerButton, false);
    setShown(wheelSmokeButton, false);
    setShown(saveButton, true);
    // Shown for every car, since smoke colour does not depend on spoilers; restoreCustomizeButtons
    // hides the buttons again where needed.
    setShown(colors, true);
    if (tv::VehicleController* car = shownController()) {
        tv::VehicleCustomization::previewWheelSmoke(*car, true);
        tv::VehicleCustomization::previewExhaustFlame(*car, true);
    }
}

// Stores the setup, ends the previews and returns to the customize view, as customizeOn stays set.
void MenuScript::SaveCustomize() {
    if (tv::VehicleController* car = shownController()) {
        tv::VehicleCustomization::saveCarSetup(*car);
        tv::VehicleCustomization::previewWheelSmoke(*car, false);
        tv::VehicleCustomization::previewExhaustFlame(*car, false);
    }
    restoreCustomizeButtons(shownCarHasSpoiler());
    // The controller that ShowSmokeColor enabled is switched off 3 seconds later instead of at
    // once.
    invoke(&MenuScript::CloseCarController, 3.0f);
    setShown(saveButton, false);
    setShown(wheelSmokeButton, true);
    smokeOn = false;
}

void MenuScript::CloseCarController() {
    if (tv::VehicleController* car = shownController()) car->setEnabled(false);
}

// [SECTION] daily reward

void MenuScript::DailyRewardHeaderText(const std::string& text) {
    // Only the exact text "On" gives the calendar's header; any other, such as the "Off" passed on
    // Escape, restores the title.
    setHeader(text == "On" ? byLanguage("Günlük Ödül", "Tägliche Belohnung", "Daily Reward") : kTitle);
}
