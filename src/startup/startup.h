// Components of the loading scene and the music that lives across every scene.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"

/// The loading scene's controller: music pause, the language of a fresh profile, the caption,
/// and the move on to the garage.
class languageSystemForLoading : public tv::Component {
public:
    tv::Ref<tv::Text> loadingText;   ///< the loading caption
    float delaySeconds = 0.15f;      ///< until the garage loads
    void onCreate() override;
    void loadScene();                ///< loads "Garage"
};

/// The background music object: one instance survives every scene load; later copies remove themselves.
class music : public tv::Component {
public:
    static tv::Ref<music> obje;      ///< the surviving instance
    void onCreate() override;
};

/// Switches analytics collection on before the first frame.
class loadanalytics : public tv::Component {
public:
    void onStart() override;
};
