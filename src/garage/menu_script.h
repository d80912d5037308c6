// The garage's controller: which view is on (main menu, garage, customize, wheel smoke),
// the menu panels, the camera glide between the views, the header line, the back key, the
// choice of mode and map, the settings handlers, the customize steps and the links.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

class CarSelectSystem;

class MenuScript : public tv::Component {
public:
    // -- references set by the scene --
    tv::Ref<CarSelectSystem> carSelectSystem;       ///< the carousel on the same object (found before the first frame)
    tv::Ref<tv::Object> sceneCamera;                ///< the camera all views move
    tv::Ref<tv::Object> garageCameraTransform;      ///< camera target of the garage view
    tv::Ref<tv::Object> firstCamTransform;          ///< camera target of the main menu
    tv::Ref<tv::Object> customizeCamTransform;      ///< camera target of the customize view
    tv::Ref<tv::Object> wheelSmokeTransform;        ///< camera target of the wheel-smoke sub-view
    tv::Ref<tv::Animation> cameraAnimator;          ///< the main menu's camera animation

    // -- view flags (the scene starts with menuOn) --
    bool garageOn = false;
    bool menuOn = true;
    bool customizeOn = false;
    bool smokeOn = false;
    tv::Vec3 vel;                                   ///< velocity of the camera's position smoothing, m/s

    tv::Ref<tv::Object> garageMenu;                 ///< the garage view's panel
    tv::Ref<tv::Object> buttons;                    ///< the main menu's button group
    tv::Ref<tv::Object> colors;                     ///< the paint colour buttons
    tv::Ref<tv::Object> optionsMenu;                ///< the settings panel
    tv::Ref<tv::Object> infoMenu;                   ///< the credits panel
    tv::Ref<tv::Object> gameModeMenu;               ///< the game-mode panel
    tv::Ref<tv::Object> mapSelectMenu;              ///< the map-selection panel
    tv::Ref<tv::Object> backButton;                 ///< the on-screen back button
    tv::Ref<tv::Button> selectButton, customizeButton; ///< the garage's select and customize buttons (not read here)
    tv::Ref<tv::Text> panelHeaderText;              ///< the header line above the panels
    tv::Ref<tv::Text> KMHChangerText;               ///< caption of the speed-unit button
    tv::Ref<tv::Object> arrowButtons;               ///< the carousel's two arrows
    tv::Ref<tv::Object> arkaplan;                   ///< the main menu's background
    tv::Ref<tv::Object> customizeMenu;              ///< the customize panel
    tv::Ref<tv::Object> selectSpoilerButton, wheelSmokeButton, saveButton; ///< customize panel buttons
    tv::Ref<tv::Object> wheelSmokeButtonTransform;  ///< anchor of the wheel-smoke button beside the spoiler button
    tv::Ref<tv::Object> selectSpoilerButtonTransform; ///< anchor of the spoiler button (wheel smoke moves there without spoilers)
    tv::Ref<tv::Object> palette;                    ///< the free colour picker panel
    bool isFreeMode = false, isCheckpointMode = false, isTrafficMode = false; ///< mode chosen on the game-mode panel
    tv::Ref<tv::Object> dailyRewardPanel, dailyRewardButton; ///< the reward calendar and its opener
    tv::Ref<tv::Object> insufficientMoneyText;      ///< the garage's insufficient-money warning
    tv::Ref<tv::Object> advertisementPanel;         ///< the cross-promotion panel
    tv::Ref<tv::Toggle> musicToggle, soundToggle;   ///< settings switches
    tv::Ref<tv::AudioSource> music;                 ///< the background music (object tagged "Music")
    tv::Ref<tv::Image> tiltControl, steeringWheelControl, buttonControl; ///< the control-scheme buttons' images
    std::vector<std::string> controlSprites;        ///< 0 tilt, 1 tilt selected, 2 wheel, 3 wheel selected, 4 buttons, 5 buttons selected
    tv::Ref<tv::Slider> gearChangerSlider;          ///< the gear switch (0 or 1)
    std::string moreGamesLink, socialLink;          ///< addresses of the two external links

    tv::VehicleSettings& vehicleSettings() const;   ///< the vehicle package's global settings

    // -- lifecycle --
    void onCreate() override;    ///< settings controls from the store
    void onStart() override;     ///< main-menu state, camera, "CheckPointMode" = 0, music and sound toggles
    void onUpdate() override;    ///< back button, header and camera per view, back key

    // -- navigation --
    void SetInitialReferences();
    void Garage();
    void Back();
    void BackToMainMenu();
    void Drive();
    void FreeMode();
    void TrafficMode();
    void CheckpointMode();
    void DriftMode();
    void DriftMode2();
    void DriftMode3();
    void OpenScene(const std::string& levelName);
    void Credits();
    void MoreGames();
    void Facebook();

    // -- settings --
    void Options();
    void Control(const std::string& controlType);
    void Music();
    void Sound();
    void GearChanger();
    void setQualityLevel(int whichLevel);
    void KMHChanger();

    // -- customize --
    void Customize();
    void SelectSpoiler();
    void selectedSpoiler(int color, int remove);
    void ShowSmokeColor();
    void SaveCustomize();
    void CloseCarController();

    // -- daily reward --
    void DailyRewardHeaderText(const std::string& text);

private:
    tv::Object* shownCar() const;                 ///< cars[currentCar] of the carousel
    tv::VehicleController* shownController() const;
    bool shownCarHasSpoiler() const;
    void restoreCustomizeButtons(bool withSpoiler);
    void moveCamera(const tv::Object& target, float rotationFactor);
    void setHeader(std::string_view text);
};
