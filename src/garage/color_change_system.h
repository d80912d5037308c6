// Turns the colour buttons and the colour picker into paint: the body in the garage view,
// both spoiler materials in the customize view, the wheel smoke in the wheel-smoke view.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"

class CarSelectSystem;
class MenuScript;

class ColorChangeSystem : public tv::Component {
public:
    tv::Ref<MenuScript> menuScript;                          ///< its view flags choose the target
    tv::Ref<CarSelectSystem> script;                         ///< the carousel: cars and currentCar
    std::vector<std::shared_ptr<tv::Material>> materials;    ///< body material per car index
    std::vector<tv::Color> colors;                           ///< the six preset colours (Black, White, Red, Blue, Orange, Green)
    std::vector<std::shared_ptr<tv::Material>> spoilerMaterials; ///< the two materials all spoilers share
    tv::Ref<tv::Object> palette;                             ///< the colour-picker panel
    int whichCar = 0;                                        ///< car the last body-paint press painted

    void onCreate() override;    ///< each car's stored body paint
    void onUpdate() override;    ///< the spoilers take the stored paint of the car on show
    void changeColor(const std::string& color);  ///< a colour button: a preset name or "Palette"
    void PickerCallback(tv::Color c);            ///< each colour picked on the palette

    /// Index of a preset name ("Black" 0 ... "Green" 5), or -1.
    static int presetIndex(const std::string& name);
    /// The wheel-smoke colour of a preset index.
    static tv::Color smokeColour(int index);

private:
    void paint(tv::Color bodyOrSpoiler, tv::Color smoke, bool setWhichCar);
    void showSpoilerPaintOf(const tv::Object* car);
    std::vector<tv::Color> authoredSpoiler_;    ///< the spoiler colours of a car never painted
    const tv::Object* spoilerPaintCar_ = nullptr; ///< the car whose paint the spoilers show
};
