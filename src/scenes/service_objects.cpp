/*
 * Puts each service component on its own named object, after the defaults are registered.
 */
#include "scenes/service_objects.h"

#include "game/match/names.h"
#include "game/services/ad_mob.h"
#include "game/services/gpg.h"
#include "game/services/service_ids.h"

namespace scenes {

void AddServiceObjects(eng::World& world) {
  // Both scene builders reach this, so it repeats with each build.
  game::RegisterServiceDefaults();
  world.CreateObject(game::Names::kAdMob)->AddComponent<game::AdMob>();
  world.CreateObject(game::Names::kGPG)->AddComponent<game::GPG>();
}

}  // namespace scenes
