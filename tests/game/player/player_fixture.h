/*
 * Builds the duel scene that several player tests share and hands out pointers to its parts.
 * BuildDuel creates the objects, copies the numbers of PlayerValues into them and links the
 * components to each other. Lookup collects the same pointers from a loaded world, by name and
 * through the components' own links. A test that loads the scene through the world calls Lookup
 * after each load, since a reload builds new objects and the old pointers no longer belong to the
 * scene.
 */
#pragma once
// A small duel scene around the player's figure: "total" with the manager, the
// figure "player" with its vitals, loadout, bow, four arrow templates and arm
// follower, the stamina label, and the "adMob" and "GPG" service objects.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/archery/arrow.h"
#include "game/archery/bow_script.h"
#include "game/match/manager.h"
#include "game/player/hand_left0.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "game/services/ad_mob.h"
#include "game/services/gpg.h"

namespace player_fixture {

using eng::GameObject;
using eng::Vec3;

constexpr float kFrame = 1.f / 60;

// Scene-set values of the figure.
struct PlayerValues {
  float hp = 10;
  float stamina = 5;
  float staminaRe = 0.5f;
  // Goes to the two lower legs; the other parts weigh 1.
  float legMass = 40;
  float arrowDamage[4] = {1, 1.5f, 0.8f, 2};
  // Fewer than four leaves some kinds without a template of their own, and 0 gives the loadout an
  // empty list.
  int arrowTemplates = 4;
  float anchorY = 0.35f;
};

inline const std::vector<std::string>& PartNames() {
  // The order is fixed by BuildDuel, which assigns parts to the vitals by index: 0 is the head, 1
  // to 4 the arms, 5 to 8 the torso and 9 to 12 the legs. A name moved here would land in the
  // wrong field.
  static const std::vector<std::string> names = {
      "head",      "handLeft (0)", "handLeft (1)", "handRight (0)", "handRight (1)", "torso (0)",   "torso (1)",
      "torso (2)", "torso (3)",    "legLeft (0)",  "legLeft (1)",   "legRight (0)",  "legRight (1)"};
  return names;
}

struct Refs {
  GameObject* total = nullptr;
  game::Manager* manager = nullptr;
  GameObject* player = nullptr;
  game::PlayerStats* stats = nullptr;
  game::PlayerArrowSet* arrowSet = nullptr;
  game::BowScript* bow = nullptr;
  GameObject* maxDrawAnchor = nullptr;
  GameObject* zone = nullptr;
  eng::Label* label = nullptr;
  // Kept in template order, so the index is the arrow kind.
  std::vector<GameObject*> arrows;
};

// Builds the scene into `w` (also usable as a scene builder).
inline Refs BuildDuel(eng::World& w, const PlayerValues& v = {}) {
  Refs r;
  r.total = w.CreateObject("total");
  r.manager = r.total->AddComponent<game::Manager>();
  w.CreateObject("adMob")->AddComponent<game::AdMob>();
  w.CreateObject("GPG")->AddComponent<game::GPG>();
  r.label = w.CreateObject("staminaLabel")->AddComponent<eng::Label>();

  r.player = w.CreateObject("player");
  r.player->tag = "player";
  r.player->SetPosition(Vec3{-8, 0, 0});
  std::vector<GameObject*> parts;
  for (size_t i = 0; i < PartNames().size(); ++i) {
    GameObject* p = w.CreateObject(PartNames()[i], r.player);
    // Stacks the parts 0.4 apart from the top: the head at 3, the last leg part at 3 - 0.4 * 12 =
    // -1.8.
    p->SetLocalPosition({0, 3.f - 0.4f * static_cast<float>(i), 0});
    p->SetLayer(8);
    auto* rb = p->AddComponent<eng::Rigidbody2D>();
    rb->SetGravityScale(0);
    const bool lowerLeg = PartNames()[i] == "legLeft (1)" || PartNames()[i] == "legRight (1)";
    rb->SetMass(lowerLeg ? v.legMass : 1);
    // The head is the one part without a hinge. The others start with limits on, so a test can see
    // which of them death switches off.
    if (i != 0) {
      auto* h = p->AddComponent<eng::HingeJoint2D>();
      h->SetLimits(-30, 30);
      h->SetUseLimits(true);
    }
    parts.push_back(p);
  }
  parts[1]->AddComponent<game::HandLeft0>()->handLeft0Rigi = parts[1]->GetComponent<eng::Rigidbody2D>();

  // The bow with its anchors; the full-draw anchor is placed by the loadout.
  GameObject* bowObj = w.CreateObject("Bow", r.player);
  GameObject* shaft = w.CreateObject("BowShaft", bowObj);
  GameObject* minAnchor = w.CreateObject("MinDrawAnchor", shaft);
  r.maxDrawAnchor = w.CreateObject("MaxDrawAnchor", shaft);
  // Here x and depth are placeholders that the loadout overwrites with the kind's x and 0; y has
  // to survive, which is why it can be set in PlayerValues.
  r.maxDrawAnchor->SetLocalPosition({0.5f, v.anchorY, 0.25f});
  r.bow = bowObj->AddComponent<game::BowScript>();
  r.bow->BowShaft = shaft;
  r.bow->MinDrawAnchor = minAnchor;
  r.bow->MaxDrawAnchor = r.maxDrawAnchor;
  r.zone = w.CreateObject("DrawStartZone", r.player);
  r.bow->Manager = r.manager;

  for (int k = 0; k < v.arrowTemplates; ++k) {
    GameObject* a = w.CreateObject("arrowTemplate" + std::to_string(k));
    // Templates stay inactive so that they take no part in the duel themselves.
    a->SetActive(false);
    a->AddComponent<game::Arrow>()->damage = v.arrowDamage[k % 4];
    r.arrows.push_back(a);
  }

  // Loadout, vitals and bow refer to one another, so both components are created before the links
  // are set.
  r.arrowSet = r.player->AddComponent<game::PlayerArrowSet>();
  r.stats = r.player->AddComponent<game::PlayerStats>();
  r.arrowSet->PlayerStats = r.stats;
  r.arrowSet->BowScript = r.bow;
  r.arrowSet->maxDrawAnchorTran = r.maxDrawAnchor;
  // The list position is what a stored kind selects, so the templates go in by rising index.
  for (GameObject* a : r.arrows) r.arrowSet->arrow.push_back(a);
  r.bow->PlayerStats = r.stats;

  auto* s = r.stats;
  s->staminaUIText = r.label;
  s->Manager = r.manager;
  s->PlayerArrowSet = r.arrowSet;
  s->hp = v.hp;
  s->stamina = v.stamina;
  s->staminaRe = v.staminaRe;
  s->head = parts[0];
  s->handLeft0 = parts[1];
  s->handLeft1 = parts[2];
  s->handRight0 = parts[3];
  s->handRight1 = parts[4];
  s->torso0 = parts[5];
  s->torso1 = parts[6];
  s->torso2 = parts[7];
  s->torso3 = parts[8];
  s->legLeft0 = parts[9];
  s->legLeft1 = parts[10];
  s->legRight0 = parts[11];
  s->legRight1 = parts[12];
  s->DrawtStartZoneObj = r.zone;
  s->BowScript = r.bow;
  return r;
}

inline Refs Lookup(eng::World& w) {
  // Nothing is checked for null on the way, so the world must already hold a scene made by
  // BuildDuel.
  Refs r;
  r.total = w.Find("total");
  r.manager = r.total->GetComponent<game::Manager>();
  r.player = w.Find("player");
  r.stats = r.player->GetComponent<game::PlayerStats>();
  r.arrowSet = r.player->GetComponent<game::PlayerArrowSet>();
  r.bow = r.player->FindChild("Bow")->GetComponent<game::BowScript>();
  r.maxDrawAnchor = r.bow->MaxDrawAnchor.get();
  r.zone = r.stats->DrawtStartZoneObj.get();
  r.label = r.stats->staminaUIText.get();
  for (auto& a : r.arrowSet->arrow) r.arrows.push_back(a.get());
  return r;
}

inline eng::HingeJoint2D* HingeOf(GameObject* figure, const std::string& part) {
  // The part must exist under the figure. For the head the result is null, as it has no hinge.
  return figure->FindChild(part)->GetComponent<eng::HingeJoint2D>();
}

}  // namespace player_fixture
