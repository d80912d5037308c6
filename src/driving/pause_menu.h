// The pause menu of the driving scenes, with the control-scheme, music and sound settings.
#pragma once
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/ui.h"

class CarDrifting;

/// Pauses and resumes the drive (back key or buttons), restarts it or returns to the garage
/// behind the loading screen, and offers the control, music and sound settings again.
class PauseMenu : public tv::Component {
public:
    tv::Ref<tv::Object> pauseCanvas;          ///< the pause panel
    tv::Ref<tv::Object> dashboardCanvas;      ///< the on-screen dashboard
    tv::Ref<tv::Object> gear;                 ///< the dashboard's gear slot (hidden at start)
    tv::Ref<tv::Object> handbrake;            ///< the handbrake button (takes the gear slot in the arenas)
    bool pauseOn = false;                     ///< the game is paused
    tv::Ref<tv::Object> loadingScreen;        ///< shown while the next scene loads
    tv::Ref<tv::Toggle> musicToggle, soundToggle;
    tv::Ref<tv::AudioSource> music;           ///< the music object's source (found at start)
    tv::Ref<tv::Image> tiltControl, steeringWheelControl, buttonControl;
    /// Six sprites: tilt, tilt selected, wheel, wheel selected, buttons, buttons selected.
    std::vector<std::string> controlSprites;

    void onStart() override;
    void onUpdate() override;
    void PauseButton();                       ///< pause; the dashboard goes at once
    void Resume();                            ///< unpause; the dashboard comes back at once
    void Restart();                           ///< reloads this scene
    void ReturnMenu();                        ///< loads "Garage"
    void RateUs() {}                          ///< no address is configured
    void Facebook() {}
    void Advertisement() {}
    void Control(const std::string& controlType); ///< applies a row of the control table, stores the string
    void dreksiyom(const std::string& controlType); ///< steering wheel; stores the string
    void ttuş(const std::string& controlType);      ///< buttons; stores the string
    void hassasiyet(const std::string& controlType); ///< tilt; stores the string
    void Music();                             ///< music toggle: pauses or plays, stores nothing
    void Sound();                             ///< sound toggle: global audio pause, stores nothing

private:
    void applyScheme(int row);                ///< 0 steering wheel, 1 buttons, 2 tilt
    void showScheme(int row);                 ///< the three buttons' images of a row, flags untouched
    void leaveTo(const std::string& scene);
    CarDrifting* driftRun() const;            ///< the player car's drift scoring, in the arenas
    bool driftRunOver() const;                ///< the arena's clock has run out
    tv::Ref<tv::Object> playerCar;
};

/// True for "DriftArena", "DriftArena1" and "DriftArena2".
bool isDriftArena(const std::string& scene);
