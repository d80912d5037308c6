/*
 * Packs a drift run into a compact, checksummed binary file and turns such a file back into poses.
 * Rotations and angles are held as 16-bit integers both in memory and on disk, so a pose goes
 * through rounding once, when it is made. Saving encodes the whole run and writes it in one go;
 * loading hands back a run only after decode has passed its size, version, checksum, arena and
 * values. Playback between two samples is blended on request, and a refused file is logged and
 * treated as no recording.
 */
#include "driving/ghost_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/app.h"
#include "platform/store.h"

namespace {

constexpr char kMagic[4] = {'T', 'V', 'G', 'H'};
// Indexed by arena number, so the order decides which file a run belongs to.
constexpr const char* kArenas[] = {"DriftArena", "DriftArena1", "DriftArena2"};
constexpr int kArenaCount = 3;

std::int16_t clampedShort(float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
}

std::uint16_t turnOf(float degrees) {
    // Taking off the floor brings any angle into one turn: -90 degrees is -0.25, becomes 0.75 and
    // is stored as 49152. The mask handles rounding up to a full turn, so 359.999 gives 65536 and
    // wraps to 0.
    float turns = degrees / 360.0f;
    turns -= std::floor(turns);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::lround(turns * 65536.0f)) & 0xFFFFu);
}

// Runs over both pieces as if they were joined, which lets decode leave out the checksum field
// lying between them. The table is built on the first call.
std::uint32_t crc32(std::string_view a, std::string_view b) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::string_view part : {a, b})
        for (unsigned char byte : part) c = table[(c ^ byte) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian writing and reading.
struct Writer {
    std::string& out;
    void u8(std::uint32_t v) { out.push_back(static_cast<char>(v & 0xFFu)); }
    void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFFu), u16(v >> 16); }
    void f32(float v) {
        // Copies the raw bits, so a float comes back exactly as it was written.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void colour(tv::Color c) {
        // Channels outside 0..1 are clamped first, as they would not fit a byte; 0.5 is stored as
        // 128.
        for (float v : {c.r, c.g, c.b, c.a}) u8(static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    }
};

struct Reader {
    std::string_view in;
    std::size_t at = 0;
    // There is no bounds test here: decode compares the sizes before it reads the header and again
    // before the poses.
    std::uint32_t u8() { return static_cast<unsigned char>(in[at++]); }
    std::uint32_t u16() { return u8() | (u8() << 8); }
    std::uint32_t u32() { return u16() | (u16() << 16); }
    float f32() {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    tv::Color colour() {
        tv::Color c;
        c.r = static_cast<float>(u8()) / 255.0f;
        c.g = static_cast<float>(u8()) / 255.0f;
        c.b = static_cast<float>(u8()) / 255.0f;
        c.a = static_cast<float>(u8()) / 255.0f;
        return c;
    }
};

float lerp(float a, float b, float t) { return a + (b - a) * t; }

} // namespace

GhostPose GhostPose::of(tv::Vec3 position, tv::Quat rotation, float steerDeg, const float spinDeg[4], bool drifting) {
    GhostPose p;
    p.position[0] = position.x;
    p.position[1] = position.y;
    p.position[2] = position.z;
    const float q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    for (int i = 0; i < 4; ++i) p.rotation[i] = clampedShort(q[i] * 32767.0f);
    // Hundredths of a degree: 12.34 is stored as 1234, and the range ends at 327.67 either way.
    p.steer = clampedShort(steerDeg * 100.0f);
    for (int w = 0; w < 4; ++w) p.spin[w] = turnOf(spinDeg[w]);
    p.drifting = drifting ? 1 : 0;
    return p;
}

tv::Vec3 GhostPose::where() const { return {position[0], position[1], position[2]}; }

