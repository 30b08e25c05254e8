#pragma once
// Particle effects, each an inactive child object that shows while active.
#include <string>

#include "engine/core/world.h"

namespace scenes {

eng::GameObject* MakeBlood(eng::GameObject* parent, const std::string& name = "blood");
eng::GameObject* MakeFlame(eng::GameObject* parent, const std::string& name = "flame");
eng::GameObject* MakeKindle(eng::GameObject* parent, const std::string& name = "kindle");
eng::GameObject* MakeBurst(eng::GameObject* parent, const std::string& name = "burst");
// A puff of dust where a new bot arrives.
eng::GameObject* MakeDust(eng::GameObject* parent, const std::string& name = "dust");

}  // namespace scenes
