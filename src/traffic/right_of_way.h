// Right of way: who may go into a junction and when, cars waiting their turn, and a car going
// round the player taking the junction on its way whole.
#pragma once
#include <utility>
#include <vector>

#include "traffic/traffic_state.h"

namespace tv::traffic {

/// The junctions' holders and waits, gathered afresh each frame.
class RightOfWay {
public:
    void reset(const JunctionMap& junctions);   ///< lanes changed: one slot per zone and junction
    /// Who holds each zone and junction and who waits first, from where the cars are now.
    void gather(const TrafficState& st);
    /// Car i at its next junction zone: lets it in, or stops it at the zone's edge by shortening
    /// its gap (metres) and closing speed (m/s); forPlayer says the player is what holds it.
    void atJunction(TrafficState& st, size_t i, float& gap, float& closing, bool& forPlayer);
    /// Car i, held up by the player, plans a way round it beside its lane; true when it goes.
    bool tryGoRound(TrafficState& st, size_t i);

private:
    bool zoneFree(const TrafficState& st, size_t i, int zone) const;
    bool roomBeyond(const TrafficState& st, size_t i, int zone) const;
    bool playerOnPath(const TrafficState& st, const AiCar& car, float span) const;
    void claimJunction(TrafficState& st, size_t i, int junction);

    std::vector<std::vector<int>> holders_;          // per zone: cars in it or let into it
    std::vector<int> wideHolder_;                    // per junction: a car going round the player in it
    std::vector<int> claimer_;                       // per junction: a car waiting to go round the player in it
    std::vector<std::pair<long, int>> firstWaiter_;  // per zone: the earliest wait (frame, car)
    std::vector<int> scratchJunctions_;
    std::vector<float> scratchReach_;
    std::vector<char> scratchInJunction_;
};

} // namespace tv::traffic
