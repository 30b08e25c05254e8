// Where a draw may begin, as a thumb finds it on a 6.5" 20:9 phone: a start zone
// at least 12 mm across around the string, shown as a ring until the match's
// first shot, and a pulse of that ring for a touch that misses it.
#include <cmath>
#include <cstdio>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/archery/draw_start_ring.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::Vec2;

// The phone's short side, 6.5 x 9 / sqrt(20^2 + 9^2) inches, holds the 720
// reference pixels of the test screen.
constexpr double kPhoneShortSideMm = 6.5 * 25.4 * 9 / 21.9317;  // 67.7 mm
constexpr double kMmPerPixel = kPhoneShortSideMm / 720;

struct StartZone : DuelFixture {
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  game::BowScript& bow() { return *player()->BowScript.get(); }
  game::DrawStartRing* ring() { return world.Find("drawStartRing")->GetComponent<game::DrawStartRing>(); }
  Vec2 RestPx() { return Screen(bow().MinDrawAnchor->position().xy()); }
  // A press `mm` from the string in direction `deg`, held for a frame; whether it drew.
  bool PressAt(double mm, float deg) {
    const float px = static_cast<float>(mm / kMmPerPixel);
    const float a = deg * eng::kDeg2Rad;
    input().Down(RestPx() + Vec2{std::cos(a), -std::sin(a)} * px);
    Run(kFrame);
    const bool drew = bow().drawingBow;
    input().Up();
    Run(kFrame);
    bow().cooldownTimer = 0;  // the next press is not held back by this one's shot
    player()->stamina = player()->staminaMax;
    return drew;
  }
};

TEST_F(StartZone, AtLeastTwelveMillimetresAcrossOnA65InchPhoneInEveryDirection) {
  Load();
  Run(0.2f);
  auto* zone = bow().DrawStartArea.get();
  ASSERT_NE(zone, nullptr);
  double narrowest = 1e9;
  for (float deg = 0; deg < 360; deg += 15) {
    const Vec2 dir{std::cos(deg * eng::kDeg2Rad), -std::sin(deg * eng::kDeg2Rad)};
    double px = 0;
    while (px < 400 && zone->OverlapPoint(eng::Camera::main()->ScreenToWorld(RestPx() + dir * px))) px += 0.25;
    narrowest = std::fmin(narrowest, px);
  }
  const double across = 2 * narrowest * kMmPerPixel;
  std::printf("start zone: %.1f mm across on the phone\n", across);
  EXPECT_GE(across, 12.0);
  EXPECT_LE(across, 20.0) << "a zone this wide would take presses meant elsewhere";
  // The ring drawn around it has the zone's size.
  EXPECT_NEAR(ring()->radius, static_cast<eng::CircleCollider2D*>(zone)->radius(), 1e-4f);
}

TEST_F(StartZone, RealPressesSixMillimetresOffDrawAndNineOffMissWithAPulse) {
  Load();
  Run(0.2f);
  game::DrawStartRing* r = ring();
  EXPECT_TRUE(r->shown) << "the ring shows before the first shot";
  struct Case {
    double mm;
    float deg;
    bool draws;
  } cases[] = {{0, 0, true},     {4.3, 0, true}, {5.8, 90, true}, {5.8, 180, true},
               {5.8, 270, true}, {9, 0, false},  {9, 90, false},  {12, 200, false}};
  for (const Case& c : cases) {
    const int misses = bow().missedTouches;
    const bool drew = PressAt(c.mm, c.deg);
    EXPECT_EQ(drew, c.draws) << c.mm << " mm at " << c.deg << " degrees";
    EXPECT_EQ(bow().missedTouches, misses + (c.draws ? 0 : 1)) << "a miss is counted, a draw is not";
    if (!c.draws) {
      EXPECT_GT(r->pulseLeft, 0.f) << "a miss pulses the ring";
      EXPECT_GT(r->ring->width, 0.09f * 1.5f) << "the pulse is visible: the ring thickens";
    }
  }
  // The first shot flew: the ring goes; a later miss flashes it once, then it is gone again.
  ASSERT_TRUE(bow().shotOnce);
  Run(1);
  EXPECT_FALSE(r->shown);
  EXPECT_FALSE(r->ring->enabled);
  PressAt(9, 0);
  EXPECT_TRUE(r->shown);
  Run(1);
  EXPECT_FALSE(r->shown);
}

TEST_F(StartZone, APressOnAMenuButtonIsNoMiss) {
  Load();
  Run(0.2f);
  eng::GameObject* shop = world.Find("helpButton");
  ASSERT_NE(shop, nullptr);
  input().Down(shop->GetComponent<eng::UIRect>()->ScreenCenter());
  Run(kFrame);
  input().Up();
  Run(kFrame);
  EXPECT_EQ(bow().missedTouches, 0);
}

}  // namespace
}  // namespace scenetest
