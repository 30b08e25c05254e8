/*
 * Drives the player's bow with pointer input in a small duel scene and checks what a press, a drag
 * and a lift do to the draw, the stamina, the cooldown and the match. Press and Drag turn world
 * points into screen points for the input driver; like Lift, they run one frame, so the script has
 * reacted when they return. Results are read from the script's fields, the number of cloned arrows
 * and the sound count. A draw has to begin with a press inside the start zone, since drags and
 * lifts act only on a draw under way.
 */
#include <gtest/gtest.h>

#include "archery_fixture.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "game/archery/bow_script.h"
#include "game/match/manager.h"
#include "game/services/ad_mob.h"
#include "game/ui/button_panel.h"
#include "support/input_driver.h"

using namespace eng;
using namespace archerytest;
using game::BowScript;

namespace {

// The player's bow in a fixture duel: camera at the origin, rest anchor at the
// origin, full draw 2 units to the left, shaft lined up at 180 degrees; the draw
// start zone around (-0.5, 0), the total zone a wide box around the bow; the
// manager on "total", the two prompts, the menu panel and the ad object.
class PlayerBowTest : public ::testing::Test {
 protected:
  // The bow script is added last, is given its references by hand and then runs one frame before a
  // test sends input, so its set-up is not mixed with the first press.
  void SetUp() override {
    Settings::UseMemoryOnly();
    // Without gravity a loosed arrow is not pulled off its course. The setting is static, so
    // TearDown has to put the pull back for later tests.
    Physics2D::SetGravity({0, 0});
    camera = world.CreateObject("camera")->AddComponent<Camera>();

    auto* total = world.CreateObject(game::Names::kTotal);
    manager = total->AddComponent<game::Manager>();
    logo = world.CreateObject("logo")->AddComponent<Animator>();
    scoreAnim = world.CreateObject("scoreShow")->AddComponent<Animator>();
    manager->logoAmin = logo;
    manager->scoreAmin = scoreAnim;
    ad = world.CreateObject(game::Names::kAdMob)->AddComponent<game::AdMob>();
    panel = world.CreateObject("panel")->AddComponent<game::ButtonPanel>();
    playTap = world.CreateObject("playTapUI");
    tapTap = world.CreateObject("tapTap");

    auto* player = world.CreateObject(game::Names::kPlayer);
    player->tag = game::Tags::kPlayer;
    stats = player->AddComponent<game::PlayerStats>();
    stats->hp = 10;
    stats->stamina = 3;
    stats->staminaMax = 3;  // its creation has already run
    stats->staminaNeed = 1;

    bow = world.CreateObject("bow");
    bow->AddComponent<AudioSource>();
    shaft = world.CreateObject("shaft", bow);
    shaft->SetRotation(180);
    auto* string = world.CreateObject("string", bow);
    StringHalf(world, string, "upper");
    StringHalf(world, string, "lower");
    auto* top = world.CreateObject("top", bow);
    top->SetLocalPosition({0, 1, 0});
    auto* bottom = world.CreateObject("bottom", bow);
    bottom->SetLocalPosition({0, -1, 0});
    auto* mn = world.CreateObject("min", bow);
    auto* mx = world.CreateObject("max", bow);
    mx->SetLocalPosition({-2, 0, 0});
    arrow = BuildArrow(world, "playerArrow");
    auto* start = world.CreateObject("drawStart");
    // The start zone covers x from -1 to 0 and y from -0.5 to 0.5: a press at (-0.5, 0) can begin
    // a draw, one at (-3, 0) cannot.
    start->SetPosition(Vec3{-0.5f, 0, 0});
    auto* startBox = start->AddComponent<BoxCollider2D>();
    startBox->SetSize({1, 1});
    startBox->SetTrigger(true);
    auto* all = world.CreateObject("drawTotal");
    // The total zone covers x from -5 to 3 and y from -3 to 3. Full draw at x = -2 lies inside it,
    // while a drag to x = -10 leaves it.
    all->SetPosition(Vec3{-1, 0, 0});
    auto* allBox = all->AddComponent<BoxCollider2D>();
    allBox->SetSize({8, 6});
    allBox->SetTrigger(true);

    script = bow->AddComponent<BowScript>();
    BowScript& s = *script;
    s.BowShaft = shaft;
    s.BowString = string;
    s.TopAnchor = top;
    s.BottomAnchor = bottom;
    s.DrawStartArea = startBox;
    s.DrawTotalArea = allBox;
    s.MinDrawAnchor = mn;
    s.MaxDrawAnchor = mx;
    s.Arrow = arrow.root;
    s.FireSpeed = 30;
    s.FireClips = {Clip("fire")};
    s.PlayerStats = stats;
    s.playTapUI = playTap;
    s.tapTap = tapTap;
    s.ButtonPanel = panel;
    s.Manager = manager;
    world.Frame(kFrame);
  }
  void TearDown() override { Physics2D::SetGravity({0, -9.81f}); }

