// A recorded drift run: the car's poses at a fixed rate, packed small, and the file that keeps
// the best one of each arena in the profile.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

/// One sample of the car: world position and rotation, front-wheel steer, the four wheels'
/// spin and whether the car was drifting. Rotation, steer and spin are quantised.
struct GhostPose {
    float position[3] = {0.0f, 0.0f, 0.0f};       ///< metres, world
    std::int16_t rotation[4] = {0, 0, 0, 32767};  ///< quaternion x, y, z, w times 32767
    std::int16_t steer = 0;                       ///< front wheels, hundredths of a degree
    std::uint16_t spin[4] = {0, 0, 0, 0};         ///< wheel turn, 1/65536 of a full turn
    std::uint8_t drifting = 0;                    ///< 1 while the car slid

    /// Packs a car pose (degrees for steer and spin).
    static GhostPose of(tv::Vec3 position, tv::Quat rotation, float steerDeg, const float spinDeg[4], bool drifting);
    tv::Vec3 where() const;         ///< position
    tv::Quat turn() const;          ///< rotation, normalised
    float steerDegrees() const;
    float spinDegrees(int wheel) const; ///< 0..360
};

/// A run as kept: whose car, its paint, the score that made it the arena's best, the poses.
struct GhostRecording {
    int arena = 0;                  ///< 0 "DriftArena", 1 "DriftArena1", 2 "DriftArena2"
    float frameTime = 1.0f / 30.0f; ///< seconds between poses
    int score = 0;                  ///< the run's total, as the high score counts it
    int carIndex = 0;               ///< garage order
    int spoiler = 0;                ///< spoiler variant shown, 0 none
    tv::Color body{1, 1, 1, 1};     ///< paint of the body
    tv::Color spoilerBlade{0, 0, 0, 1};
    tv::Color spoilerSupport{0, 0, 0, 1};
    std::vector<GhostPose> poses;   ///< pose k at k * frameTime seconds into the run

    /// The pose at t seconds into the run, between the two nearest samples (the last one
    /// after the end). Needs at least one pose.
    GhostPose at(float seconds) const;
};

namespace ghostfile {

inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 40;
inline constexpr std::size_t kPoseBytes = 31;
inline constexpr std::size_t kMaxBytes = 4u << 20;   ///< larger files are not read

std::string encode(const GhostRecording& run);       ///< the file's bytes
/// The recording of a file's bytes for an arena; empty with a reason when the bytes are not
/// a whole, intact recording of this version for that arena.
std::optional<GhostRecording> decode(std::string_view bytes, int arena, std::string& reason);

std::string fileName(int arena);                     ///< "DriftArena.ghost" and so on
/// The arena's kept recording, or empty (a file that is there but unusable logs one line).
std::optional<GhostRecording> load(int arena);
bool save(const GhostRecording& run);                ///< replaces the arena's file; false with one log line

} // namespace ghostfile
