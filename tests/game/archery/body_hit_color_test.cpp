#include <gtest/gtest.h>

#include "archery_fixture.h"
#include "engine/storage/settings.h"
#include "game/archery/body_hit_color.h"

using namespace eng;
using namespace archerytest;
using game::BodyHitColor;

namespace {

// One body part under a figure root; hpStart is taken in the first frame.
struct Tinted {
  World world;
  GameObject* root = nullptr;
  GameObject* part = nullptr;
  SpriteRenderer* sprite = nullptr;

  explicit Tinted(const std::string& rootName, float hpStart = 10) {
    Settings::UseMemoryOnly();
    root = world.CreateObject(rootName);
    root->tag = rootName;
    if (rootName == game::Names::kBot) root->AddComponent<game::BotStats>()->hp = hpStart;
    if (rootName == game::Names::kPlayer) root->AddComponent<game::PlayerStats>()->hp = hpStart;
    part = world.CreateObject("torso (1)", root);
    sprite = part->AddComponent<SpriteRenderer>();
    sprite->color = Color(1, 1, 1, 0.7f);
    world.Frame(kFrame);
  }
  void SetHp(float hp) {
    if (auto* b = root->GetComponent<game::BotStats>()) b->hp = hp;
    if (auto* p = root->GetComponent<game::PlayerStats>()) p->hp = hp;
  }
  size_t Flashes() const { return part->GetComponents<BodyHitColor>().size(); }
};

void ExpectColor(const Color& c, float r, float g, float b, float tol, const std::string& what) {
  EXPECT_NEAR(c.r, r, tol) << what;
  EXPECT_NEAR(c.g, g, tol) << what;
  EXPECT_NEAR(c.b, b, tol) << what;
  EXPECT_EQ(c.a, 0.7f) << what << ": alpha never changes";
}

}  // namespace

TEST(BodyHitColor, RedForASecondThenBackForTheHealthLeft) {
  struct Case {
    const char* root;
    float hpAtHit;
    float z;  // health ratio that sets the return
  } cases[] = {
      {"bot", 10, 1},                         // full health: back to white
      {"bot", 5, 0.5f},                       // half: stays pink
      {"bot", -3, 0},                         // none: stays red
      {"bot", 15, 1},                         // above the start: ratio held at 1
      {"player", 5, 0.5f}, {"dummy", 10, 0},  // neither figure: no return
  };
  for (const auto& c : cases) {
    std::string what = std::string(c.root) + " hp " + std::to_string(c.hpAtHit);
    Tinted t(c.root);
    t.SetHp(c.hpAtHit);
    auto* flash = t.part->AddComponent<BodyHitColor>();
    EXPECT_FLOAT_EQ(flash->z, c.z) << what;
    RunFor(t.world, 1.05f);
    ExpectColor(t.sprite->color, 2, 0, 0, 0.04f, what + " after the red phase");
    RunFor(t.world, c.z + 0.1f);
    ExpectColor(t.sprite->color, 2 - c.z, c.z, c.z, 0.05f, what + " at the end");
    EXPECT_EQ(t.Flashes(), 0u) << what;
  }
}

TEST(BodyHitColor, ZeroStartingHitPointsGiveNoReturnRatherThanNaN) {
  Tinted t("bot", 0);
  auto* flash = t.part->AddComponent<BodyHitColor>();
  EXPECT_EQ(flash->z, 0.f);
}

TEST(BodyHitColor, PausedGameFreezesTheTint) {
  Tinted t("bot");
  t.part->AddComponent<BodyHitColor>();
  RunFor(t.world, 0.5f);
  Color before = t.sprite->color;
  Time::SetScale(0);
  RunFor(t.world, 2.f);
  EXPECT_EQ(t.sprite->color, before);
  EXPECT_EQ(t.Flashes(), 1u);
}

TEST(BodyHitColor, BurningBotCyclesWithTheRatioOfEachMoment) {
  Tinted t("bot");
  auto* stats = t.root->GetComponent<game::BotStats>();
  stats->burningBool = true;  // burningX 0: the fire costs no hit points here
  t.SetHp(5);
  Ref<BodyHitColor> first = t.part->AddComponent<BodyHitColor>();
  RunFor(t.world, 1.6f);  // first cycle: 1 s red, 0.5 s back
  EXPECT_FALSE(first);
  ASSERT_EQ(t.Flashes(), 1u) << "a new cycle has begun";
  EXPECT_FLOAT_EQ(t.part->GetComponent<BodyHitColor>()->z, 0.5f);

  t.SetHp(0);             // from now on every cycle only reddens
  RunFor(t.world, 1.4f);  // the second cycle ends (it kept the ratio 0.5)
  Color c = t.sprite->color;
  EXPECT_NEAR(c.r, 2, 0.1f);
  RunFor(t.world, 2.f);
  EXPECT_EQ(t.Flashes(), 1u);
  // About one unit a second, less a frame between cycles.
  EXPECT_GT(t.sprite->color.r, c.r + 1.7f) << "stored red keeps rising past 1";
  EXPECT_LT(t.sprite->color.r, c.r + 2.05f);
  EXPECT_LT(t.sprite->color.g, c.g - 1.7f) << "and green falls below 0";
}

TEST(BodyHitColor, TwoFlashesAddUpAndTheFirstTimer1RemovesTheOldest) {
  Tinted t("bot");
  Ref<BodyHitColor> a = t.part->AddComponent<BodyHitColor>();  // ratio 1: ends after 2 s
  RunFor(t.world, 0.1f);
  t.SetHp(0);
  Ref<BodyHitColor> b = t.part->AddComponent<BodyHitColor>();  // ratio 0: ends after 1 s
  RunFor(t.world, 0.5f);
  ExpectColor(t.sprite->color, 1 + 0.6f + 0.5f, 1 - 0.6f - 0.5f, 1 - 0.6f - 0.5f, 0.05f, "both redden");

  RunFor(t.world, 0.6f);  // b's Timer1 has run: it removed a, the oldest
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, 0);
  Color held = t.sprite->color;
  RunFor(t.world, 1.f);
  EXPECT_EQ(t.sprite->color, held) << "the remaining flash has no effect";
  EXPECT_TRUE(b) << "it stays until a later Timer1 removes it";
}
