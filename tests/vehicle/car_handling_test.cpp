// The cars differ: each drives on its own numbers, and what a car costs buys pace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game_cars.h"
#include "physics_fixture.h"

namespace tv::testing {
namespace {

// Drives each car of gameCars() in the physics simulation and judges it by the times and speeds it
// reaches. The CarTable tests share one full-throttle run per car, recorded once for the suite,
// and compare those results with the stated top speeds, the price order, each other and the garage
// ratings. The entries of sprints_ stand in the same order as cars_, so an index is good for both.
// The CarReverse and CarDrift tests take three cars spread over the price range and give each a
// track of its own, so no motion carries over between cars.
struct Sprint {
    float to100 = -1.0f;   ///< seconds, -1 if never reached
    float topKmh = 0.0f;
};

// Full throttle on a long straight with the aids of the driving scenes (traction assist).
Sprint sprint(const CarHandling& h) {
    // The car is built in this track's world, so the track is declared first and destroyed last.
    TestTrack t;
    // The far start leaves 3900 m before the origin; a steady 200 km/h would cover 5 km in the 90
    // s.
    VehicleBody car(t.world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, -3900)), nullptr,
                    HandlingPreset::Default, h);
    car.aids = noAids();
    car.aids.tractionAssist = true;
    // Half a second without throttle comes before the clock starts, so settling on the ground is
    // not counted.
    t.run(0.5f);
    Sprint s;
    float time = 0.0f;
    t.run(90.0f, [&] {
        car.input = {1, 0, 0, 0};
        time += kStep;
        // Only the first crossing is kept: once to100 is set it is no longer negative. Its
        // resolution is one kStep.
        if (s.to100 < 0.0f && car.speedKmh() >= 100.0f) s.to100 = time;
    });
    // Speed at the end of the run, not the highest seen, so a car has to have levelled out by
    // then.
    s.topKmh = car.speedKmh();
    return s;
}

class CarTable : public ::testing::Test {
protected:
    // Runs once for the suite because each car costs more than 90 simulated seconds; the tests
    // only read the results.
    static void SetUpTestSuite() {
        cars_ = gameCars();
        for (const GameCar& c : cars_) {
            sprints_.push_back(sprint(c.handling));
            std::printf("%-10s %7d  0-100 km/h %5.2f s  top %5.1f km/h\n", c.name.c_str(), c.price,
                        sprints_.back().to100, sprints_.back().topKmh);
        }
    }
    // Looks up by the car's own index, so it also works for lists sorted by price. It needs
    // c.index to be the car's position in gameCars().
    static const Sprint& of(const GameCar& c) { return sprints_[static_cast<size_t>(c.index)]; }
    static inline std::vector<GameCar> cars_;
    static inline std::vector<Sprint> sprints_;
};

TEST_F(CarTable, EveryCarReaches100AndItsOwnTopSpeed) {
    // Stops here on a short table; the loop below would pass on an empty one without checking
    // anything.
    ASSERT_GE(cars_.size(), 14u);
    for (const GameCar& c : cars_) {
        EXPECT_GT(of(c).to100, 0.0f) << c.name;
        // The stated top speed is what the car really does on the flat.
        EXPECT_NEAR(of(c).topKmh, c.handling.topSpeedKmh, 0.06f * c.handling.topSpeedKmh) << c.name;
    }
}

TEST_F(CarTable, DearerCarsAreQuickerAndFaster) {
    const std::vector<GameCar> bought = carsByPrice(cars_);
    ASSERT_GE(bought.size(), 3u);
    // Comparing neighbours is enough: if each car beats the one before it, it beats all the
    // cheaper ones too.
    for (size_t i = 1; i < bought.size(); ++i) {
        const GameCar &cheaper = bought[i - 1], &dearer = bought[i];
        EXPECT_LT(of(dearer).to100, of(cheaper).to100) << dearer.name << " against " << cheaper.name;
        EXPECT_GT(of(dearer).topKmh, of(cheaper).topKmh) << dearer.name << " against " << cheaper.name;
    }
    // The first car is the first of the table, not the cheapest of the sorted list.
    const GameCar &first = cars_.front(), &dearest = bought.back();
    // If the first car takes 12 s and does 150 km/h, the dearest must need less than 6 s and do
    // more than 210 km/h.
    EXPECT_LT(of(dearest).to100, 0.5f * of(first).to100);
    EXPECT_GT(of(dearest).topKmh, 1.4f * of(first).topKmh);
}

