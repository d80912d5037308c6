// The cars differ: each drives on its own numbers, and what a car costs buys pace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game_cars.h"
#include "physics_fixture.h"

namespace tv::testing {
namespace {

struct Sprint {
    float to100 = -1.0f;   ///< seconds, -1 if never reached
    float topKmh = 0.0f;
};

// Full throttle on a long straight with the aids of the driving scenes (traction assist).
Sprint sprint(const CarHandling& h) {
    TestTrack t;
    VehicleBody car(t.world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, -3900)), nullptr,
                    HandlingPreset::Default, h);
    car.aids = noAids();
    car.aids.tractionAssist = true;
    t.run(0.5f);
    Sprint s;
    float time = 0.0f;
    t.run(90.0f, [&] {
        car.input = {1, 0, 0, 0};
        time += kStep;
        if (s.to100 < 0.0f && car.speedKmh() >= 100.0f) s.to100 = time;
    });
    s.topKmh = car.speedKmh();
    return s;
}

class CarTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cars_ = gameCars();
        for (const GameCar& c : cars_) {
            sprints_.push_back(sprint(c.handling));
            std::printf("%-10s %7d  0-100 km/h %5.2f s  top %5.1f km/h\n", c.name.c_str(), c.price,
                        sprints_.back().to100, sprints_.back().topKmh);
        }
    }
    static const Sprint& of(const GameCar& c) { return sprints_[static_cast<size_t>(c.index)]; }
    static inline std::vector<GameCar> cars_;
    static inline std::vector<Sprint> sprints_;
};

TEST_F(CarTable, EveryCarReaches100AndItsOwnTopSpeed) {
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
    for (size_t i = 1; i < bought.size(); ++i) {
        const GameCar &cheaper = bought[i - 1], &dearer = bought[i];
        EXPECT_LT(of(dearer).to100, of(cheaper).to100) << dearer.name << " against " << cheaper.name;
        EXPECT_GT(of(dearer).topKmh, of(cheaper).topKmh) << dearer.name << " against " << cheaper.name;
    }
    const GameCar &first = cars_.front(), &dearest = bought.back();
    EXPECT_LT(of(dearest).to100, 0.5f * of(first).to100);
    EXPECT_GT(of(dearest).topKmh, 1.4f * of(first).topKmh);
}

TEST_F(CarTable, NoTwoCarsDriveAlike) {
    for (size_t i = 0; i < cars_.size(); ++i)
        for (size_t j = i + 1; j < cars_.size(); ++j) {
            const Sprint &a = sprints_[i], &b = sprints_[j];
            const bool sameSprint = std::fabs(a.to100 - b.to100) < 0.03f * a.to100;
            const bool sameTop = std::fabs(a.topKmh - b.topKmh) < 0.03f * a.topKmh;
            EXPECT_FALSE(sameSprint && sameTop) << cars_[i].name << " and " << cars_[j].name;
        }
}

TEST_F(CarTable, GarageRatingsOrderTheCarsAsTheyDrive) {
    for (size_t i = 0; i < cars_.size(); ++i)
        for (size_t j = 0; j < cars_.size(); ++j) {
            const CarRatings a = rateCar(cars_[i].handling), b = rateCar(cars_[j].handling);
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
