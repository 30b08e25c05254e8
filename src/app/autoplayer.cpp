/*
 * Shoots by sending pointer events to the input module, one shot at a time, through the phases
 * Waiting, Pulling and Holding. BeginFrame starts over on a scene load, looks up the player's bow
 * and moves the current phase on by the frame's real time. Once the bow has been ready long
 * enough, PlanShot picks a bot, solves the flight and stores start_ and aim_, which stay fixed
 * until the release. They are world points, turned into screen points at each event, so the touch
 * follows the camera. All randomness comes from rng_, so the order of the Range calls is part of a
 * seed's result.
 */
#include "app/autoplayer.h"

#include <cmath>

#include "engine/input/input_module.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace app {
namespace {

constexpr float kMaxElevation = 0.55f;  // the bow turns 0.6 rad either way; stay inside it

// Unscaled time, so slow motion doesn't stretch the archer's timers; a frame without a positive
// length counts as 1/60 s, so they still move on.
float FrameSeconds(const eng::World& w) {
  float dt = w.time().unscaledDeltaTime;
  return dt > 0 ? dt : 1.f / 60;
}

// The living bot nearest the player: the one a person would aim at.
game::BotStats* Target(const eng::World& w) {
  game::BotStats* best = nullptr;
  // Nearest means the smallest x, which suits a player shooting to the right; on a tie the bot met
  // first stays.
  float bestX = 1e9f;
  w.ForEachRoot([&](eng::GameObject* o) {
    if (o->name != game::Names::kBot || !o->activeInHierarchy() || o->destroyPending()) return;
    auto* s = o->GetComponent<game::BotStats>();
    eng::GameObject* head = s ? s->head.get() : nullptr;
    if (!head || s->deadBool || s->palsyBool) return;
    if (head->position().x < bestX) {
      bestX = head->position().x;
      best = s;
    }
  });
  return best;
}

game::PlayerStats* Player(const eng::World& w) {
  eng::GameObject* p = w.Find(game::Names::kPlayer);
  return p ? p->GetComponent<game::PlayerStats>() : nullptr;
}

// Distance from the arrow's origin to its head, or 1 if either object is missing; PlanShot uses it
// to start the flight at the tip.
float HeadReach(const game::BowScript& bow) {
  eng::GameObject* arrow = bow.Arrow.get();
  eng::GameObject* head = arrow ? arrow->FindChild(game::Names::kArrowHead) : nullptr;
  return head ? head->localPosition().xy().Length() : 1.f;
}

}  // namespace

// The odd multiplier maps different seeds to different states, and the added constant keeps seed 0
// from starting at state 0.
Autoplayer::Autoplayer(AutoplayerSettings settings)
    : settings_(settings), rng_(settings.seed * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull) {}

// splitmix64, like the game's generator, on a stream of its own.
float Autoplayer::Range(float a, float b) {
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits over 2^24 - 1, so u can be exactly 0 or exactly 1 and both a and b can come
  // up.
  const double u = static_cast<double>(z >> 40) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

// Solves the drag-free trajectory for its launch angle; the minus before the root picks the
// flatter arc. With speed 10, g 10 and a target 5 away at the same height, disc is 7500 and the
// angle atan(13.4 / 50), about 0.26 rad or 15 degrees. g must be above zero, and on false *radians
// is left untouched.
bool Autoplayer::Elevation(eng::Vec2 from, eng::Vec2 to, float speed, float g, float* radians) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  if (dx <= 0 || speed <= 0) return false;
  const float v2 = speed * speed;
  const float disc = v2 * v2 - g * (g * dx * dx + 2 * dy * v2);
  if (disc < 0) return false;
  *radians = eng::Atan((v2 - std::sqrt(disc)) / (g * dx));
  return true;
}

// A finger lands on whole sixteenths of a pixel: a replay then stores each point
// in a byte or two instead of a full float, and loses nothing.
eng::Vec2 Autoplayer::Screen(eng::Vec2 world) const {
  eng::Camera* cam = eng::Camera::main();
  const eng::Vec2 p = cam ? cam->WorldToScreen(world) : world;
  return {std::round(p.x * 16) / 16, std::round(p.y * 16) / 16};
}

