// The garage's ownership panel: whether the car on show is owned and driven, what unlocks
// it, the player's money and distance; buying, selecting and the calendar's gift car.
#pragma once
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

class CarInfo;
class CarSelectSystem;
class MenuScript;

class CarOwnershipController : public tv::Component {
public:
    tv::Ref<CarSelectSystem> carSelectSystemScript;  ///< the carousel (found on this object when created)
    tv::Ref<CarInfo> carInfoScript;                  ///< record of the car on show, every frame
    tv::Ref<MenuScript> menuScript;                  ///< the menu controller (found on this object when created)
    int currentCar = 0;          ///< copy of the carousel's index (scene value at creation bounds the fresh-profile clearing)
    int money = 0;               ///< copy of "Money", every frame
    int km = 0;                  ///< copy of "KM", every frame
    tv::Ref<tv::Image> requirementsPanel;            ///< lists a locked car's requirements
    tv::Ref<tv::Image> lockImage;                    ///< lock over a locked car
    tv::Ref<tv::Button> selectButton, buyButton, customizeButton;
    tv::Ref<tv::Object> selectedIcon;                ///< shown while the car on show is the driven car
    tv::Ref<tv::Object> colors;                      ///< the paint colour buttons
    tv::Ref<tv::Text> reachText;                     ///< word beside the distance requirement
    tv::Ref<tv::Object> reachMoneyIcon;              ///< money symbol beside the price
    tv::Ref<tv::Text> separatorText;                 ///< "and" between the price and the distance
    tv::Ref<tv::Text> neededMoneyText, neededKmText, neededPackageText;
    tv::Ref<tv::Text> kmText, moneyText;             ///< the player's distance (with its unit) and money
    std::vector<int> neededKm;                       ///< kilometres required, per car index
    std::vector<int> neededMoney;                    ///< price, per car index
    tv::Ref<tv::Object> giftCarText;                 ///< how the gift car is won (shown on car 10)
    tv::Ref<tv::Object> insufficientMoneyText;       ///< shown when buying fails for money or distance
    tv::Ref<tv::Object> customizeMenu;               ///< the customize panel

    void onCreate() override;    ///< profile set-up or migration, then companion lookup
    void onUpdate() override;    ///< the panel update
    void SelectCar();            ///< the car on show becomes the driven car
    void BuyCar();               ///< buys or unlocks the car on show
    void GiftCar();              ///< the calendar's gift: car 10 owned
};