tv::Quat GhostPose::turn() const {
    tv::Quat q{rotation[0] / 32767.0f, rotation[1] / 32767.0f, rotation[2] / 32767.0f, rotation[3] / 32767.0f};
    // Rounding the four parts leaves the length slightly off 1, so it is restored here. A length
    // near zero cannot be divided by and gives a default quaternion.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n < 1e-6f) return {};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float GhostPose::steerDegrees() const { return static_cast<float>(steer) / 100.0f; }

float GhostPose::spinDegrees(int wheel) const { return static_cast<float>(spin[wheel]) * (360.0f / 65536.0f); }

GhostPose GhostRecording::at(float seconds) const {
    const float f = std::max(seconds, 0.0f) / frameTime;
    // Needs at least one pose, as size() - 1 would wrap on an empty list; GhostCar tests for that
    // before calling.
    const std::size_t last = poses.size() - 1;
    const float whole = std::floor(f);
    // Compared as floats before the cast, so a time far past the end gives the last pose, and
    // poses[i + 1] exists below.
    if (whole >= static_cast<float>(last)) return poses[last];
    const std::size_t i = static_cast<std::size_t>(whole);
    const float t = f - whole;
    const GhostPose& a = poses[i];
    const GhostPose& b = poses[i + 1];
    if (t <= 0.0f) return a;
    float spin[4];
    for (int w = 0; w < 4; ++w) {
        // The short way round between the two samples.
        const int delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(b.spin[w] - a.spin[w]));
        spin[w] = (static_cast<float>(a.spin[w]) + static_cast<float>(delta) * t) * (360.0f / 65536.0f);
    }
    const tv::Vec3 pa = a.where(), pb = b.where();
    // The sliding flag cannot be blended, so it switches halfway between the samples.
    return GhostPose::of({lerp(pa.x, pb.x, t), lerp(pa.y, pb.y, t), lerp(pa.z, pb.z, t)}, tv::slerp(a.turn(), b.turn(), t),
                         lerp(a.steerDegrees(), b.steerDegrees(), t), spin, t < 0.5f ? a.drifting != 0 : b.drifting != 0);
}

