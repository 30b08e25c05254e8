#pragma once
// The ragdoll figure shared by the player and the bots: head, four torso
// segments (0 lowest, 3 the chest), two arms and two legs of two segments (0 the
// one nearer the torso), and the left fist, all direct children of the root, on
// layer 8, each hanging on its neighbour by a hinge with limits and a little
// joint friction. The root sits at the top of the head.
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "scenes/art.h"
#include "scenes/tuning.h"

namespace scenes {

struct FigureDef {
  const FigureArt* art = nullptr;
  int facing = -1;         // +1 looks right (the player), -1 left (bots)
  float mainBreak = 1e9f;  // torso (0), torso (2), handRight (0), both thighs
  float neckBreak = 1e9f;
  float limbBreak = 1e9f;  // every other hinge
  float lowerLegMass = tuning::figure::kLowerLegMass;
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
Figure BuildFigure(eng::World& world, eng::GameObject* root, const FigureDef& def);

// Hands the thirteen parts to the behaviour that watches them (the player's or a
// bot's stats); both name them alike.
template <class Stats>
void LinkFigureParts(Stats& s, const Figure& f) {
  s.head = f.head;
  s.handLeft0 = f.handLeft[0];
  s.handLeft1 = f.handLeft[1];
  s.handRight0 = f.handRight[0];
  s.handRight1 = f.handRight[1];
  s.torso0 = f.torso[0];
  s.torso1 = f.torso[1];
  s.torso2 = f.torso[2];
  s.torso3 = f.torso[3];
  s.legLeft0 = f.legLeft[0];
  s.legLeft1 = f.legLeft[1];
  s.legRight0 = f.legRight[0];
  s.legRight1 = f.legRight[1];
}

// The hinge on a part (each part has one, the fist's first is to the forearm).
eng::HingeJoint2D* HingeOf(eng::GameObject* part);

}  // namespace scenes
