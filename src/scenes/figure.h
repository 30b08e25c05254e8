#pragma once
// The ragdoll figure shared by the player and the bots: head, four torso
// segments (0 lowest, 3 the chest), two arms and two legs of two segments (0 the
// one nearer the torso), and the left fist, all direct children of the root, on
// layer 8, each hanging on its neighbour by a hinge with limits and a little
// joint friction. The root sits at the top of the head.
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "scenes/art.h"

namespace scenes {

struct FigureSpec {
  const FigureArt* art = nullptr;
  int facing = -1;                       // +1 looks right (the player), -1 left (bots)
  float mainBreak = 1e9f;                // torso (0), torso (2), handRight (0), both thighs
  float neckBreak = 1e9f;
  float limbBreak = 1e9f;                // every other hinge
  float lowerLegMass = 40;
  // Where the upper arms hang; null: on the chest (bots). The player's hang on
  // shoulder bodies that ShoulderControl eases after the chest.
  eng::Rigidbody2D* shoulderLeft = nullptr;
  eng::Rigidbody2D* shoulderRight = nullptr;
  int sortingBase = 10;
};

struct Figure {
  eng::GameObject* root = nullptr;
  eng::GameObject* head = nullptr;
  eng::GameObject* torso[4] = {};
  eng::GameObject* handLeft[2] = {};
  eng::GameObject* handRight[2] = {};
  eng::GameObject* legLeft[2] = {};
  eng::GameObject* legRight[2] = {};
  eng::GameObject* fistLeft = nullptr;
  eng::Vec2 shoulder;  // root-local point where the arms hang
};

// Builds the parts under `root` (already placed in the world).
Figure BuildFigure(eng::World& world, eng::GameObject* root, const FigureSpec& spec);

// The hinge on a part (each part has one, the fist's first is to the forearm).
eng::HingeJoint2D* HingeOf(eng::GameObject* part);

}  // namespace scenes
