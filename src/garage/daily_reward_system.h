// The seven-day reward calendar: once per calendar day the next day's reward; a missed day
// starts the week again; the 40000 day gives the gift car while it is not owned.
#pragma once
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/object.h"
#include "platform/ui.h"

class CarOwnershipController;

class dailyRewardSystem : public tv::Component {
public:
    tv::Ref<CarOwnershipController> ownershipController; ///< grants the gift car
    tv::Ref<tv::Object> giftCarPanel;                ///< artwork while the gift car is not owned
    tv::Ref<tv::Object> moneyPanel;                  ///< artwork once it is owned
    tv::LocalDateTime lastGiftDateTime{1, 1, 1};     ///< the last collection; 1 January of year 1 until loaded
    int daysCounter = 0;                             ///< days collected this week, 0..7; index of today's button
    bool canUserGetGift = false;                     ///< today's reward is due
    std::vector<tv::Ref<tv::Object>> winRewardButtons; ///< one collect button per day, day 1 first
    std::vector<tv::Ref<tv::Text>> winRewardTexts;   ///< their captions
    std::vector<tv::Ref<tv::Image>> rewardPanels;    ///< the tiles behind them
    tv::Color receivedColor = tv::color255(73, 242, 102, 128); ///< tint of a collected day's tile
    tv::Ref<tv::Object> dailyRewardPanel;            ///< the calendar panel
    tv::Ref<tv::Object> mainButtons;                 ///< the main menu's button group
    tv::Ref<tv::Object> dailyRewardButton;           ///< opens the calendar from the main menu
    tv::Ref<tv::Text> panelHeaderText;               ///< the shared header line

    static constexpr int kGiftAmount = 40000;        ///< the amount that means "the gift car"

    void onCreate() override;    ///< LoadDate, one log line, DateControl
    void onStart() override;     ///< SetGamePanel, then opens or closes the calendar
    void GetGift(int money);     ///< a day's collect button, passing that day's amount
    void paraekle(int money);    ///< adds money + 1000
    void Delete();               ///< deletes the whole profile, then stores the calendar again
    void LoadDate();
    void SaveDate();
    void DateControl();
    void SetGamePanel();

private:
    void markCollected(int day);
};
