// The card of the car on show: its name follows the carousel, its bars the car's handling,
// its captions the language.
#include "garage_fixture.h"
#include "platform/config.h"

namespace {

struct Card {
    std::string name;
    float bars[4] = {0, 0, 0, 0};   // top speed, acceleration, handling, drift (reference pixels)
};

class CarCardTest : public GarageTest {
protected:
    Card card() {
        Card c;
        c.name = component<tv::Text>("Text_CarName").text;
        const char* bars[4] = {"Bar_TopSpeed_Fill", "Bar_Acceleration_Fill", "Bar_Handling_Fill", "Bar_Drift_Fill"};
        for (int i = 0; i < 4; ++i) c.bars[i] = component<tv::RectLayout>(bars[i]).width;
        return c;
    }
};

TEST_F(CarCardTest, ShowsTheNameAndBarsOfEachCarOnShow) {
    open();
    press("Button_Garage");
    frames(1);
    const int n = static_cast<int>(carousel().cars.size());
    std::vector<Card> cards;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(carousel().currentCar, i);
        cards.push_back(card());
        EXPECT_EQ(cards.back().name, tv::configString("garage.cars[" + std::to_string(i) + "].name"));
        EXPECT_EQ(component<tv::Text>("Text_Header").text, "Garage");   // the header keeps its text
        press("Button_ArrowRight");
        frames(1);
    }
    EXPECT_EQ(card().name, cards[0].name);   // round again to the first
    // The dearest car outruns the first on speed and pace; the bars differ between cars.
    size_t dearest = 0;
    for (int i = 0; i < n; ++i)
        if (tv::configInt("garage.cars[" + std::to_string(i) + "].price") >
            tv::configInt("garage.cars[" + std::to_string(dearest) + "].price"))
            dearest = static_cast<size_t>(i);
    EXPECT_GT(cards[dearest].bars[0], cards[0].bars[0]);
    EXPECT_GT(cards[dearest].bars[1], cards[0].bars[1]);
    for (int i = 1; i < n; ++i) {
        bool same = true;
        for (int b = 0; b < 4; ++b) same = same && cards[static_cast<size_t>(i)].bars[b] == cards[0].bars[b];
        EXPECT_FALSE(same) << cards[static_cast<size_t>(i)].name;
    }
}

TEST_F(CarCardTest, CaptionsInEachLanguage) {
    open();
    struct Row {
        const char* button;
        const char* captions[4];
    };
    const Row rows[] = {
        {"Button_Language_Turkish", {"Azami hız", "Hızlanma", "Yol tutuş", "Drift"}},
        {"Button_Language_German", {"Höchsttempo", "Beschleunigung", "Fahrverhalten", "Drift"}},
        {"Button_Language_English", {"Top speed", "Acceleration", "Handling", "Drift"}},
    };
    const char* labels[4] = {"Text_StatTopSpeed", "Text_StatAcceleration", "Text_StatHandling", "Text_StatDrift"};
    press("Button_Settings");
    frames(1);
    for (const Row& r : rows) {
        press(r.button);
        frames(1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(component<tv::Text>(labels[i]).text, r.captions[i]) << r.button;
    }
}

} // namespace