namespace ghostfile {

std::string encode(const GhostRecording& run) {
    std::string header, body;
    body.reserve(run.poses.size() * kPoseBytes);
    Writer p{body};
    for (const GhostPose& pose : run.poses) {
        // One pose takes 12 bytes of position, 8 of rotation, 2 of steering, 8 of spin and 1 flag,
        // 31 in all. kPoseBytes and the reading loop in decode must change together with this
        // order.
        for (float v : pose.position) p.f32(v);
        for (std::int16_t v : pose.rotation) p.u16(static_cast<std::uint16_t>(v));
        p.u16(static_cast<std::uint16_t>(pose.steer));
        for (std::uint16_t v : pose.spin) p.u16(v);
        p.u8(pose.drifting);
    }
    Writer h{header};
    for (char c : kMagic) h.u8(static_cast<unsigned char>(c));
    h.u16(kVersion);
    h.u8(static_cast<std::uint32_t>(run.arena));
    h.u8(static_cast<std::uint32_t>(run.spoiler));
    h.u16(static_cast<std::uint32_t>(run.carIndex));
    // Two zero bytes that decode reads and drops; they put the fields after them at offsets
    // divisible by four.
    h.u16(0);
    h.f32(run.frameTime);
    h.u32(static_cast<std::uint32_t>(run.poses.size()));
    h.u32(static_cast<std::uint32_t>(run.score));
    h.colour(run.body);
    h.colour(run.spoilerBlade);
    h.colour(run.spoilerSupport);
    // Computed before it is appended, so it covers the header up to this field and the whole body,
    // the same ranges decode checks.
    h.u32(crc32(header, body));
    return header + body;
}

// Fills reason only when it refuses the bytes, worded to complete the log sentence in load. Cheap
// checks come first, and no poses are allocated until the size and checksum agree.
std::optional<GhostRecording> decode(std::string_view bytes, int arena, std::string& reason) {
    if (bytes.size() < kHeaderBytes) {
        reason = "shorter than its header";
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), kMagic, 4) != 0) {
        reason = "not a recording";
        return std::nullopt;
    }
    Reader r{bytes, 4};
    const std::uint32_t version = r.u16();
    if (version != kVersion) {
        reason = "of version " + std::to_string(version) + ", this game reads version " + std::to_string(kVersion);
        return std::nullopt;
    }
    GhostRecording run;
    run.arena = static_cast<int>(r.u8());
    run.spoiler = static_cast<int>(r.u8());
    run.carIndex = static_cast<int>(r.u16());
    r.u16();
    run.frameTime = r.f32();
    const std::uint32_t count = r.u32();
    run.score = static_cast<int>(r.u32());
    run.body = r.colour();
    run.spoilerBlade = r.colour();
    run.spoilerSupport = r.colour();
    const std::uint32_t checksum = r.u32();
    // The count is only believed when the file holds exactly that many poses.
    const std::size_t payload = bytes.size() - kHeaderBytes;
    // Dividing the payload avoids multiplying a count that may be huge, and the test stands before
    // the resize, so a false count cannot ask for memory.
    if (count == 0 || payload % kPoseBytes != 0 || payload / kPoseBytes != count) {
        reason = "cut short or padded (" + std::to_string(count) + " poses announced, room for " +
                 std::to_string(payload / kPoseBytes) + ")";
        return std::nullopt;
    }
    if (crc32(bytes.substr(0, kHeaderBytes - 4), bytes.substr(kHeaderBytes)) != checksum) {
        reason = "damaged (checksum)";
        return std::nullopt;
    }
    // Tested after the checksum, so a damaged arena byte is reported as damage and not as the
    // wrong arena.
    if (run.arena != arena) {
        reason = "a recording of another arena";
        return std::nullopt;
    }
    // Written as a negated range because every comparison with NaN is false, so NaN is refused
    // too. A stored score with its top bit set comes out negative and is refused as well.
    if (!(run.frameTime >= 1.0f / 1000.0f && run.frameTime <= 1.0f) || run.score < 0) {
        reason = "holding impossible values";
        return std::nullopt;
    }
    run.poses.resize(count);
    // The reader stands just past the header here, since the fields above were read in the order
    // encode wrote them.
    for (GhostPose& pose : run.poses) {
        for (float& v : pose.position) v = r.f32();
        for (std::int16_t& v : pose.rotation) v = static_cast<std::int16_t>(r.u16());
        pose.steer = static_cast<std::int16_t>(r.u16());
        for (std::uint16_t& v : pose.spin) v = static_cast<std::uint16_t>(r.u16());
        pose.drifting = static_cast<std::uint8_t>(r.u8() != 0);
        // Only positions are tested: they are raw floats and can hold NaN or infinity, while the
        // integer fields always turn into finite angles.
        for (float v : pose.position)
            if (!std::isfinite(v) || std::fabs(v) > 1.0e6f) {
                reason = "holding impossible values";
                return std::nullopt;
            }
    }
    return run;
}

std::string fileName(int arena) {
    // Clamping keeps the index inside the table, so arena 7 would share the file of arena 2.
    return std::string(kArenas[std::clamp(arena, 0, kArenaCount - 1)]) + ".ghost";
}

std::optional<GhostRecording> load(int arena) {
    std::string error;
    auto bytes = tv::readProfileFile(fileName(arena), kMaxBytes, error);
    if (!bytes) {
        // An empty error means there is simply no file, which is normal before the first kept run
        // and is not logged.
        if (!error.empty()) tv::logLine("ghost: " + error + "; the arena's recording is ignored");
        return std::nullopt;   // else no recording yet
    }
    std::string reason;
    auto run = decode(*bytes, arena, reason);
    if (!run) tv::logLine("ghost: " + fileName(arena) + " is " + reason + "; it is ignored");
    return run;
}

// A failed write is logged and returned as false, which the recorder stores in its kept flag; the
// run itself stays in memory.
bool save(const GhostRecording& run) {
    std::string error;
    if (tv::writeProfileFile(fileName(run.arena), encode(run), error)) return true;
    tv::logLine("ghost: the recording is not kept: " + error);
    return false;
}

} // namespace ghostfile
