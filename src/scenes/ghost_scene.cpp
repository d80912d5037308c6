/*
 * Sets up an arena's ghost when the scene is built and the switch that turns it on or off in the
 * settings. The recorder goes on the controller first, so an arena with no kept run still gets
 * one. A kept run then supplies the score to beat and, if its car index is valid, a repainted,
 * see-through car that replays from the shared recording. The switch and the arena meet only
 * through the stored setting.
 */
#include "scenes/ghost_scene.h"

#include <memory>

#include "driving/ghost_car.h"
#include "localization/language_system.h"
#include "localization/language_system_for_pause.h"
#include "platform/app.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "scenes/cars.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

// Every renderer of the car see-through and without a shadow.
void seeThrough(tv::Object& o) {
    // Opacity is set on the renderer, not the material, so materials shared with other objects are
    // left alone.
    if (auto* r = o.getComponent<tv::Renderer>()) {
        r->opacity = kGhostOpacity;
        r->castShadows = false;
    }
    for (int i = 0; i < o.childCount(); ++i) seeThrough(o.child(i));
}

tv::Object* buildGhostCar(const std::shared_ptr<const GhostRecording>& run, float runSeconds) {
    // The index comes from a stored run, so it is checked before any car lookup uses it; valid
    // values run from 0 to carCount() - 1.
    if (run->carIndex < 0 || run->carIndex >= carCount()) {
        tv::logLine("ghost: the kept run drives car " + std::to_string(run->carIndex) +
                    ", which the garage does not have; it is ignored");
        return nullptr;
    }
    // Parts the recording has no colour for keep this car's default materials.
    CarMaterials paint = defaultCarMaterials(run->carIndex);
    paint.body = tv::makeMaterial("Ghost Body", run->body);
    paint.body->metallic = 0.6f;
    paint.body->smoothness = 0.7f;
    paint.spoiler[0] = tv::makeMaterial("Ghost Spoiler Blade", run->spoilerBlade);
    paint.spoiler[1] = tv::makeMaterial("Ghost Spoiler Support", run->spoilerSupport);
    tv::Object& root = kit::node("GhostCar");
    root.setTag("Ghost");
    buildCarModel(root, run->carIndex, paint);
    // Must follow buildCarModel, since it reaches only the children that exist by now.
    seeThrough(root);
    auto& ghost = root.addComponent<GhostCar>();
    ghost.run = run;
    ghost.runSeconds = runSeconds;
    return &root;
}

} // namespace

void buildGhost(int arena, float runSeconds, tv::Object& controller, tv::Object& panel, languageSystemForPause& texts) {
    tv::Text& beaten = kit::label("Text_GhostBeaten", panel, {40, 265, 520, 50}, "You beat your ghost!", 30,
                                  {0.55f, 0.85f, 1.0f, 1});
    beaten.object().setActive(false);
    texts.ghostBeatenText = &beaten;

    auto& recorder = controller.addComponent<GhostRecorder>();
    recorder.arena = arena;
    recorder.runSeconds = runSeconds;
    recorder.beatenText = &beaten.object();
    std::optional<GhostRecording> kept = ghostfile::load(arena);
    if (!kept) return;
    // Read before the move below empties kept, and set even if the car cannot be built.
    recorder.keptScore = kept->score;
    auto run = std::make_shared<const GhostRecording>(std::move(*kept));
    if (buildGhostCar(run, runSeconds)) recorder.ghostShown = GhostCar::enabledInSettings();
}

tv::Toggle* buildGhostToggle(tv::Object& panel, float x, float y, languageSystem& texts) {
    tv::Toggle& toggle = kit::toggle("Toggle_Ghost", panel, {x, y, 200, 60}, "Ghost");
    // Set before the handler is added and without notifying, so building the panel writes nothing
    // to the store.
    toggle.setIsOnWithoutNotify(GhostCar::enabledInSettings());
    // The stored value is inverted: 0 means on and 1 means off.
    toggle.onValueChanged.push_back([](bool on) { tv::store().setInt(keys::Ghost, on ? 0 : 1); });
    if (tv::Object* caption = toggle.object().findChild("Toggle_Ghost_Text")) texts.ghostText = caption->getComponent<tv::Text>();
    return &toggle;
}

} // namespace scenes
