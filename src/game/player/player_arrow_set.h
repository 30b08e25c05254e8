#pragma once
// Applies the arrow kind bought in the shop: template, draw cost, launch speed
// and how far the string can be pulled.
#include <vector>

#include "engine/core/world.h"

namespace game {

class PlayerStats;
class BowScript;

class PlayerArrowSet : public eng::Behaviour<PlayerArrowSet> {
 public:
  eng::Ref<game::PlayerStats> PlayerStats;       // receives template and draw cost
  eng::Ref<game::BowScript> BowScript;           // receives template and launch speed
  eng::Ref<eng::GameObject> maxDrawAnchorTran;   // the bow's full-draw anchor
  std::vector<eng::Ref<eng::GameObject>> arrow;  // arrow templates by kind 0..3

  struct Kind {
    float staminaNeed;  // stamina per draw
    float fireSpeed;    // launch speed at full draw
    float anchorX;      // local x of the full-draw anchor
  };
  static constexpr int kKinds = 4;
  static const Kind kKindTable[kKinds];

  // The stored kind brought into 0..3: a damaged store must not pick a table row
  // that does not exist.
  static int ClampKind(int stored);
  // The template of a stored kind, or nullptr when the list has nothing for it.
  // A list shorter than the kinds falls back to its last entry.
  static eng::GameObject* TemplateFor(const std::vector<eng::Ref<eng::GameObject>>& list, int stored);

  void OnCreate() override;
  void OnStart() override;
  void Links(eng::LinkVisitor& v) override {
    v(PlayerStats);
    v(BowScript);
    v(maxDrawAnchorTran);
    v(arrow);
  }

  // run-time state
  int x = 0;  // the kind read at creation, already clamped
};

}  // namespace game
