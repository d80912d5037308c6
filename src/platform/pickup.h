// Collecting: the driving code tells the outputs (the chime, ...) when the player collects
// something, where it happens, instead of their guessing it from what vanishes.
#pragma once
#include "platform/object.h"

namespace tv {

/// What the player collected.
enum class PickupKind { Money, Package, Checkpoint };

/// The player collected this object in this frame (said before it is destroyed or hidden).
void reportPickup(const Object& pickup, PickupKind kind);

} // namespace tv
