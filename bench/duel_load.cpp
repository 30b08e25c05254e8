#include "duel_load.h"

#include <cmath>
#include <random>
#include <vector>

#include "app/autoplayer.h"
#include "engine/audio/audio_module.h"
#include "engine/core/random.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics.h"
#include "engine/render/render_module.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "game/archery/arrow.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "scenes/scenes.h"
#include "scenes/tuning.h"

namespace bench {
namespace {

namespace ts = scenes::tuning::stage;
constexpr float kFrame = 1.f / 60;
constexpr uint64_t kSeed = 1;

// Ground the load may use: the archer's ground less the stretch the archer stands on.
bool ClearOfPlayer(float x) { return x < ts::kPlayerRoot.x - 2.f || x > ts::kPlayerRoot.x + 3.f; }

void MakeDynamic(eng::GameObject* o) {
  if (!o) return;
  if (auto* rb = o->GetComponent<eng::Rigidbody2D>()) rb->SetBodyType(eng::BodyType::Dynamic);
}

std::vector<const eng::GameObject*> PlayerArrowTemplates(eng::World& w) {
  std::vector<const eng::GameObject*> out;
  eng::GameObject* player = w.Find(game::Names::kPlayer);
  auto* set = player ? player->GetComponent<game::PlayerArrowSet>() : nullptr;
  if (set)
    for (auto& ref : set->arrow)
      if (auto* t = ref.get()) out.push_back(t);
  return out;
}

const eng::GameObject* BotTemplate(eng::World& w) {
  eng::GameObject* total = w.Find(game::Names::kTotal);
  auto* spawn = total ? total->GetComponent<game::BotSpawn>() : nullptr;
  return spawn ? spawn->botTemplate.get() : nullptr;
}

// Arrows shot steeply into the archer's ground from a little above it: stuck
// within a few steps.
void StuckArrows(eng::World& w, const std::vector<const eng::GameObject*>& kinds, int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> x(ts::kGroundLeft + 0.3f, ts::kGroundRight - 0.3f), tilt(-0.4f, 0.4f),
      speed(18, 26);
  for (int i = 0; i < count;) {
    float at = x(rng);
    if (!ClearOfPlayer(at)) continue;
    float a = -1.5708f + tilt(rng), s = speed(rng);
    LaunchArrow(w, kinds[i % kinds.size()], {at, ts::kGroundTop + 3.f}, {s * std::cos(a), s * std::sin(a)});
    ++i;
  }
}

// Arrows on high arcs from the archer's bow over the bot: in flight for seconds.
void ArcingArrows(eng::World& w, const std::vector<const eng::GameObject*>& kinds, int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> elevation(1.2f, 1.45f), speed(26, 34);
  const eng::Vec2 from = ts::kPlayerRoot + eng::Vec2{1.6f, -1.1f};
  for (int i = 0; i < count; ++i) {
    float a = elevation(rng), s = speed(rng);
    LaunchArrow(w, kinds[i % kinds.size()], from, {s * std::cos(a), s * std::sin(a)});
  }
}

// Arrows falling over the whole stage from up to 150 units: some land on the
// ground and the fallen bodies while the benchmark runs, the rest keep falling.
void RainingArrows(eng::World& w, const std::vector<const eng::GameObject*>& kinds, int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> x(ts::kGroundLeft, 13.f), y(12.f, 150.f), vx(-3, 3), vy(-14, -4);
  for (int i = 0; i < count; ++i) LaunchArrow(w, kinds[i % kinds.size()], {x(rng), y(rng)}, {vx(rng), vy(rng)});
}

}  // namespace

const char* LoadName(Load load) {
  switch (load) {
    case Load::None: return "none";
    case Load::Normal: return "normal";
    case Load::Stress: return "stress";
  }
  return "?";
}

eng::GameObject* LaunchArrow(eng::World& w, const eng::GameObject* tmpl, eng::Vec2 at, eng::Vec2 v) {
  // The head leads along the shaft's -x, as on the bow.
  const float rot = std::atan2(v.y, v.x) * eng::kRad2Deg + 180.f;
  eng::GameObject* arrow = w.Instantiate(tmpl, {at, 0}, rot);
  arrow->SetActive(true);
  arrow->SetPosition(at);
  MakeDynamic(arrow);
  MakeDynamic(arrow->Child(0));
  MakeDynamic(arrow->Child(1));
  if (auto* head = arrow->Child(0))
    if (auto* rb = head->GetComponent<eng::Rigidbody2D>()) rb->SetVelocity(v);
  if (auto* rb = arrow->GetComponent<eng::Rigidbody2D>()) rb->SetVelocity(v);
  if (auto* a = arrow->GetComponent<game::Arrow>()) a->ArrowLaunch();
  return arrow;
}

eng::GameObject* DropDeadBot(eng::World& w, const eng::GameObject* tmpl, eng::Vec2 at) {
  eng::GameObject* bot = w.Instantiate(tmpl, {at, 0}, 0);
  bot->name = "deadBot";  // not "bot": nobody takes it for the living enemy
  bot->SetActive(true);
  if (auto* stats = bot->GetComponent<game::BotStats>()) {
    stats->Manager = {};  // its death pays nothing and calls no successor
    stats->BotSpawn = {};
    stats->spawnBool = true;
    stats->hp = 0;
  }
  return bot;
}

Duel::Duel(const DuelOptions& o) : world_(std::make_unique<eng::World>()) {
  eng::Settings::UseMemoryOnly();
  eng::Random::Seed(kSeed);
  eng::World& w = *world_;
  if (o.renderer) {
    eng::RenderOptions ro;
    ro.headless = true;
    w.GetOrCreateModule<eng::RenderModule>(ro).Start();
  }
  if (o.frameModules || o.renderer || o.autoplay) {
    w.GetOrCreateModule<eng::InputModule>();
    w.GetOrCreateModule<eng::UIModule>();
    eng::AudioOptions ao;
    ao.enabled = false;
    w.GetOrCreateModule<eng::AudioModule>(ao).Start();
  }
  if (o.autoplay) app::InstallAutoplayer(w);
  scenes::RegisterScenes(w);
  w.LoadSceneNow(game::Scenes::kMainScreen);
  Frames(30);  // everyone settles on their feet
  PlaceLoad(o.load);
  Frames(o.warmupFrames);
}

Duel::~Duel() { world_.reset(); }

void Duel::Frames(int n) {
  for (int i = 0; i < n; ++i) world_->Frame(kFrame);
}

void Duel::PlaceLoad(Load load) {
  eng::World& w = *world_;
  // The archer must outlive the timed frames: under the stress load's rain of
  // arrows it died at about frame 260 of 300, and the reload that followed swept
  // the load away, so the last tenth timed an empty duel.
  if (load == Load::None) return;
  if (eng::GameObject* player = w.Find(game::Names::kPlayer))
    if (auto* stats = player->GetComponent<game::PlayerStats>()) stats->hp = 1e9f;
  std::mt19937 rng(1234);
  std::vector<const eng::GameObject*> kinds = PlayerArrowTemplates(w);
  if (kinds.empty()) return;
  if (load == Load::Normal) {
    // The kind the player shoots: plain arrows.
    std::vector<const eng::GameObject*> plain{kinds.front()};
    StuckArrows(w, plain, 10, rng);
    ArcingArrows(w, plain, 10, rng);
    return;
  }
  if (const eng::GameObject* bot = BotTemplate(w)) {
    // Five go down near the ground and lie there; five drop from high up onto them.
    const float xs[5] = {-16.f, -14.4f, -12.8f, -11.2f, -4.6f};
    for (int i = 0; i < 10; ++i) DropDeadBot(w, bot, {xs[i % 5], i < 5 ? 0.5f : 25.f + 8.f * (i - 5)});
  }
  StuckArrows(w, kinds, 100, rng);
  ArcingArrows(w, kinds, 40, rng);
  RainingArrows(w, kinds, 160, rng);
}

int Duel::arrows() const {
  int n = 0;
  for (eng::GameObject* o : world_->Objects())
    if (!o->parent() && o->activeInHierarchy() && o->GetComponent<game::Arrow>()) ++n;
  return n;
}

int Duel::deadRagdolls() const {
  int n = 0;
  for (eng::GameObject* o : world_->Objects())
    if (!o->parent() && o->activeInHierarchy())
      if (auto* s = o->GetComponent<game::BotStats>(); s && s->deadBool) ++n;
  return n;
}

}  // namespace bench
