#include "app/page_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_stats.h"
#include "app/summary.h"
#include "app/watch.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui_module.h"
#include "game/archery/bow_script.h"
#include "game/archery/draw_start_ring.h"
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
  float speed = 0, hp = 0;
  int missed = 0;
  eng::GameObject* player = world.Find(game::Names::kPlayer);
  auto* ps = player ? player->GetComponent<game::PlayerStats>() : nullptr;
  if (ps) hp = ps->hp;
  if (game::BowScript* bow = ps ? ps->BowScript.get() : nullptr) {
    drawing = bow->drawingBow;
    missed = bow->missedTouches;
    eng::GameObject* arrow = bow->currentArrow.get();
    auto* rb = arrow ? arrow->GetComponent<eng::Rigidbody2D>() : nullptr;
    if (rb) speed = rb->velocity().Length();
  }
  // The start ring as drawn this frame: shown, and how far into a miss's pulse (1 at
  // the miss, 0 when none is running); the misses it has answered.
  eng::GameObject* ringObj = world.Find("drawStartRing");
  auto* ring = ringObj ? ringObj->GetComponent<game::DrawStartRing>() : nullptr;
  const float pulse = ring ? ring->pulseLeft / game::DrawStartRing::kPulseSeconds : 0;
  // The world's own clock (it stands while the game is paused) and its speed.
  const eng::TimeState& t = world.time();
  char extra[400];
  std::snprintf(extra, sizeof extra,
                ",\"player_drawing\":%s,\"player_arrow_speed\":%.3f,\"player_hp\":%.3f,\"missed_touches\":%d,"
                "\"ring_shown\":%s,\"ring_pulse\":%.3f,\"ring_misses_answered\":%d,\"world_seconds\":%.4f,"
                "\"time_scale\":%.3f",
                drawing ? "true" : "false", speed, hp, missed, ring && ring->shown ? "true" : "false", pulse,
                ring ? ring->missesSeen : 0, t.time, t.timeScale);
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
  // A logical screen (a watched run's) is drawn into a box of the canvas.
  auto* render = world.GetModule<eng::RenderModule>();
  if (render && render->logical() && render->pixelWidth() > 0 && render->pixelHeight() > 0) {
    const eng::Rect box = render->PictureBox();
    *x = (box.x + at.x * box.w / w) / static_cast<float>(render->pixelWidth());
    *y = (box.y + at.y * box.h / h) / static_cast<float>(render->pixelHeight());
  } else {
    *x = at.x / w;
    *y = at.y / h;
  }
  return *x >= 0 && *x <= 1 && *y >= 0 && *y <= 1;
}

void Grow(eng::Rect& r, eng::Vec2 p, float reach) {
  const eng::Rect b{p.x - reach, p.y - reach, 2 * reach, 2 * reach};
  if (r.w < 0) {
    r = b;
    return;
  }
  const float x1 = std::max(r.x + r.w, b.x + b.w), y1 = std::max(r.y + r.h, b.y + b.h);
  r.x = std::min(r.x, b.x);
  r.y = std::min(r.y, b.y);
  r.w = x1 - r.x;
  r.h = y1 - r.y;
}

void AddPoint(eng::GameObject* o, eng::Camera& camera, eng::Rect& r) {
  const eng::Vec2 at = o->position().xy();
  const eng::Vec2 s = camera.WorldToScreen(at);
  Grow(r, s, std::fabs(camera.WorldToScreen(at + eng::Vec2{0.55f, 0}).x - s.x));
}

// A scene object's box on screen: every body under it (arrows fly on their own and
// are left out), each as far as half a limb reaches from its centre.
void AddBodies(eng::GameObject* o, eng::Camera& camera, eng::Rect& r) {
  if (o->name.rfind("Arrow", 0) == 0) return;
  if (o->GetComponent<eng::Rigidbody2D>()) AddPoint(o, camera, r);
  for (eng::GameObject* child : o->children())
    if (child->activeInHierarchy()) AddBodies(child, camera, r);
}

// The newest active object of that name: of the bots (all named alike) the one in
// play, not a fallen one before it.
eng::GameObject* Newest(eng::World& world, const std::string& name) {
  const std::vector<eng::GameObject*> all = world.Objects();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->name == name && (*it)->activeInHierarchy() && !(*it)->destroyPending()) return *it;
  return nullptr;
}

std::string Inspect(eng::World& world, const std::string& what, const std::string& name) {
  eng::GameObject* o = Newest(world, name);
  if (!o) return "";
  if (what == "text") {
    auto* label = o->GetComponent<eng::Label>();
    return label ? label->text : "";
  }
  if (what != "rect") return "";
  const float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
  if (w <= 0 || h <= 0) return "";
  eng::Rect r{0, 0, -1, -1};
  if (auto* ui = o->GetComponent<eng::UIRect>()) {
    r = ui->ScreenRect();
  } else if (eng::Camera* camera = eng::Camera::main()) {
    auto* circle = o->GetComponent<eng::CircleCollider2D>();
    if (circle && !o->GetComponent<eng::Rigidbody2D>()) {
      // A zone (no body of its own): its circle as drawn on screen.
      const eng::Vec2 at = o->position().xy() + circle->offset();
      const eng::Vec2 c = camera->WorldToScreen(at);
      Grow(r, c, std::fabs(camera->WorldToScreen(at + eng::Vec2{circle->radius(), 0}).x - c.x));
    } else {
      AddBodies(o, *camera, r);
    }
    if (r.w < 0) AddPoint(o, *camera, r);  // no body: the spot it stands on
  }
  if (r.w < 0) return "";
  char line[128];
  std::snprintf(line, sizeof line, "%.5f,%.5f,%.5f,%.5f", r.x / w, r.y / h, (r.x + r.w) / w, (r.y + r.h) / h);
  return line;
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
  eng::platform::SetInspector([world](const std::string& what, const std::string& name) {
    eng::World* w = world();
    return w ? Inspect(*w, what, name) : std::string();
  });
}

void RemovePageReport() {
  eng::platform::SetPageReport(nullptr);
  eng::platform::SetLocator(nullptr);
  eng::platform::SetInspector(nullptr);
}

}  // namespace app
