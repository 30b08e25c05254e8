#include "app/page_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "app/game_stats.h"
#include "app/summary.h"
#include "app/watch.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/components.h"
#include "engine/ui/ui_module.h"
#include "game/archery/bow_script.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace app {
namespace {

std::string Report(eng::World& world) {
  RunSummary& s = SummaryOf(world);
  if (GameStats* stats = world.GetModule<GameStats>()) stats->Publish(s);
  s.scene = world.activeScene().name;
  s.scene_loads = world.sceneLoads();
  std::string json = s.ToJson();
  // The bow of this moment: drawn or not, and how fast its last arrow goes.
  bool drawing = false;
  float speed = 0;
  eng::GameObject* player = world.Find(game::Names::kPlayer);
  auto* ps = player ? player->GetComponent<game::PlayerStats>() : nullptr;
  if (game::BowScript* bow = ps ? ps->BowScript.get() : nullptr) {
    drawing = bow->drawingBow;
    eng::GameObject* arrow = bow->currentArrow.get();
    auto* rb = arrow ? arrow->GetComponent<eng::Rigidbody2D>() : nullptr;
    if (rb) speed = rb->velocity().Length();
  }
  char extra[96];
  std::snprintf(extra, sizeof extra, ",\"player_drawing\":%s,\"player_arrow_speed\":%.3f", drawing ? "true" : "false",
                speed);
  if (!json.empty() && json.back() == '}') json.pop_back();
  json += extra;
  // The match under way, and a watched run's banner: what a player reads on screen.
  eng::GameObject* total = world.Find(game::Names::kTotal);
  auto* manager = total ? total->GetComponent<game::Manager>() : nullptr;
  json += ",\"match_score\":" + std::to_string(manager ? manager->score : 0);
  if (const WatchBanner* banner = world.GetModule<WatchBanner>())
    json += ",\"watching\":" +
            nlohmann::json(banner->text()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            ",\"watch_left\":" + (banner->left() ? "true" : "false");
  return json + "}";
}

bool Locate(eng::World& world, const std::string& name, float* x, float* y) {
  const float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
  if (w <= 0 || h <= 0) return false;
  eng::Vec2 at;
  auto* ui = world.GetModule<eng::UIModule>();
  if (!(ui && ui->CenterOf(name, &at))) {
    eng::GameObject* o = world.Find(name);
    eng::Camera* camera = eng::Camera::main();
    if (!o || !camera) return false;
    at = camera->WorldToScreen(o->position().xy());
  }
  *x = at.x / w;
  *y = at.y / h;
  return *x >= 0 && *x <= 1 && *y >= 0 && *y <= 1;
}

}  // namespace

void InstallPageReport(std::function<eng::World*()> world) {
  eng::platform::SetPageReport([world] {
    eng::World* w = world();
    return w ? Report(*w) : std::string("{}");
  });
  eng::platform::SetLocator([world](const std::string& name, float* x, float* y) {
    eng::World* w = world();
    return w && Locate(*w, name, x, y);
  });
}

void RemovePageReport() {
  eng::platform::SetPageReport(nullptr);
  eng::platform::SetLocator(nullptr);
}

}  // namespace app
