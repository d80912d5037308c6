// Start-up of the vehicle package's physics.
#pragma once

namespace tv {

/// Installs a fresh Bullet world as the current world's physics (the previous one, if any,
/// lets go of its cars and colliders first).
void installVehiclePhysics();

} // namespace tv