bool Autoplayer::PlanShot(game::BowScript& bow) {
  game::BotStats* target = Target(eng::World::Current());
  eng::GameObject* shaft = bow.BowShaft.get();
  eng::GameObject* minDraw = bow.MinDrawAnchor.get();
  eng::GameObject* maxDraw = bow.MaxDrawAnchor.get();
  // Leaves before any random draw, so a failed plan uses up no number and keeps the old start_ and
  // aim_.
  if (!target || !shaft || !minDraw || !maxDraw) return false;
  const eng::Vec2 s = shaft->position().xy(), mn = minDraw->position().xy();
  const float full = (maxDraw->position().xy() - mn).Length();
  const float pull = eng::Clamp(settings_.pullShare, 0.f, 1.2f);
  // Distance from the shaft to the draw point: the string's gap at rest plus the pull. With a gap
  // of 0.5, a full draw of 1 and a pull of 1.15 it is 1.65.
  const float radius = (mn - s).Length() + pull * full;
  const float speed = pull * bow.FireSpeed;
  const float reach = HeadReach(bow);
  const eng::Vec2 head = target->head->position().xy();

  // The arrow leaves from the draw point, which itself swings with the aim: settle both.
  float theta = 0;
  for (int i = 0; i < 3; ++i) {
    const eng::Vec2 dir{eng::Cos(theta), eng::Sin(theta)};
    const eng::Vec2 launch = s - dir * radius + dir * reach;
    float next = 0;
    // Out of reach still gives a shot, at the steepest angle allowed.
    if (!Elevation(launch, head, speed, -eng::Physics2D::gravity().y, &next)) next = kMaxElevation;
    theta = next;
  }
  // The error goes in before the clamp, so it cannot push the aim past the bow's range.
  theta += Range(-settings_.aimErrorDeg, settings_.aimErrorDeg) * eng::kDeg2Rad;
  theta = eng::Clamp(theta, -kMaxElevation, kMaxElevation);
  start_ = mn;
  // The thumb goes further than the string: aim the touch where it pulls the
  // string to the draw point planned.
  aim_ = bow.TouchForDraw(s - eng::Vec2{eng::Cos(theta), eng::Sin(theta)} * radius);
  return true;
}

void Autoplayer::Wait(eng::World& w, game::BowScript& bow) {
  game::PlayerStats* stats = bow.PlayerStats.get();
  const bool ready = stats && !stats->deadBool && !bow.drawingBow && bow.cooldownTimer <= 0 &&
                     stats->stamina >= stats->staminaNeed && w.time().timeScale == 1 && Target(w);
  // Counts unbroken readiness: one frame that isn't ready sets it back to 0.
  readyFor_ = ready ? readyFor_ + FrameSeconds(w) : 0;
  // The order matters: planning waits for the pause to end, so it sees the bot where it is now. If
  // it fails, readyFor_ keeps its value and the next ready frame tries again.
  if (readyFor_ < reaction_ || !PlanShot(bow)) return;
  input_->PointerDown(Screen(start_), 0);
  phase_ = Phase::Pulling;
  timer_ = settings_.dragSeconds;
}

void Autoplayer::BeginFrame() {
  eng::World& w = eng::World::Current();
  if (!input_) input_ = &w.GetOrCreateModule<eng::InputModule>();
  if (w.sceneLoads() != sceneLoad_) {  // a fresh scene: a fresh archer with nothing in hand
    sceneLoad_ = w.sceneLoads();
    phase_ = Phase::Waiting;
    readyFor_ = 0;
    reaction_ = Range(settings_.reactionMin, settings_.reactionMax);
  }
  game::PlayerStats* stats = Player(w);
  game::BowScript* bow = stats ? stats->BowScript.get() : nullptr;
  if (!bow) return;
  const float dt = FrameSeconds(w);
  switch (phase_) {
    case Phase::Waiting: Wait(w, *bow); break;
    case Phase::Pulling: {
      timer_ -= dt;
      // Share of the drag done: with 0.15 s left of 0.3 it is 0.5. The clamp makes the last step
      // land exactly on aim_, and a drag time of 0 jumps there without dividing.
      const float k = settings_.dragSeconds > 0 ? 1 - eng::Clamp01(timer_ / settings_.dragSeconds) : 1.f;
      input_->PointerMove(Screen(eng::Lerp(start_, aim_, k)));
      if (timer_ <= 0) {
        phase_ = Phase::Holding;
        timer_ = settings_.holdSeconds;
      }
      break;
    }
    case Phase::Holding:
      timer_ -= dt;
      input_->PointerMove(Screen(aim_));
      if (timer_ <= 0) {
        // Comes after this frame's move to aim_, so the string is let go at the planned point.
        input_->PointerUp(0);
        ++shots_;
        phase_ = Phase::Waiting;
        readyFor_ = 0;
        reaction_ = Range(settings_.reactionMin, settings_.reactionMax);
      }
      break;
  }
}

Autoplayer& InstallAutoplayer(eng::World& world, AutoplayerSettings settings) {
  world.GetOrCreateModule<eng::InputModule>();
  return world.GetOrCreateModule<Autoplayer>(settings);
}

}  // namespace app
