/*
 * Prepares the loading scene, then moves on to the garage after a short delay, while the music
 * object is kept as a single instance. languageSystemForLoading settles the language before it
 * schedules the load.
 */
#include "startup/startup.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/language.h"

void languageSystemForLoading::onCreate() {
    tv::PreferenceStore& store = tv::store();
    if (store.getInt(keys::Music) == 1) {
        if (tv::Object* m = tv::findWithTag("Music"))
            if (auto* source = m->getComponent<tv::AudioSource>()) source->pause();
    }
    auto caption = [this](profile::Language language) {
        // Without a text object only the caption is skipped; the language is still stored.
        if (!loadingText) return;
        loadingText->text = profile::byLanguage<std::string_view>(language, "Yükleniyor...", "Laden...", "Loading...");
    };
    if (store.hasKey(keys::Language)) {
        caption(profile::storedLanguage());
    } else {
        const profile::Language language = profile::languageOfName(tv::systemLanguage());
        caption(language);
        // Saved, so the next start takes the branch above even if the system language changes.
        store.setString(keys::Language, profile::languageCode(language));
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
        // obje already holds another instance, so this copy's whole object goes.
        tv::destroy(object());
    }
}

void loadanalytics::onStart() { tv::analytics().setEnabled(true); }