TEST_F(CarTable, NoTwoCarsDriveAlike) {
    for (size_t i = 0; i < cars_.size(); ++i)
        for (size_t j = i + 1; j < cars_.size(); ++j) {
            const Sprint &a = sprints_[i], &b = sprints_[j];
            // Two cars count as alike only if both figures are within 3 %. With 10.0 s against
            // 10.2 s the sprint is the same, but 200 against 207 km/h is more than 6 apart, so the
            // pair passes.
            const bool sameSprint = std::fabs(a.to100 - b.to100) < 0.03f * a.to100;
            const bool sameTop = std::fabs(a.topKmh - b.topKmh) < 0.03f * a.topKmh;
            EXPECT_FALSE(sameSprint && sameTop) << cars_[i].name << " and " << cars_[j].name;
        }
}

TEST_F(CarTable, GarageRatingsOrderTheCarsAsTheyDrive) {
    // Goes through both orders of a pair, since each condition below looks one way only. A car
    // against itself meets neither.
    for (size_t i = 0; i < cars_.size(); ++i)
        for (size_t j = 0; j < cars_.size(); ++j) {
            const CarRatings a = rateCar(cars_[i].handling), b = rateCar(cars_[j].handling);
            // Near ties are left out: 6.0 s against 7.0 s is below 6.3 and must show in the
            // rating, 6.5 s is not compared.
            if (sprints_[i].to100 < 0.9f * sprints_[j].to100)
                EXPECT_GT(a.acceleration, b.acceleration) << cars_[i].name << " against " << cars_[j].name;
            if (sprints_[i].topKmh > 1.05f * sprints_[j].topKmh)
                EXPECT_GT(a.topSpeed, b.topSpeed) << cars_[i].name << " against " << cars_[j].name;
        }
    for (const GameCar& c : cars_) {
        const CarRatings r = rateCar(c.handling);
        for (float v : {r.topSpeed, r.acceleration, r.handling, r.drift}) {
            EXPECT_GE(v, 0.0f) << c.name;
            EXPECT_LE(v, 1.0f) << c.name;
        }
    }
}

} // namespace
} // namespace tv::testing

namespace tv::testing {
namespace {

// The first car, the middle one by price and the dearest.
std::vector<GameCar> threeCars() {
    const std::vector<GameCar> bought = carsByPrice(gameCars());
    // An empty list makes the callers' size check fail instead of reading past the end. With 14
    // cars the middle one is index 7.
    if (bought.size() < 3) return {};
    return {bought.front(), bought[bought.size() / 2], bought.back()};
}

// The car lives in the world of t, so callers declare the track before the car.
std::unique_ptr<VehicleBody> arenaCar(TestTrack& t, const CarHandling& h, HandlingPreset preset) {
    auto car = std::make_unique<VehicleBody>(t.world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, 0)),
                                             nullptr, preset, h);
    car->aids = noAids();
    car->aids.tractionAssist = true;   // what the driving scenes give every car
    return car;
}

