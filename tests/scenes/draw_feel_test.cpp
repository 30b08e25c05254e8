// How the player's draw feels on a phone, in the real duel scene: the thumb
// travel to full power, the arrow on the string at every pull, the power cue,
// and the player's own arrows passing the player's own body.
#include <cmath>
#include <cstdio>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/arrow.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

// The phone the draw is tuned for: 6.5" diagonal at 20:9. Its short side,
// 6.5 x 9 / sqrt(20^2 + 9^2) inches, holds the 720 reference pixels.
constexpr double kPhoneShortSideMm = 6.5 * 25.4 * 9 / 21.9317;  // 67.7 mm
constexpr double kMmPerReferencePixel = kPhoneShortSideMm / 720;

struct DrawFeel : DuelFixture {
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  game::BowScript& bow() { return *player()->BowScript.get(); }
  Vec2 Rest() { return bow().MinDrawAnchor->position().xy(); }
  eng::LineRenderer* Upper() { return bow().bowStringLineRenderer1.get(); }

  // Press on the string; the next moves drag the touch.
  void Press() {
    player()->stamina = player()->staminaMax;  // heavier kinds cost more than five draws allow
    input().Down(Screen(Rest()));
    Run(kFrame);
    ASSERT_TRUE(bow().drawingBow);
  }
  void DragTo(Vec2 world) {
    input().Move(Screen(world));
    Run(kFrame);
  }
  float Release() { return bow().ReleaseFactor(bow().GetArrowPositionForDraw()); }
};

// Thumb travel, straight back from the string, until the release factor is 1,
// in millimetres on the phone.
TEST_F(DrawFeel, FullPowerTakesFifteenToTwentyMillimetresOfThumbOnA65InchPhone) {
  for (int kind = 0; kind < game::PlayerArrowSet::kKinds; ++kind) {
    SCOPED_TRACE(kind);
    eng::Settings::SetInt(game::Keys::kPlayerArrowSet, kind);
    Load();
    Run(0.2f);
    Press();
    const Vec2 rest = Rest(), back{-1, 0};
    const Vec2 restPx = Screen(rest);
    double mm = -1;
    for (float t = 0.05f; t < 12 && mm < 0; t += 0.05f) {
      DragTo(rest + back * t);
      if (Release() >= 1.f) mm = (Screen(rest + back * t) - restPx).Length() * kMmPerReferencePixel;
    }
    std::printf("kind %d: full draw %.2f units, full power after %.1f mm of thumb\n", kind, bow().FullDrawLength(), mm);
    EXPECT_GE(mm, 14.5);
    EXPECT_LE(mm, 20.5);
    if (kind == 0) {
      EXPECT_NEAR(mm, 15, 0.5) << "the arrow every player starts with";
    }
    input().Up();
    Run(kFrame);
  }
}

// At every pull and angle, short or well past full power, the arrow's nock sits
// where the two string halves meet, and never further back than the strongest
// release asks: it stays between the bow and the archer.
TEST_F(DrawFeel, TheArrowStaysOnTheStringAtEveryPull) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    eng::Settings::SetInt(game::Keys::kPlayerArrowSet, kind);
    Load();
    Run(0.2f);
    const float full = bow().FullDrawLength(), travel = bow().FullDrawTouchTravel();
    for (float angle : {-0.5f, 0.f, 0.4f}) {
      Press();
      float lastPower = 0;
      // Up to 1.6 times the full-power travel: further still the thumb leaves
      // the draw zone and the shot fizzles.
      for (float share : {0.1f, 0.5f, 1.f, 1.2f, 1.6f}) {
        const Vec2 dir{-std::cos(angle), std::sin(angle)};
        DragTo(Rest() + dir * (share * travel));
        Run(2 * kFrame);  // the arrow's kinematic move lands at the next physics step
        ASSERT_TRUE(bow().drawingBow) << "pull " << share << " at " << angle;
        GameObject* arrow = bow().currentArrow.get();
        ASSERT_NE(arrow, nullptr);
        const Vec2 nock = arrow->position().xy(), apex = Upper()->GetPosition(1).xy();
        EXPECT_LT((nock - apex).Length(), 0.05f) << "pull " << share << " at " << angle;
        EXPECT_LE((nock - Rest()).Length(), 1.2f * full + 0.05f) << "pull " << share << " at " << angle;
        const float power = Release();
        EXPECT_GE(power, lastPower - 1e-3f) << "pulling further never weakens the shot";
        lastPower = power;
      }
      EXPECT_NEAR(lastPower, 1.2f, 0.02f) << "far past full power the shot is the strongest there is";
      input().Up();
      Run(0.6f);  // past the cooldown
    }
  }
}

