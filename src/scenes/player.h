#pragma once
// The player's archer: the figure "player" (PlayerStats, PlayerArrowSet,
// ShoulderControl on the root), the bow held in the left fist with its draw
// zones, the four arrow templates, the shoulder rig and the helmet.
#include <string>

#include "engine/core/world.h"
#include "scenes/bow.h"
#include "scenes/figure.h"

namespace game {
class PlayerStats;
class BowScript;
class PlayerArrowSet;
}  // namespace game

namespace scenes {

struct PlayerRig {
  Figure figure;
  BowParts bow;
  game::PlayerStats* stats = nullptr;
  game::BowScript* bowScript = nullptr;
  game::PlayerArrowSet* arrowSet = nullptr;
  eng::GameObject* drawStart = nullptr;
  eng::GameObject* drawTotal = nullptr;
  eng::GameObject* helmet = nullptr;
};

// A helmet that cradles a head: a cap on top and a rim circle either side, all on
// the helmet's own object so an arrow striking any of them finds the Helmet.
eng::GameObject* BuildHelmet(eng::World& world, const std::string& name, eng::GameObject* parent, eng::Vec2 localPos,
                             float mass);

// Builds the archer with its root at `rootPos`. Links to the manager, labels and
// the menu are left for the scene to set.
PlayerRig BuildPlayer(eng::World& world, eng::Vec2 rootPos);

}  // namespace scenes
