/*
 * Reads the stored arrow kind at creation and hands its template to the stats and the bow, then at
 * start passes on the numbers of that kind's table row.
 */
#include "game/player/player_arrow_set.h"

#include "engine/storage/settings.h"
#include "game/archery/bow_script.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace game {

const PlayerArrowSet::Kind PlayerArrowSet::kKindTable[kKinds] = {
    {1.0f, 27, 1.0f},   // 0: plain
    {2.4f, 32, 2.05f},  // 1
    {1.5f, 24, 1.5f},   // 2
    {2.6f, 25, 1.63f},  // 3
};

int PlayerArrowSet::ClampKind(int stored) { return eng::ClampInt(stored, 0, kKinds - 1); }

// PlayerStats::OnCreate passes the raw stored value, so the clamp sits in here and both callers
// get the same template in whichever order they run. With two templates, a stored 7 becomes kind
// 3, then entry 1.
eng::GameObject* PlayerArrowSet::TemplateFor(const std::vector<eng::Ref<eng::GameObject>>& list, int stored) {
  if (list.empty()) return nullptr;
  const int i = eng::ClampInt(ClampKind(stored), 0, static_cast<int>(list.size()) - 1);
  return list[i].get();
}

void PlayerArrowSet::OnCreate() {
  x = ClampKind(eng::Settings::GetInt(Keys::kPlayerArrowSet));
  eng::GameObject* chosen = TemplateFor(arrow, x);
  if (auto* stats = PlayerStats.get()) stats->arrow = chosen;
  if (auto* bow = BowScript.get()) bow->Arrow = chosen;
}

void PlayerArrowSet::OnStart() {
  const Kind& k = kKindTable[ClampKind(x)];
  if (auto* stats = PlayerStats.get()) stats->staminaNeed = k.staminaNeed;
  if (auto* bow = BowScript.get()) bow->FireSpeed = k.fireSpeed;
  if (auto* anchor = maxDrawAnchorTran.get())
    anchor->SetLocalPosition(eng::Vec3(k.anchorX, anchor->localPosition().y, 0));
}

}  // namespace game
