/*
 * Advances the cars in two passes so that their order in the list hardly matters. The first pass
 * freezes the player and the cars as obstacles, has the junction bookkeeping rebuilt, then lets
 * each car settle its speed and a planned step in advance_ while positions stay put. Each decision
 * narrows down: nearest obstacle, junction edge, driver model, then the overrides for a player in
 * the way. The second pass applies the steps, carries cars over lane ends and derives their poses.
 * Junction grants are the exception to the frozen picture: cars later in the list see those made
 * earlier in the same frame.
 */
#include "traffic/driving.h"

#include <algorithm>
#include <cmath>

namespace tv::traffic {

namespace {
constexpr float kBlendSeconds = 0.8f;        // easing onto a joined lane
// The player in the way: a car that has stood still this long goes round it, or else backs off.
constexpr float kGoRoundAfter = 2.0f;
// Later than kGoRoundAfter, so a blocked car spends a second trying to go round before it
// reverses.
constexpr float kBackOffAfter = 3.0f;
constexpr float kDetourSpeed = 4.5f;         // m/s beside the lane
constexpr float kSideSpeed = 2.5f;           // m/s sideways
constexpr float kBackSpeed = 1.5f;           // m/s backing off
constexpr float kBackSeconds = 2.0f;
constexpr float kMaxBacked = 6.0f;           // metres backed off for one block at most
constexpr float kTouchGap = 0.15f;           // the player this near counts as a touch
constexpr float kStartleSeconds = 1.0f;
constexpr float kHardBrake = 9.0f;           // m/s^2
} // namespace

// Space to back off by metres: nothing there, and the lane goes on behind.
bool Driving::roomBehind(const TrafficState& st, size_t i, float metres) const {
    const AiCar& car = st.cars[i];
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    // The tail must stay on an open lane: with a half length of 2.15, a car at s = 2.6 may not
    // back 0.5 m.
    if (!lane.closed() && car.s - metres < car.halfLength) return false;
    // Tests one box at the end of a straight move along the heading, not along the lane's bends.
    const Vec3 back = car.position - car.direction * metres;
    for (const Obstacle& o : obstacles_) {
        if (o.car == static_cast<int>(i)) continue;
        if (flatDistance(o.position, back) > car.halfLength + o.halfLength + 2.0f) continue;
        if (boxGap(back, car.direction, car.halfLength, car.halfWidth, o.position, o.direction, o.halfLength,
                   o.halfWidth) < 0.3f)
            return false;
    }
    return true;
}

void Driving::decide(TrafficState& st, RightOfWay& rightOfWay, size_t i, float dt) {
    AiCar& car = st.cars[i];
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    const float look = 25.0f + car.speed * 3.0f;
    float gap = -1.0f, closing = 0.0f;
    bool forPlayer = false, forDetour = false;
    for (const Obstacle& o : obstacles_) {
        if (o.car == static_cast<int>(i)) continue;
        const Vec3 d = flat(o.position - car.position);
        // Cheap reject: the straight distance is no longer than the way along the lane, so nothing
        // within look is lost.
        const float reach = look + car.halfLength + o.halfLength + 4.0f + std::fabs(car.offset);
        if (dot(d, d) > reach * reach) continue;
        float g = 0.0f, c = 0.0f;
        if (o.car >= 0 && o.lane == car.lane) {
            float along = lane.ahead(car.s, o.s);
            // Without this both cars would read 0 and skip each other. The millimetre gives a
            // negative g, raised to 0 below, so the later car holds back.
            if (along == 0.0f && o.car < static_cast<int>(i)) along = 1e-3f;   // a tie: the older car leads
            // On a closed lane a car behind reads as nearly a lap ahead: 10 m behind on a 500 m
            // loop gives 490, which this range drops.
            if (along <= 0.0f || along > look + car.halfLength + o.halfLength) continue;
            g = along - car.halfLength - o.halfLength;
            c = car.speed - dot(o.velocity, car.direction);
        } else {
            // The other box projected onto this car's axes: one 2.15 by 0.9 (half sizes) standing
            // square across the lane reaches 2.15 sideways and 0.9 along.
            const float ca = std::fabs(dot(o.direction, car.direction));
            const float sa = std::fabs(dot(o.direction, rightOf(car.direction)));
            const float lateralExtent = sa * o.halfLength + ca * o.halfWidth;
            const float alongExtent = ca * o.halfLength + sa * o.halfWidth;
            float rel = 0.0f, lateral = 0.0f;
            if (!lane.projectAhead(car.s, car.seg, car.halfLength, look + alongExtent, o.position, rel, lateral)) continue;
            const float wide = car.halfWidth + lateralExtent + 0.35f;
            // lateral carries no side, so the limit is widened by the offset here and the signed
            // place is compared below.
            if (rel <= 0.0f || lateral > wide + std::fabs(car.offset)) continue;
            if (car.offset != 0.0f) {
                float side = 0.0f;
                if (!lanePlace(st, car, o.position, car.halfLength, look + alongExtent, rel, side) ||
                    std::fabs(side - car.offset) > wide)
                    continue;
            }
            g = rel - car.halfLength - alongExtent;
            c = car.speed - dot(o.velocity, car.direction);
        }
        // Overlapping boxes give a negative g, which would read as a clear road, so contact must
        // count as 0.
        g = std::max(g, 0.0f);
        if (gap < 0.0f || g < gap) {
            gap = g;
            closing = c;
            forPlayer = o.car < 0;
            // A car going round the player, coming the other way, is let by.
            forDetour = o.car >= 0 && st.cars[static_cast<size_t>(o.car)].detouring &&
                        dot(o.direction, car.direction) < 0.0f;
        }
    }
    // The player touching the car makes it stop, but a push from behind never does: the car's
    // way ahead decides (the player stood against its tail would otherwise hold it for good).
    if (!playerBehind(st.player, car) && boxGap(car.position, car.direction, car.halfLength, car.halfWidth, st.player.position,
                                     st.player.direction, st.player.halfLength, st.player.halfWidth) < kTouchGap)
        car.startle = kStartleSeconds;
    // May replace the gap with a nearer stop line and reset forPlayer, so it has to come after the
    // obstacle scan and before the driver model.
    rightOfWay.atJunction(st, i, gap, closing, forPlayer);

    const float cruise = std::min(lane.speed(), car.topSpeed);
    const float desired = car.detouring ? std::min(cruise, kDetourSpeed) : cruise;
    float a = driverAcceleration(car.speed, desired, gap, closing, car.maxAccel);
    if (car.startle > 0.0f) {
        car.startle = std::max(0.0f, car.startle - dt);
        // Overrides the model and the junction result. Setting forPlayer lets the time stood still
        // count towards going round or backing off.
        a = -kHardBrake;
        forPlayer = true;
    }
    // The cap acts at once: a car entering a 10 m/s lane at 20 m/s is down to 10.5 in a single
    // frame.
    float v = std::clamp(car.speed + a * dt, 0.0f, cruise * 1.05f);
    float step = v * dt;
    if (gap >= 0.0f && step > gap - kHardGap) {
        // Braking is limited, so the model alone could overrun a sudden obstacle. The step is cut
        // to keep kHardGap, and the speed is lowered to match the distance really moved.
        step = std::max(0.0f, gap - kHardGap);
        v = std::min(v, step / dt);
    }

    // Held up by the player: go round it, or else back off a little to let it by (and stay
    // back while it is there).
    if (car.backed > 0.0f && forPlayer && !car.detouring) {
        // Otherwise the model would creep into the space just opened and undo the backing off.
        v = 0.0f;
        step = 0.0f;
    }
    if (car.backing > 0.0f) {
        const float back = kBackSpeed * dt;
        if (roomBehind(st, i, back + 0.3f)) {
            // Only the step is negative; speed stays 0, so other cars see this one as standing. A
            // full spell is about 3 m (1.5 m/s for 2 s).
            step = -back;
            v = 0.0f;
            car.backed += back;
            car.backing = std::max(0.0f, car.backing - dt);
        } else {
            car.backing = 0.0f;
        }
    } else if (forDetour && v < 0.3f && !car.detouring) {
        // An oncoming car on its detour is given way to after 1 s, without trying to go round it.
        car.blocked += dt;
        if (car.blocked >= 1.0f && roomBehind(st, i, 0.5f)) car.backing = kBackSeconds;
    } else if (forPlayer && v < 0.3f) {
        car.blocked += dt;
        // Retried each frame. A failed try may leave a junction claim, which lasts while the car
        // stays in this branch.
        if (car.blocked >= kGoRoundAfter && rightOfWay.tryGoRound(st, i)) {
            car.blocked = 0.0f;
        } else if (car.blocked >= kBackOffAfter && car.backed < kMaxBacked && roomBehind(st, i, 0.5f)) {
            car.backing = kBackSeconds;
            // Restarts the count at 1.5 s: after the spell, going round is tried again 0.5 s later
            // and another spell may follow after 1.5 s.
            car.blocked = kGoRoundAfter - 0.5f;
        }
    } else {
        car.blocked = 0.0f;
        // Dropping the claim reopens the junction to others when gather next runs.
        if (!car.detouring) car.claim = -1;
        // A short creep does not clear the tally; only real progress does.
        if (v > 1.0f) car.backed = 0.0f;
    }
    if (car.detouring) {
        car.detourLeft -= std::max(step, 0.0f);
        if (car.detourLeft <= 0.0f) car.offsetTarget = 0.0f;
        const float ds = kSideSpeed * dt;
        // Slides sideways at up to 2.5 m/s even while the car stands, and lands exactly on the
        // target once it is within ds.
        car.offset += std::clamp(car.offsetTarget - car.offset, -ds, ds);
        if (car.offsetTarget == 0.0f && std::fabs(car.offset) < 1e-3f) {
            car.offset = 0.0f;
            // Cleared only back on the centre line, since the offset changes only while detouring
            // is set.
            car.detouring = false;
        }
    }
    car.speed = v;
    advance_[i] = step;
}

void Driving::drive(TrafficState& st, RightOfWay& rightOfWay, float dt, std::vector<long>& removed) {
    // Counted up first, because waits and claims begun in this frame are stamped with it.
    ++st.frame;
    obstacles_.clear();
    obstacles_.push_back({st.player.position, st.player.direction, st.player.velocity, st.player.halfLength, st.player.halfWidth, -1,
                         0.0f, -1});
    for (size_t i = 0; i < st.cars.size(); ++i) {
        const AiCar& c = st.cars[i];
        obstacles_.push_back({c.position, c.direction, c.direction * c.speed, c.halfLength, c.halfWidth, c.lane, c.s,
                             static_cast<int>(i)});
    }
    // Must precede the decisions, which read the holders and waits by car index.
    rightOfWay.gather(st);
    // Every car decides from where the others were at the start of the frame, then all move.
    advance_.assign(st.cars.size(), 0.0f);
    for (size_t i = 0; i < st.cars.size(); ++i) decide(st, rightOfWay, i, dt);
    // Runs backwards so that an erase shifts only cars already moved; the remaining indices still
    // match advance_.
    for (size_t i = st.cars.size(); i-- > 0;) {
        AiCar& car = st.cars[i];
        const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
        float s = car.s + advance_[i];
        if (!lane.closed() && s < 0.0f) s = 0.0f;
        if (!lane.closed() && s >= lane.length()) {
            if (lane.next.empty()) {
                // Ids are reported because indices shift with the erase.
                removed.push_back(car.id);
                st.cars.erase(st.cars.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Carry on along the lane planned at the end; the drawn car eases over to it.
            int k = car.nextLink;
            if (k < 0 || k >= static_cast<int>(lane.next.size())) k = st.rng.below(static_cast<int>(lane.next.size()));
            const LaneLink link = lane.next[static_cast<size_t>(k)];
            const Vec3 drawnAt = car.drawnPosition;
            car.blendFrom = car.drawnRotation;
            // The overshoot is kept: s = 100.3 on a 100 m lane joining at 40 continues at 40.3.
            const float over = s - lane.length();
            car.lane = link.lane;
            const LanePath& next = st.lanes[static_cast<size_t>(car.lane)];
            car.s = next.wrap(link.s + over);
            car.seg = next.segmentAt(car.s);
            car.position = next.pointAt(car.s, car.seg);
            // Measured from the drawn place, so a detour offset or an unfinished blend carries
            // over without a visible jump.
            car.blendOffset = drawnAt - car.position;
            car.blend = 1.0f;
            car.nextLink = st.pickLink(next);
            // Zone indices belong to the lane just left, so they must not survive the join.
            car.zone = -1;
            car.entered = false;
            car.waitZone = -1;
            car.waitingSince = -1;
            car.detouring = false;
            car.claim = -1;
            car.offset = car.offsetTarget = 0.0f;
        } else {
            car.s = lane.wrap(s);
        }
        place(st, car, dt);
    }
}

void Driving::place(const TrafficState& st, AiCar& car, float dt) {
    const LanePath& lane = st.lanes[static_cast<size_t>(car.lane)];
    car.direction = lane.directionAt(car.s, car.seg);
    // This place is what other cars react to; the blend below shifts only the drawn pose.
    car.position = lane.pointAt(car.s, car.seg) + rightOf(car.direction) * car.offset;
    const Quat onLane = lookRotation(car.direction);
    if (car.blend > 0.0f) {
        car.blend = std::max(0.0f, car.blend - dt / kBlendSeconds);
        // Fades linearly: 0.4 s after the join, half of the original offset is left.
        car.drawnPosition = car.position + car.blendOffset * car.blend;
        car.drawnRotation = slerp(car.blendFrom, onLane, 1.0f - car.blend);
    } else {
        car.drawnPosition = car.position;
        car.drawnRotation = onLane;
    }
}

} // namespace tv::traffic
