#pragma once
// What the player sees of the bots' side: the current bot's health bar (top
// right, hp / hpStart), and the feedback of hits: a "HEAD SHOT" callout and a
// short camera jolt at a head shot, a "+N" coin pop and a bigger jolt at a
// kill, a hit-stop (the picture holds a tenth of a second) at both, and the successor fading in over a puff of dust instead of popping up.
// All of it is presentation: the camera's jolt moves only the picture, so runs
// with the same seed stay the same.
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"

namespace game {

class BotStats;
class BodyHitColor;
class Manager;

class BotHud : public eng::Behaviour<BotHud> {
 public:
  static constexpr float kHeadShotShake = 0.12f, kHeadShotShakeSeconds = 0.18f;  // world units, seconds
  static constexpr float kKillShake = 0.25f, kKillShakeSeconds = 0.3f;
  static constexpr float kHitStopSeconds = 0.1f;    // the picture holds this long at a head shot or a kill
  static constexpr float kPopSeconds = 1.1f;        // coin pop and callout rise and fade over this
  static constexpr float kEntranceSeconds = 0.45f;  // a new bot fades in over this
  static constexpr float kHeadShotDrop = 0.25f;     // hp lost in one frame that counts as a hit, not burning
  static constexpr float kTopBand = 120;            // canvas pixels under the top edge kept for score and bars
  static constexpr float kCalloutGap = 56;          // the callout rides this far above the coin pop at least
  static constexpr float kCalloutWidth = 300, kCalloutHeight = 60;  // a callout's box, canvas pixels
  static constexpr float kBesideGap = 40;                           // from the head to the callout's near edge

  eng::Ref<game::Manager> Manager;
  eng::Ref<eng::UIRect> healthBar;  // hidden while no bot stands
  eng::Ref<eng::UIRect> healthFill;
  float healthWidth = 0;
  eng::Ref<eng::Label> coinPop;    // "+N", at the kill
  eng::Ref<eng::Label> headShot;   // "HEAD SHOT", at the head
  eng::Ref<eng::GameObject> puff;  // dust burst at a new bot's feet (inactive child effect)

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(healthBar);
    v(healthFill);
    v(coinPop);
    v(headShot);
    v(puff);
    v(current);
    v(knownHeadFlashes);
    v(fading);
  }

  // The newest living bot of the scene, or null.
  static BotStats* FindCurrent(eng::World& world);
  // A jolt of `amplitude` world units, `left` seconds of `total` to go: it fades
  // out and never repeats the same offset twice in a row.
  static eng::Vec2 ShakeOffset(float amplitude, float left, float total);
  // Where a label starting at `at` and rising `rise` starts, so that it never climbs above
  // `ceiling` (canvas y, up from the bottom): a bot standing high would push it into the score.
  static eng::Vec2 BelowCeiling(eng::Vec2 at, float rise, float ceiling);
  static eng::Vec2 Beside(eng::World& world, eng::Vec2 head, float rise);

  // run-time state
  eng::Ref<game::BotStats> current;
  std::vector<eng::Ref<game::BodyHitColor>> knownHeadFlashes;
  std::vector<eng::Ref<eng::SpriteRenderer>> fading;
  int botsSeen = 0;
  float lastHp = 0;
  int lastCoin = 0;
  float shakeLeft = 0, shakeTotal = 0, shakeAmplitude = 0;
  float popLeft = 0, calloutLeft = 0, fadeLeft = 0, puffLeft = 0;
  eng::Vec2 popAt, calloutAt;  // reference pixels from the canvas's bottom left

 private:
  // The head and the world's structure version at the last look at its flashes
  // (knownHeadFlashes holds what it found); a pointer used only for comparison.
  const eng::GameObject* flashesLookedAt_ = nullptr;
  uint64_t flashesStructure_ = 0;
  void Track(BotStats* bot);
  void Shake(float amplitude, float seconds);
  void HitStop();
  void Show(eng::Label* label, eng::Vec2 at, float rise, float left);
  bool NewHeadFlash(eng::GameObject* head);
};

}  // namespace game
