// Interface elements, the address opener and the camera maths.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/app.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/audio.h"
#include "platform/ui.h"

using namespace tv;

namespace {

EngineOptions quiet() { EngineOptions o; o.echoLog = false; return o; }
class Ticker : public Component {};

TEST(Ui, ButtonsToggleAndSlidersActOnlyWhenTheyShould) {
    Engine e(quiet());
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    // The builder fills the three pointers while the scene loads, so they may be used only after
    // loadSceneNow.
    e.registerScene("S", [&] {
        button = &createObject("B").addComponent<Button>();
        toggle = &createObject("T").addComponent<Toggle>();
        slider = &createObject("L").addComponent<Slider>();
    });
    e.loadSceneNow("S");
    int clicks = 0, changes = 0;
    std::vector<float> values;
    button->onClick.push_back([&] { ++clicks; });
    toggle->onValueChanged.push_back([&](bool) { ++changes; });
    slider->onValueChanged.push_back([&](float v) { values.push_back(v); });
    slider->maxValue = 1;
    slider->wholeNumbers = true;

    EXPECT_TRUE(button->press());
    button->interactable = false;
    EXPECT_FALSE(button->press());
    // Made interactable again first, so that the next refusal can come only from the inactive
    // object.
    button->interactable = true;
    button->object().setActive(false);
    EXPECT_FALSE(button->press());
    EXPECT_EQ(clicks, 1);

    // The first call changes the value and notifies, the second repeats it and stays silent, and
    // the third changes it without telling the listeners: one change in all.
    toggle->setIsOn(true);
    toggle->setIsOn(true);
    toggle->setIsOnWithoutNotify(false);
    EXPECT_EQ(changes, 1);

    slider->setValue(0.7f);   // rounds to 1
    slider->setValue(1.4f);   // clamps to 1: no change
    slider->setValue(-3);     // clamps to 0
    EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f}));
}

// The scheme matches in any letter case, but a host must follow it, and a space or a newline
// anywhere refuses the whole address.
TEST(App, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case { const char* url; bool opened; };
    const Case cases[] = {
        {"https://store.example/app?id=1", true}, {"http://example.com", true}, {"HTTPS://EXAMPLE.COM/x", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"https://", false},
        {"https:///path", false}, {"http://a b", false}, {"http://host/\nrm -rf", false}, {"", false},
        {"--help", false}, {"ftp://example.com", false}};
    Engine e(quiet());
    for (const Case& c : cases) {
        // Counted anew for each address: opened or refused, it must leave exactly one log line.
        size_t before = e.log.size();
        EXPECT_EQ(openAddress(c.url), c.opened) << c.url;
        ASSERT_EQ(e.log.size(), before + 1) << c.url;
        EXPECT_EQ(e.log.back().rfind(c.opened ? "open address: " : "app: refused", 0), 0u) << e.log.back();
    }
}

TEST(App, HeadlessScreenRecordsRequestsAndKeepsAValidSize) {
    Engine e(quiet());
    setResolution(960, 540, true);
    // A size of zero is still recorded as a request, but the screen keeps the last usable size,
    // 960 by 540.
    setResolution(0, 0, true);
    ASSERT_EQ(screenRequests().size(), 2u);
    EXPECT_EQ(screenWidth(), 960);
    EXPECT_EQ(screenHeight(), 540);
}

TEST(Maths, SmoothDampSettlesOnTheTargetWithoutOvershoot) {
    // The velocity lives outside smoothDamp, which updates it on each call; a fresh one every step
    // would lose the motion built up so far.
    Vec3 pos{0, 0, 0}, vel{}, target{10, -4, 2};
    float lastDist = distance(pos, target);
    // 120 steps of 1/30 s make 4 s, over 13 times the smoothing time of 0.3 s, which is ample for
    // settling.
    for (int i = 0; i < 120; ++i) {
        pos = smoothDamp(pos, target, vel, 0.3f, 1.0f / 30);
        float d = distance(pos, target);
        EXPECT_LE(d, lastDist + 1e-5f);
        EXPECT_LE(pos.x, 10.0f + 1e-4f);
        lastDist = d;
    }
    EXPECT_LT(lastDist, 0.01f);
}

TEST(Maths, RotationsRoundTrip) {
    // The roll is 0 because a forward direction alone carries no roll, so lookRotation could not
    // give one back.
    Quat q = fromEuler(10, 35, 0);
    Vec3 f = rotate(q, {0, 0, 1});
    Quat back = lookRotation(f);
    EXPECT_LT(angleBetween(q, back), 0.1f);
    // Halfway from no rotation to 90 degrees about y must be 45 degrees about the same axis.
    EXPECT_NEAR(angleBetween(slerp({}, fromAxisAngle({0, 1, 0}, 90), 0.5f), fromAxisAngle({0, 1, 0}, 45)), 0, 0.1f);
}

} // namespace

namespace {

TEST(Audio, APauseBeforeTheSourceStartsHoldsAndAnUnpauseStartsIt) {
    Engine e(quiet());
    Ref<AudioSource> source;
    e.registerScene("S", [&] {
        // The controller is built first: its creation step pauses a source not yet created.
        createObject("Controller").addComponent<Ticker>();
        Object& m = createObject("Music");
        source = &m.addComponent<AudioSource>();
        source->playOnStart = true;
        // Paused while the scene is still being built, before playOnStart has taken effect; the
        // pause must outlast the start.
        source->pause();
    });
    e.loadSceneNow("S");
    EXPECT_TRUE(source->isPaused());
    EXPECT_FALSE(source->isPlaying());
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    // A stop is not final: unPause sets a stopped source playing again.
    source->stop();
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
}

} // namespace
