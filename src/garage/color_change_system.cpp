/*
 * Sends each colour, from a preset button or the picker, to one of three targets chosen by the
 * menu's view flags: wheel smoke, the shared spoiler materials, or the body of the car at the
 * carousel index. Body and spoiler colours are stored under the car's name at once, while smoke is
 * only set on the car's controller. The authored spoiler colours are remembered on creation, so
 * the frame check can bring them back for a car with no stored paint.
 */
#include "garage/color_change_system.h"

#include "garage/car_paint.h"
#include "garage/car_select_system.h"
#include "garage/menu_script.h"
#include "platform/vehicle.h"

int ColorChangeSystem::presetIndex(const std::string& name) {
    static const char* const kNames[] = {"Black", "White", "Red", "Blue", "Orange", "Green"};
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

tv::Color ColorChangeSystem::smokeColour(int index) {
    static constexpr tv::Color kSmoke[] = {
        {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, tv::color255(255, 127, 0), {0, 1, 0, 1}};
    return index >= 0 && index < 6 ? kSmoke[index] : tv::Color{};
}

void ColorChangeSystem::onCreate() {
    // One entry per slot, null materials included, keeps these indices in step with
    // spoilerMaterials. It has to happen before a repaint overwrites the authored colours.
    for (const auto& m : spoilerMaterials) authoredSpoiler_.push_back(m ? m->color : tv::Color{});
    if (!script) return;
    for (size_t i = 0; i < materials.size() && i < script->cars.size(); ++i)
        if (materials[i] && script->cars[i])
            if (auto stored = carPaint::storedBody(script->cars[i]->name())) materials[i]->color = *stored;
}

void ColorChangeSystem::onUpdate() {
    // The spoilers of every car share one pair of materials: they wear the paint of the car
    // on show (the carousel's index may name another car while the menu shows the driven one).
    if (!script) return;
    const tv::Object* shown = nullptr;
    for (const auto& car : script->cars)
        if (car && car->activeSelf()) {
            shown = car.get();
            break;
        }
    // Repainting only on a change of car leaves a colour just picked in the customize view alone
    // between frames.
    if (shown != spoilerPaintCar_) showSpoilerPaintOf(shown);
}

void ColorChangeSystem::showSpoilerPaintOf(const tv::Object* car) {
    spoilerPaintCar_ = car;
    const std::optional<tv::Color> stored = car ? carPaint::storedSpoiler(car->name()) : std::nullopt;
    for (size_t i = 0; i < spoilerMaterials.size(); ++i) {
        if (!spoilerMaterials[i]) continue;
        // Stored paint covers the first two slots only; further slots go back to their authored
        // colour.
        if (stored && i < 2) spoilerMaterials[i]->color = *stored;
        else if (i < authoredSpoiler_.size()) spoilerMaterials[i]->color = authoredSpoiler_[i];
    }
}

void ColorChangeSystem::paint(tv::Color bodyOrSpoiler, tv::Color smoke, bool setWhichCar) {
    if (!menuScript || !script) return;
    // The smoke view is a part of the customize view, so it must be tested first or the colour
    // would land on the spoilers.
    if (menuScript->customizeOn && menuScript->smokeOn) {
        if (tv::Object* car = script->carAt(script->currentCar))
            if (auto* controller = car->getComponent<tv::VehicleController>())
                tv::VehicleCustomization::setWheelSmokeColour(*controller, 0, smoke);
    } else if (menuScript->customizeOn) {
        for (size_t i = 0; i < 2 && i < spoilerMaterials.size(); ++i)
            if (spoilerMaterials[i]) spoilerMaterials[i]->color = bodyOrSpoiler;
        if (tv::Object* car = script->carAt(script->currentCar)) carPaint::storeSpoiler(car->name(), bodyOrSpoiler);
    } else {
        int index = script->currentCar;
        // The picker passes false, so dragging over the palette paints the body without changing
        // whichCar.
        if (setWhichCar) whichCar = index;
        if (index >= 0 && index < static_cast<int>(materials.size()) && materials[static_cast<size_t>(index)]) {
            materials[static_cast<size_t>(index)]->color = bodyOrSpoiler;
            if (tv::Object* car = script->carAt(index)) carPaint::storeBody(car->name(), bodyOrSpoiler);
        }
    }
}

void ColorChangeSystem::changeColor(const std::string& color) {
    const int index = presetIndex(color);
    // "Orange" is index 4, so it paints colors[4] on a body or spoiler, or the fixed orange on
    // smoke. "Palette" gives -1 and paints nothing here.
    if (index >= 0 && index < static_cast<int>(colors.size())) paint(colors[static_cast<size_t>(index)], smokeColour(index), true);
    if (color != "Palette") return;
    // Outside the customize view the palette button, like the presets, names the car on show
    // as the one painted.
    if (menuScript && script && !menuScript->customizeOn) whichCar = script->currentCar;
    if (palette) palette->setActive(!palette->isShown());
}

void ColorChangeSystem::PickerCallback(tv::Color c) { paint(c, c, false); }