TEST(CarReverse, BrakeAtAStandstillReversesAfterAShortPauseToABelievableSpeed) {
    const std::vector<GameCar> cars = threeCars();
    ASSERT_EQ(cars.size(), 3u);
    for (const GameCar& c : cars) {
        TestTrack t;
        auto car = arenaCar(t, c.handling, HandlingPreset::Default);
        t.run(1.0f);
        // engaged stays -1 if reverse never comes, which fails the lower bound below.
        float held = 0.0f, engaged = -1.0f, fastest = 0.0f;
        t.run(12.0f, [&] {
            car->input = {0, 1, 0, 0};
            held += kStep;
            if (engaged < 0.0f && car->gear() == -1) engaged = held;
            fastest = std::fmax(fastest, car->speedKmh());
        });
        EXPECT_GT(engaged, 0.2f) << c.name;   // a tap on the brake at rest does not reverse
        EXPECT_LT(engaged, 0.45f) << c.name;
        // Column 2 of the basis is the car's own forward axis, so sideways motion does not count.
        // Negated and times 3.6, 8 m/s backwards gives 28.8 km/h.
        const float backwards = -car->velocity().dot(car->transform().getBasis().getColumn(2)) * 3.6f;
        EXPECT_GT(backwards, 25.0f) << c.name;
        EXPECT_LT(fastest, 33.0f) << c.name;
    }
}

TEST(CarDrift, CounterSteeringDriverHoldsADriftNineTenthsOfTheRunInEveryClass) {
    const std::vector<GameCar> cars = threeCars();
    ASSERT_EQ(cars.size(), 3u);
    for (const GameCar& c : cars) {
        TestTrack t;
        auto car = arenaCar(t, c.handling, HandlingPreset::Drift);
        // A new driver for each car, because it carries the corner counts read after the run.
        DriftDriver driver;
        int drifting = 0, steps = 0;
        float maxSlip = 0.0f;
        // Counting starts with the first step, so getting up to speed has to fit into the tenth of
        // the run that may pass without drifting.
        t.run(100.0f, [&] {
            driver.drive(*car);
            drifting += car->isDrifting() ? 1 : 0;
            ++steps;
            maxSlip = std::fmax(maxSlip, std::fabs(car->slipAngleDegrees()));
        });
        const float share = static_cast<float>(drifting) / static_cast<float>(steps);
        std::printf("%-10s drift held %.3f of 100 s, corners %d left %d right\n", c.name.c_str(), share,
                    driver.cornersLeft, driver.cornersRight);
        EXPECT_GE(share, 0.9f) << c.name;
        // The smaller count decides: five corners left and two right would fail.
        EXPECT_GE(std::min(driver.cornersLeft, driver.cornersRight), 3) << c.name;
        EXPECT_LT(maxSlip, 50.0f) << c.name;   // held in the band, never spun
    }
}

TEST(CarDrift, SteadySteerCarriesTheSlideInsteadOfBoggingDown) {
    const std::vector<GameCar> cars = threeCars();
    ASSERT_EQ(cars.size(), 3u);
    for (const GameCar& c : cars)
        for (float steer : {0.4f, 1.0f}) {
            TestTrack t;
            auto car = arenaCar(t, c.handling, HandlingPreset::Drift);
            // Steps the world directly so that the loop can end on speed. The step limit keeps a
            // car that never gets to 39 km/h from looping forever.
            for (int i = 0; i < 120 * 30 && car->speedKmh() < 39.0f; ++i) {
                car->input = {1, 0, 0, 0};
                t.world.step(kStep);
            }
            // A short pull of the handbrake with the steering turned starts the slide; it is not
            // part of the counted time.
            t.run(0.3f, [&] { car->input = {1, 0, steer, 1}; });
            int drifting = 0, steps = 0;
            float slowest = 1e9f;
            t.run(15.0f, [&] {
                // From here the handbrake is off, so full throttle and constant steering alone
                // must keep the slide going.
                car->input = {1, 0, steer, 0};
                drifting += car->isDrifting() ? 1 : 0;
                ++steps;
                slowest = std::fmin(slowest, car->speedKmh());
            });
            EXPECT_GT(static_cast<float>(drifting) / static_cast<float>(steps), 0.9f) << c.name << " steer " << steer;
            EXPECT_GT(slowest, 30.0f) << c.name << " steer " << steer;
        }
}

} // namespace
} // namespace tv::testing
