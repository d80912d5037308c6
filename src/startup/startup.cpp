/*
 * Settles the player's language while the loading scene shows, then moves on to the garage by a
 * delayed call. A language already stored is used as it is; otherwise one is derived from the
 * system language and stored. The music object and the analytics switch work on their own.
 */
#include "startup/startup.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/store.h"
#include "profile/keys.h"

void languageSystemForLoading::onCreate() {
    tv::PreferenceStore& store = tv::store();
    if (store.getInt(keys::Music) == 1) {
        if (tv::Object* m = tv::findWithTag("Music"))
            if (auto* source = m->getComponent<tv::AudioSource>()) source->pause();
    }
    auto caption = [this](std::string_view code) {
        if (!loadingText) return;
        loadingText->text = code == "TR" ? "Yükleniyor..." : code == "ALM" ? "Laden..." : "Loading...";
    };
    if (store.hasKey(keys::Language)) {
        caption(store.getString(keys::Language));
    } else {
        // Other languages fall back to ENG. The code is stored, so later starts skip this branch.
        const std::string& system = tv::systemLanguage();
        std::string code = system == "Turkish" ? "TR" : system == "German" ? "ALM" : "ENG";
        caption(code);
        store.setString(keys::Language, code);
    }
    invoke(&languageSystemForLoading::loadScene, delaySeconds);
}

void languageSystemForLoading::loadScene() { tv::loadScene("Garage"); }

tv::Ref<music> music::obje;

void music::onCreate() {
    if (!obje) {
        obje = this;
        object().keepAcrossSceneLoads();
    } else if (obje.get() != this) {
        tv::destroy(object());
    }
}

void loadanalytics::onStart() { tv::analytics().setEnabled(true); }
