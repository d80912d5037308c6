// One running game as a whole: the engine and the services the platform's free functions reach.
// Whoever runs the game (the session, a test's fixture) owns the parts and the World that
// names them; while it is current, every platform call of that game goes to its parts. The
// engine layer knows the parts above it by name only: each layer reads its own.
#pragma once
#include <filesystem>

namespace tv {

class Engine;
class PreferenceStore;
class PhysicsWorld;
class BulletWorld;
class WindowProfile;
class DeviceClock;
class LocalAdService;
class LocalAnalytics;
struct GameConfig;
struct NetLimits;
struct VehicleSettings;

/// The parts of one game; an empty part means the build or the owner has none (each layer
/// says what its calls do then).
struct World {
    Engine* engine = nullptr;                 ///< the scene, the frame loop, input
    PreferenceStore* store = nullptr;         ///< the player profile's values
    std::filesystem::path profileFolder;      ///< the profile's own files; empty: none
    GameConfig* config = nullptr;             ///< content/game.json as validated
    DeviceClock* clock = nullptr;             ///< the device clock and culture
    LocalAdService* ads = nullptr;
    LocalAnalytics* analytics = nullptr;
    NetLimits* net = nullptr;                 ///< the bounds of web requests
    PhysicsWorld* physics = nullptr;          ///< the colliders' world
    BulletWorld* vehiclePhysics = nullptr;    ///< the same world as the vehicle package's cars see it
    VehicleSettings* vehicle = nullptr;       ///< how the player drives (input, gearbox, units)
    WindowProfile* windowSettings = nullptr;  ///< what the window keeps in the profile
};

/// The world the platform's calls reach: the innermost one made current, else an empty one.
World& currentWorld();

/// Makes a world current for the scope's lifetime; the one before comes back after.
class CurrentWorld {
public:
    explicit CurrentWorld(World& world);
    ~CurrentWorld();
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;

private:
    World* previous_ = nullptr;
};

} // namespace tv