  Vec2 Screen(Vec2 worldPoint) { return camera->WorldToScreen(worldPoint); }
  // The pointer moves before the button goes down, so the script meets both in one frame and tests
  // the pressed point.
  void Press(Vec2 worldPoint) {
    testsupport::Driver(world).Move(Screen(worldPoint));
    testsupport::Driver(world).Down(Screen(worldPoint));
    world.Frame(kFrame);
  }
  void Drag(Vec2 worldPoint) {
    testsupport::Driver(world).Move(Screen(worldPoint));
    world.Frame(kFrame);
  }
  // The pointer stays where the last Press or Drag left it, so the draw ends from that point.
  void Lift() {
    testsupport::Driver(world).Up();
    world.Frame(kFrame);
  }
  // The template is not counted: before the first draw the result is 0.
  int Arrows() { return Clones(world, "playerArrow"); }
  // KnockClips is not filled in this scene, so starting a draw adds nothing and the count rises
  // when an arrow is let go.
  int FireSounds() { return bow->GetComponent<AudioSource>()->playCount(); }

  World world;
  Camera* camera = nullptr;
  game::Manager* manager = nullptr;
  Animator* logo = nullptr;
  Animator* scoreAnim = nullptr;
  game::AdMob* ad = nullptr;
  game::ButtonPanel* panel = nullptr;
  GameObject* playTap = nullptr;
  GameObject* tapTap = nullptr;
  game::PlayerStats* stats = nullptr;
  GameObject* bow = nullptr;
  GameObject* shaft = nullptr;
  ArrowParts arrow;
  BowScript* script = nullptr;
};

}  // namespace

TEST_F(PlayerBowTest, FirstDrawPaysStaminaAndStartsTheMatch) {
  // The first draw destroys both prompts. A Ref then reads as false, where the raw fixture
  // pointers would dangle.
  Ref<GameObject> prompt = playTap, prompt2 = tapTap;
  // The flag is raised first, so that finding it false later proves the draw lowered it.
  logo->SetBool(game::Flags::kIsLogo, true);
  Press({-0.5f, 0});
  EXPECT_TRUE(script->drawingBow);
  EXPECT_EQ(Arrows(), 1);
  EXPECT_FLOAT_EQ(stats->stamina, 2);
  EXPECT_TRUE(script->firstTap);
  EXPECT_FALSE(prompt);
  EXPECT_FALSE(prompt2);
  EXPECT_TRUE(panel->moveDown);
  EXPECT_FALSE(logo->GetBool(game::Flags::kIsLogo));
  EXPECT_TRUE(scoreAnim->GetBool(game::Flags::kIsScore));
  EXPECT_EQ(ad->i, 1) << "the ad object was told a match began";
  EXPECT_TRUE(manager->isGameStart);
  // The arrow sits at the draw point, under the shaft's rotation.
  GameObject* a = script->currentArrow.get();
  EXPECT_NEAR(a->position().x, -0.5f, 1e-4f);
  EXPECT_NEAR(a->rotation(), 180, 1e-3f);
}

TEST_F(PlayerBowTest, PressesThatFailATestDrawNothingAndCostNothing) {
  struct Case {
    const char* what;
    float stamina;
    float cooldown;
    float timeScale;
    Vec2 point;
  } cases[] = {
      {"outside the start zone", 3, 0, 1, {-3, 0}},
      {"too little stamina", 0.99f, 0, 1, {-0.5f, 0}},
      {"during the cooldown", 3, 0.3f, 1, {-0.5f, 0}},
      {"paused", 3, 0, 0, {-0.5f, 0}},
  };
  // The rows share one scene, and each sets stamina, cooldown and time scale anew. An arrow drawn
  // by one row would still be counted in the rows after it.
  for (const auto& c : cases) {
    stats->stamina = c.stamina;
    script->cooldownTimer = c.cooldown;
    Time::SetScale(c.timeScale);
    Press(c.point);
    Drag({-0.6f, 0});  // into the zone: too late, the tests ran at the press
    Drag({-1.5f, 0});
    Lift();
    Time::SetScale(1);
    EXPECT_EQ(Arrows(), 0) << c.what;
    EXPECT_FLOAT_EQ(stats->stamina, c.stamina) << c.what;
    EXPECT_FALSE(manager->isGameStart) << c.what;
    EXPECT_EQ(FireSounds(), 0) << c.what;
  }
}