// The string shows the release factor: its own colour at rest, warmer and
// thicker as the shot grows, another colour past full power.
TEST_F(DrawFeel, TheStringShowsThePowerOfTheDraw) {
  Load();
  Run(0.2f);
  const eng::Color rest = Upper()->color;
  const float restWidth = Upper()->width;
  Press();
  const float travel = bow().FullDrawTouchTravel();
  DragTo(Rest() + Vec2{-0.5f * travel, 0});
  const eng::Color half = Upper()->color;
  const float halfWidth = Upper()->width;
  DragTo(Rest() + Vec2{-travel * 1.01f, 0});
  const eng::Color full = Upper()->color;
  DragTo(Rest() + Vec2{-travel * 1.3f, 0});
  const eng::Color over = Upper()->color;
  EXPECT_FALSE(half == rest);
  EXPECT_FALSE(full == half);
  EXPECT_FALSE(over == full);
  EXPECT_GT(halfWidth, restWidth);
  EXPECT_GT(Upper()->width, halfWidth);
  input().Up();
  Run(kFrame);
  EXPECT_TRUE(Upper()->color == rest) << "a loosed string is itself again";
  EXPECT_FLOAT_EQ(Upper()->width, restWidth);
}

// An arrow from the player's quiver flung straight at the player's chest passes
// through; the same throw with a bot's arrow wounds.
TEST_F(DrawFeel, ThePlayersOwnArrowsNeverStrikeThePlayer) {
  Load();
  Run(0.5f);
  game::PlayerStats* p = player();
  GameObject* chest = p->torso2.get();
  GameObject* botArrow = nullptr;
  for (GameObject* o : world.Objects())
    if (o->name == game::Names::kArrow0 && o->GetComponent<game::Arrow>() && !o->activeSelf()) botArrow = o;
  ASSERT_NE(botArrow, nullptr);
  struct Case {
    GameObject* tmpl;
    bool wounds;
  };
  for (Case c : {Case{p->arrow.get(), false}, Case{botArrow, true}}) {
    const float hp = p->hp = 100;
    // From the right, nose first (an arrow's head is toward its local -x).
    GameObject* a = eng::Instantiate(c.tmpl, eng::Vec3(chest->position().xy() + Vec2{2.5f, 0}, 0), 180);
    a->SetActive(true);
    Run(kFrame);
    for (GameObject* piece : {a, a->Child(0), a->Child(1)})
      if (auto* rb = piece->GetComponent<eng::Rigidbody2D>()) {
        rb->SetBodyType(eng::BodyType::Dynamic);
        rb->SetVelocity({-30, 0});
      }
    a->GetComponent<game::Arrow>()->ArrowLaunch();
    Run(0.5f);
    if (c.wounds) {
      EXPECT_LT(p->hp, hp) << "a bot's arrow still wounds the player";
    } else {
      EXPECT_EQ(p->hp, hp) << "the player's own arrow passed the player";
      EXPECT_LT(a->position().x, chest->position().x - 1) << "and flew on through";
    }
  }
}

}  // namespace
}  // namespace scenetest

namespace scenetest {
namespace {

// A pull turned past the bow's range aims no further and loses power: the
// string says so in red the moment it passes, and a tick sounds once per crossing.
TEST_F(DrawFeel, APullPastTheBowsTurnTurnsTheStringRedWithOneTickPerCrossing) {
  Load();
  Run(0.2f);
  Press();
  game::BowScript& b = bow();
  const Vec2 s = b.BowShaft->position().xy();
  const float limit = b.MaxRotationAngleRadians;
  ASSERT_GT(limit, 0.f);
  const float reach = (b.TouchForDraw(Rest() + Vec2{-b.FullDrawLength(), 0}) - s).Length();
  auto pullAt = [&](float radiansUp) {  // a full pull aimed this far above level
    DragTo(s - Vec2{std::cos(radiansUp), std::sin(radiansUp)} * reach);
  };
  struct Step {
    float degreesOverLimit;
    bool red;
    int ticks;
  } steps[] = {{-20, false, 0}, {-3, false, 0}, {4, true, 1}, {15, true, 1}, {-5, false, 1}, {6, true, 2}};
  for (const Step& st : steps) {
    pullAt(limit + st.degreesOverLimit * eng::kDeg2Rad);
    const eng::Color c = Upper()->color;
    const bool red = c.r == b.LimitColor.r && c.g == b.LimitColor.g && c.b == b.LimitColor.b;
    EXPECT_EQ(red, st.red) << st.degreesOverLimit << " degrees over";
    EXPECT_EQ(b.limitTicks, st.ticks) << st.degreesOverLimit << " degrees over";
  }
  // Below level the same (the thumb swings down in steps: the bow follows a pull
  // within a quarter turn of where it points).
  for (float deg : {0.f, -20.f, -40.f}) pullAt(deg * eng::kDeg2Rad);
  EXPECT_FALSE(b.pastLimit);
  pullAt(-limit - 6 * eng::kDeg2Rad);
  EXPECT_TRUE(b.pastLimit);
  EXPECT_EQ(b.limitTicks, 3);
}

}  // namespace
}  // namespace scenetest
