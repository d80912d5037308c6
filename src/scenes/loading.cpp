// The loading scene: caption, the music object, the analytics switch and the settings checker.
#include "startup/startup.h"
#include "garage/check_settings.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

void buildLoading() {
    tv::Object& cam = kit::node("Main Camera", nullptr, {0, 1, -10});
    cam.addComponent<tv::Camera>().background = {0.06f, 0.06f, 0.08f, 1};

    tv::Object& musicObject = kit::node("Music");
    musicObject.setTag("Music");
    auto& source = musicObject.addComponent<tv::AudioSource>();
    source.clip = "music";
    source.loop = true;
    source.volume = 0.6f;
    source.playOnStart = true;
    musicObject.addComponent<music>();

    tv::Object& ui = kit::canvas("Canvas");
    kit::panel("Background", ui, {0, 0, 1280, 720}, {0.06f, 0.06f, 0.08f, 1});
    tv::Text& caption = kit::label("Text_Loading", ui, {340, 320, 600, 80}, "Loading...", 44);

    tv::Object& controller = kit::node("LoadingController");
    auto& loading = controller.addComponent<languageSystemForLoading>();
    loading.loadingText = &caption;
    controller.addComponent<loadanalytics>();

    // The settings checker records a fresh profile's screen size here, before the garage
    // marks the profile as set up.
    kit::node("Settings").addComponent<CheckSettings>();
}

} // namespace scenes
