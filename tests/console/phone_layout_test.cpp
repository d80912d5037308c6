// Headless, a run stands in for a phone's screen (screen.width, screen.height, screen.pixelRatio)
// and the console reports every screen's controls and texts as a window of that screen would
// lay them out: the tour of the screens keeps every control a finger's size and every text
// readable and within its rectangle in each of the game's languages, the longest captions
// included.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "front/phone_layout.h"
#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

struct PhoneCase {
    const char* name;
    const char* language;   // the device's, which the first start picks the game's from
    int w, h;
    float ratio;
};

void PrintTo(const PhoneCase& c, std::ostream* os) { *os << c.name; }

class HeadlessPhone : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(HeadlessPhone, EveryScreenIsLaidOutForAThumbAndAnEye) {
    const PhoneCase& c = GetParam();
    TempProfile profile;
    std::ifstream file(std::string(TORVALINE_SOURCE_DIR) + "/tests/web/scripts/layout_tour.tvs");
    std::stringstream tour;
    tour << file.rdbuf();
    std::ostringstream args;
    args << "--now 2026-12-23T10:00:00 --system-language " << c.language << " --set screen.width=" << c.w
         << " --set screen.height=" << c.h << " --set screen.pixelRatio=" << c.ratio
         << " --set 'driving.driftRunSeconds=[12,12,12]'";
    RunResult r = runGame(profile.dir / "p", args.str(), tour.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto screens = tv::testing::readTour(r.out);
    ASSERT_EQ(screens.size(), 15u) << r.out;
    for (const auto& screen : screens)
        for (const std::string& fault : tv::testing::layoutFaults(screen, c.ratio, c.w, c.h)) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(
    Phones, HeadlessPhone,
    ::testing::Values(PhoneCase{"pixel7_english", "English", 2265, 945, 2.625f},
                      PhoneCase{"pixel7_german", "German", 2265, 945, 2.625f},
                      PhoneCase{"pixel7_turkish", "Turkish", 2265, 945, 2.625f},
                      PhoneCase{"iphone_se_german", "German", 1334, 750, 2.0f},
                      PhoneCase{"iphone_se_turkish", "Turkish", 1334, 750, 2.0f},
                      PhoneCase{"ipad_german", "German", 2160, 1620, 2.0f},
                      PhoneCase{"ipad_turkish", "Turkish", 2160, 1620, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
