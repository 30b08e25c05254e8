#pragma once
// Arrow templates: a shaft (root) with the head "ArrowHead" and the tail
// "ArrowTail" as its first two children, each on a breakable fixed joint; the
// tail's hinge that the release removes; the head's hinge, disabled until it
// sticks; the check trigger; the effects. All inactive until a bow clones them.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "game/match/names.h"

namespace scenes {

struct ArrowDef {
  std::string name{};
  int layer = game::kLayerPlayerArrowOnBow;  // or kLayerBotArrowOnBow
  float damage = 1;
  bool fire = false;     // kindles after launch and sets bots alight
  bool scatter = false;  // bursts and throws the struck part, never stays
  float massScale = 1;   // heavy arrows: more momentum, stronger joints
  eng::Sprite headSprite{};
};

// Builds an inactive template under `parent` (or at the root).
eng::GameObject* BuildArrowTemplate(eng::World& world, const ArrowDef& def, eng::GameObject* parent = nullptr);

// The four player kinds by index: plain, fire, scatter, heavy.
std::vector<ArrowDef> PlayerArrowDefs();
// A bot's arrow "Arrow (0)".
ArrowDef BotArrowDef();

}  // namespace scenes
