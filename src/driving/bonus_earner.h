// Money pickups and paid checkpoints, and the "+" text they show.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"

/// On the player car: a pickup tagged "MoneyBonus" pays and goes for good (its name is
/// stored as collected); in a checkpoint run a "Check Point" pays too.
class BonusEarner : public tv::Component {
public:
    /// pickupMoney per pickup, checkpointMoney per paid checkpoint.
    explicit BonusEarner(int pickupMoney = 500, int checkpointMoney = 300)
        : moneyBonus(pickupMoney), checkPointBonus_(checkpointMoney) {}
    tv::Ref<tv::Text> moneyAddText;       ///< "Bonus_Text"
    bool getBonus = false;                ///< a bonus text is to be shown

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(tv::Object& other) override;
    void AddCheckPointMoney(int value);   ///< pays value and shows "+value" for 2 s
    void CloseText();                     ///< clears getBonus (delayed calls only)

private:
    int moneyBonus = 500;
    bool checkPointMode = false;
    int checkPointBonus_ = 300;
};

/// On "Bonus_Text": hides the text once the player car's BonusEarner no longer shows a bonus.
class BonusTextHider : public tv::Component {
public:
    void onStart() override;
    void onUpdate() override;

private:
    tv::Ref<BonusEarner> earner_;
};
