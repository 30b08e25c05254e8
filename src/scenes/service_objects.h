#pragma once
#include "engine/core/world.h"

namespace scenes {

// The objects "adMob" and "GPG". Every scene builder calls this: the first scene
// opened makes the survivors, a later load's copies stay ordinary scene objects.
void AddServiceObjects(eng::World& world);

}  // namespace scenes