// The limit is inclusive: a cost of 1 is met by 1 and leaves 0, while the table above refuses
// 0.99.
TEST_F(PlayerBowTest, StaminaExactlyTheCostIsEnough) {
  stats->stamina = 1;
  Press({-0.5f, 0});
  EXPECT_TRUE(script->drawingBow);
  EXPECT_FLOAT_EQ(stats->stamina, 0);
}

TEST_F(PlayerBowTest, DrawFollowsFromTheNextFrameShaftJumpsAndLiftLooses) {
  Press({-0.5f, -0.3f});                  // 31 degrees off the line, within the turning range
  float pressRotation = shaft->eulerZ();  // the press frame does not follow yet
  // Drag 10 degrees below the line: the shaft takes the new rotation at once.
  Vec2 p = Vec2{-2 * std::cos(10 * kDeg2Rad), -2 * std::sin(10 * kDeg2Rad)};
  // At 2 units the pointer is just at full draw, so no length limit pulls the arrow away from it.
  // Ten degrees below the left-hand line makes the shaft angle 180 + 10 = 190.
  Drag(p);
  EXPECT_NEAR(pressRotation, 180, 1e-3f);
  EXPECT_NEAR(shaft->eulerZ(), 190, 1e-2f);
  world.Frame(kFrame);  // held still: the kinematic move has landed
  GameObject* a = script->currentArrow.get();
  EXPECT_NEAR(a->position().x, p.x, 1e-3f);
  EXPECT_NEAR(a->position().y, p.y, 1e-3f);
  Lift();
  EXPECT_FALSE(script->drawingBow);
  EXPECT_TRUE(a->GetComponent<game::Arrow>()->launch);
  EXPECT_EQ(FireSounds(), 1);
  Lift();  // no draw: nothing
  EXPECT_EQ(FireSounds(), 1);
}

TEST_F(PlayerBowTest, LeavingTheTotalZoneFizzlesAndStartsTheCooldown) {
  Press({-0.5f, 0});
  Drag({-10, 0});
  EXPECT_FALSE(script->drawingBow);
  EXPECT_TRUE(script->currentArrow->GetComponent<game::Arrow>()->launch);
  // The timer still holds its whole 0.5 after the frame that fizzled, so that frame has counted
  // nothing off.
  EXPECT_NEAR(script->cooldownTimer, 0.5f, 1e-6f);
  EXPECT_EQ(FireSounds(), 1);
  Lift();
  EXPECT_EQ(FireSounds(), 1) << "lifting after a fizzle does nothing more";
  // This press is in the start zone with 2 stamina left, so the cooldown is what refuses it. The
  // one arrow counted is the fizzled one.
  Press({-0.5f, 0});
  EXPECT_EQ(Arrows(), 1) << "the cooldown holds the next draw";
}

// Pausing bars a new press, as the paused row above shows, but not a running draw: the scale drops
// to 0 after the press, and the drag and lift still count.
TEST_F(PlayerBowTest, DrawUnderWayGoesOnAndLoosesWhilePaused) {
  Press({-0.5f, 0});
  Time::SetScale(0);
  Drag({-1.5f, 0});
  Lift();
  EXPECT_FALSE(script->drawingBow);
  EXPECT_TRUE(script->currentArrow->GetComponent<game::Arrow>()->launch);
  Time::SetScale(1);
}

// FireArrowFalse acts within the call, with no lift and no further frame. Without a draw it makes
// no sound; during one it ends the draw.
TEST_F(PlayerBowTest, FireArrowFalseLoosesOnlyADrawUnderWay) {
  script->FireArrowFalse();
  EXPECT_EQ(FireSounds(), 0);
  Press({-0.5f, 0});
  script->FireArrowFalse();
  EXPECT_FALSE(script->drawingBow);
  EXPECT_EQ(FireSounds(), 1);
}
